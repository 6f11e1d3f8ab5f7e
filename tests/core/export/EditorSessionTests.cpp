/*
 * Tests that a multitrack WAV export asked for an editor session writes a REAPER project file
 * (.rpp) matching the audio it sits beside. RppNode, tokens and parseRpp read the project text
 * back into a tree of blocks and token lines. expectProjectMatchesFolder then checks that tree
 * against the folder: the sample rate, each marker to the sample, one track per exported track,
 * and items that cover every WAV file once, end to end, through relative paths. multitrackCard
 * writes a 14-channel card split into parts and discovers it, so the tests begin from the
 * recording that discovery lists.
 */
#include "ExportTestSupport.h"

#include "podcasts/ExportPlanning.h"
#include "podcasts/ReaperProject.h"

#include <cmath>

using namespace ExportTest;

namespace
{
// A reader of REAPER's project text as REAPER reads it: a line opening with
// "<" starts a block named by its first token, a line ">" ends it; tokens
// are split on spaces, a token starting with " ' or ` runs to the same quote.
struct RppNode
{
    juce::StringArray header; // the opening line's tokens, the block's name first
    std::vector<juce::StringArray> lines;
    std::vector<RppNode> children;

    // Pointers into children; they stay valid only while this node is not changed or moved.
    std::vector<const RppNode*> childrenNamed(const juce::String& name) const
    {
        std::vector<const RppNode*> found;
        for (const auto& child : children)
            if (child.header[0] == name)
                found.push_back(&child);
        return found;
    }
    // The first line whose first token is key, or null; later lines with the same key are not
    // seen.
    const juce::StringArray* line(const juce::String& key) const
    {
        for (const auto& l : lines)
            if (l[0] == key)
                return &l;
        return nullptr;
    }
};

// Splits one line: NAME "Mic 1" x gives NAME, Mic 1 and x; a quoted token cannot hold its own
// quote character, and an empty list means a quote was left open.
juce::StringArray tokens(const juce::String& text)
{
    juce::StringArray out;
    auto rest = text.trim();
    while (rest.isNotEmpty())
    {
        const auto first = rest[0];
        if (first == '"' || first == '\'' || first == '`')
        {
            // Searches from index 1 so the opening quote is not taken for the closing one.
            const int end = rest.indexOfChar(1, first);
            if (end < 0)
                return {}; // an unclosed quote: not REAPER's text
            out.add(rest.substring(1, end));
            rest = rest.substring(end + 1).trimStart();
        }
        else
        {
            // When no space is left, the first call gives the whole rest and the second an empty
            // text, which ends the loop.
            out.add(rest.upToFirstOccurrenceOf(" ", false, false));
            rest = rest.fromFirstOccurrenceOf(" ", false, false).trimStart();
        }
    }
    return out;
}

// The project's root block; false (and why) when the blocks do not balance.
bool parseRpp(const juce::String& text, RppNode& root, juce::String& why)
{
    // The blocks still open, innermost last; a closed block is moved into its parent, or becomes
    // the root when none is left open.
    std::vector<RppNode> stack;
    bool closedRoot = false;
    for (const auto& raw : juce::StringArray::fromLines(text))
    {
        const auto line = raw.trim();
        if (line.isEmpty())
            continue;
        // Only one top-level block is allowed; any further text fails.
        if (closedRoot)
            return (why = "text after the project's last >: " + line), false;
        if (line.startsWithChar('<'))
        {
            RppNode node;
            node.header = tokens(line.substring(1));
            if (node.header.isEmpty())
                return (why = "a block without a name: " + line), false;
            stack.push_back(std::move(node));
        }
        else if (line == ">")
        {
            if (stack.empty())
                return (why = "a > with no open block"), false;
            auto node = std::move(stack.back());
            stack.pop_back();
            if (stack.empty())
            {
                root = std::move(node);
                closedRoot = true;
            }
            else
                stack.back().children.push_back(std::move(node));
        }
        else
        {
            if (stack.empty())
                return (why = "a line outside the project: " + line), false;
            const auto t = tokens(line);
            // A non-empty trimmed line always gives at least one token, so an empty list can only
            // mean an unclosed quote.
            if (t.isEmpty())
                return (why = "an unclosed quote: " + line), false;
            stack.back().lines.push_back(t);
        }
    }
    // Also fails on an empty text, since no root was ever closed.
    if (! closedRoot || ! stack.empty())
        return (why = "blocks left open"), false;
    return true;
}

// Rounds to the nearest frame: "0.000020833" at 48000 is 0.99998, which gives frame 1.
std::int64_t toFrame(const juce::String& secondsText, std::uint32_t rate)
{
    return std::llround(secondsText.getDoubleValue() * rate);
}

std::int64_t framesIn(const juce::File& wav)
{
    CWaveFile wave(wav.getFullPathName());
    const auto align = wave.GetBlockAlign();
    // The data chunk's bytes over the bytes per frame; -1 when the block align is 0, so that no
    // length can match it.
    return align == 0 ? -1 : static_cast<std::int64_t>(dataBytes(wav).getSize() / align);
}

struct SessionCard
{
    juce::File root;
    juce::File out;
    RecordingInfo recording;
};

// Writes one 14-channel recording split into files of framesPerPart frames (12001 with 7000 gives
// 7000 and 5001) and discovers it.
SessionCard multitrackCard(const juce::String& name, std::uint32_t totalFrames, std::uint32_t framesPerPart,
                           const std::vector<std::uint32_t>& markers)
{
    forgetUserData();
    SessionCard card;
    card.root = TestSupport::makeTempFolder(name);
    card.out = card.root.getChildFile("out");
    card.out.createDirectory();
    CardFixture::Recording r;
    r.channels = 14;
    CardFixture::writeSplitRecording(CardFixture::podcastFolder(card.root), "REC", r, totalFrames, framesPerPart, markers);
    card.recording = discoverOne(card.root);
    return card;
}

ExportSettings sessionSettings()
{
    auto settings = wavSettings();
    settings.editorSession = true;
    return settings;
}

// Every check the editor's project must pass against the folder it sits in.
void expectProjectMatchesFolder(const juce::File& project, std::uint32_t rate, const std::vector<std::uint64_t>& markers,
                                std::uint64_t totalFrames)
{
    RppNode root;
    juce::String why;
    ASSERT_TRUE(parseRpp(project.loadFileAsString(), root, why)) << why << "\n" << project.loadFileAsString();
    ASSERT_EQ(root.header[0], "REAPER_PROJECT");
    const auto* sampleRate = root.line("SAMPLERATE");
    ASSERT_NE(sampleRate, nullptr);
    EXPECT_EQ((*sampleRate)[1], juce::String(rate));

    std::vector<std::int64_t> markerFrames;
    for (const auto& line : root.lines)
        if (line[0] == "MARKER")
        {
            // Markers are numbered from 1 in order of their lines.
            EXPECT_EQ(line[1], juce::String(static_cast<int>(markerFrames.size() + 1)));
            markerFrames.push_back(toFrame(line[2], rate));
        }
    EXPECT_EQ(markerFrames, std::vector<std::int64_t>(markers.begin(), markers.end())) << "every marker to the sample";

    // One track per exported track, its items every WAV file of the folder, each once.
    const auto wavFiles = project.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*.wav");
    juce::StringArray referenced;
    const auto tracks = root.childrenNamed("TRACK");
    // The project must hold exactly one TRACK for each track that trackLayout gives for 14
    // channels.
    EXPECT_EQ(tracks.size(), PodcastExport::trackLayout(14).size());
    for (const auto* track : tracks)
    {
        std::uint64_t covered = 0;
        for (const auto* item : track->childrenNamed("ITEM"))
        {
            const auto sources = item->childrenNamed("SOURCE");
            ASSERT_EQ(sources.size(), 1u);
            EXPECT_EQ(sources[0]->header[1], "WAVE");
            const auto* file = sources[0]->line("FILE");
            ASSERT_NE(file, nullptr);
            EXPECT_FALSE(juce::File::isAbsolutePath((*file)[1])) << "the folder can move";
            // The relative path is resolved against the project's own folder, so the check still
            // passes once the folder has moved.
            const auto audio = project.getParentDirectory().getChildFile((*file)[1]);
            ASSERT_TRUE(audio.existsAsFile()) << (*file)[1];
            // Each item's file name starts with its track's NAME.
            EXPECT_TRUE(audio.getFileNameWithoutExtension().startsWith(track->line("NAME")->operator[](1)));
            referenced.add(audio.getFileName());
            // covered starts at 0 and grows by each item's length, so every item must begin where
            // the one before it ended.
            EXPECT_EQ(toFrame((*item->line("POSITION"))[1], rate), static_cast<std::int64_t>(covered));
            const auto length = toFrame((*item->line("LENGTH"))[1], rate);
            EXPECT_EQ(length, framesIn(audio)) << audio.getFileName();
            covered += static_cast<std::uint64_t>(length);
        }
        EXPECT_EQ(covered, totalFrames) << "the track's items run the recording's whole length";
    }
    // Together with the loop below, every WAV file in the folder must be referenced, and nothing
    // else.
    EXPECT_EQ(referenced.size(), wavFiles.size());
    for (const auto& wav : wavFiles)
        EXPECT_TRUE(referenced.contains(wav.getFileName())) << wav.getFileName() << " is on no track";
}
} // namespace

// Two card files and markers at both ends of the join: the project lines
// every output up at 0, lands each marker on its sample, and still opens
// once the folder has moved.
TEST(EditorSession, MultitrackExportWritesAProjectAnEditorOpens)
{
    // The markers at 6999 and 7000 sit on the last frame of the first card file and the first
    // frame of the second.
    auto card = multitrackCard("session-multi", 12001, 7000, { 10, 6999, 7000, 9000 });
    ASSERT_EQ(card.recording.files.size(), 2);
    ASSERT_TRUE(PodcastExport::exportRecording(card.out, card.recording, "Show \"Live\"", sessionSettings(), {}));
    // The quotes in the name become underscores in the file name.
    const auto project = card.out.getChildFile("Show _Live_.rpp");
    ASSERT_TRUE(project.existsAsFile()) << "named as the audio is, sanitised the same way";
    expectProjectMatchesFolder(project, 48000, { 10, 6999, 7000, 9000 }, 12001);

    const auto moved = card.root.getChildFile("moved");
    ASSERT_TRUE(card.out.moveFileTo(moved));
    expectProjectMatchesFolder(moved.getChildFile(project.getFileName()), 48000, { 10, 6999, 7000, 9000 }, 12001);

    // The console's own mix comes in muted beside the tracks it was made of.
    RppNode root;
    juce::String why;
    ASSERT_TRUE(parseRpp(moved.getChildFile(project.getFileName()).loadFileAsString(), root, why));
    const auto tracks = root.childrenNamed("TRACK");
    ASSERT_FALSE(tracks.empty());
    // The first track is muted and the second is not.
    EXPECT_EQ((*tracks[0]->line("MUTESOLO"))[1], "1");
    EXPECT_EQ((*tracks[1]->line("MUTESOLO"))[1], "0");
}

// A recording longer than a WAV file may hold: each track carries its parts
// one after another, every part where its audio begins.
TEST(EditorSession, SplitExportPlacesEachPartWhereItBegins)
{
    auto card = multitrackCard("session-split", 1500, 900, { 100, 1100 });
    auto settings = sessionSettings();
    // 1500 frames under a limit of 1000 must be split, so each track carries more than one item,
    // and the items must still run from 0 to 1500.
    settings.frameLimit = 1000;
    ASSERT_TRUE(PodcastExport::exportRecording(card.out, card.recording, "Long", settings, {}));
    expectProjectMatchesFolder(card.out.getChildFile("Long.rpp"), 48000, { 100, 1100 }, 1500);
}

// Only a multitrack WAV export asked for one writes a project; a stopped
// export leaves none, as it leaves no audio.
TEST(EditorSession, WrittenOnlyWhenAskedForAndKeptOnlyWithTheAudio)
{
    auto card = multitrackCard("session-when", 4000, 4000, { 100 });
    EXPECT_TRUE(PodcastExport::exportRecording(card.out, card.recording, "Off", wavSettings(), {}));
    EXPECT_FALSE(card.out.getChildFile("Off.rpp").exists()) << "off unless chosen";

    auto mp3 = sessionSettings();
    // With format set to 2, no file in the plan is a project.
    mp3.format = 2;
    const auto planned = PodcastExport::plannedOutputFiles(card.out, card.recording, "Mp3", mp3);
    for (const auto& file : planned)
        EXPECT_FALSE(file.hasFileExtension("rpp")) << "an editor project points at WAV files only";
    EXPECT_TRUE(PodcastExport::plannedOutputFiles(card.out, card.recording, "On", sessionSettings())
                    .contains(card.out.getChildFile("On.rpp")))
        << "the overwrite question names the project too";

    int blocks = 0;
    ExportControl control;
    control.progress = [&blocks](float) { ++blocks; };
    // The export is asked to stop once two progress calls have come in.
    control.shouldStop = [&blocks] { return blocks >= 2; };
    EXPECT_FALSE(PodcastExport::exportRecording(card.out, card.recording, "Stopped", sessionSettings(), control));
    EXPECT_FALSE(card.out.getChildFile("Stopped.rpp").exists());

    auto stereo = card.recording;
    stereo.channels = 2;
    // A 2-channel recording gets no session file even when one is asked for.
    EXPECT_FALSE(ExportStages::hasSessionFile(stereo, sessionSettings()));
}

TEST(EditorSession, TextsAsReaperReadsThem)
{
    // Double quotes unless the text holds one, then single quotes, then backticks; when all three
    // occur, double quotes wrap it and the double quotes inside become single ones.
    const struct { const char* text; const char* expected; } quotes[] = {
        { "Mic 1", "\"Mic 1\"" },
        { "Say \"hi\"", "'Say \"hi\"'" },
        { "It's \"x\"", "`It's \"x\"`" },
        { "`It's \"x\"`", "\"`It's 'x'`\"" },
    };
    for (const auto& c : quotes)
        EXPECT_EQ(ReaperProject::quoted(c.text), c.expected) << c.text;

    // Nine decimals, so a frame at 48 kHz (about 0.0000208 s) is kept; 4294967295 frames at 48000
    // are 89478.4853125 s.
    const struct { std::uint64_t frame; std::uint32_t rate; const char* expected; } times[] = {
        { 0, 48000, "0.000000000" },
        { 1, 48000, "0.000020833" },
        { 48000, 48000, "1.000000000" },
        { 4294967295ull, 48000, "89478.485312500" },
        { 1, 44100, "0.000022676" },
    };
    for (const auto& t : times)
        EXPECT_EQ(ReaperProject::seconds(t.frame, t.rate), t.expected) << t.frame << " at " << t.rate;
}
