// The names an export launched from the page writes under: a dotted name
// keeps its end, replacing earlier files is asked first by name, and a name
// too long for any file system is refused before anything is written.

#include "RecordingsTestSupport.h"

#include "podcasts/RecordingsCatalogue.h"
#include "recordingspage/PodcastExportLauncher.h"

#include <map>

using namespace RecordingsTest;

namespace
{
class ExportNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useFreshSettings("export-names");
        Settings::getInstance()->exportOptions.currentPlatformIndex =
            Settings::getInstance()->exportOptions.findPlatformIndex("Spotify");
        const auto card = TestSupport::makeTempFolder("card");
        auto withMarker = recordingOn(1, 8, 4800, 14);
        withMarker.markers = { 1000 }; // so the chapters and label files come too
        writeToCard(card, "N0001A.WAV", withMarker);
        RecordingsCatalogue catalogue(std::make_shared<FolderVolumeSource>(juce::Array<juce::File> { card }),
                                      *Settings::getInstance());
        catalogue.refresh();
        ASSERT_EQ(catalogue.getRecordings().size(), 1u);
        recording = catalogue.getRecordings()[0];
        out = TestSupport::makeTempFolder("export-names-out");
        window = std::make_unique<TestWindow>(content, 312, 642);
        TestSupport::pumpFor(50);
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        TestSupport::pumpFor(200);
        ProgressComponent::deleteSharedInstance();
        window.reset();
    }

    PodcastExportLauncher::Outcome exportAs(const juce::String& fileName)
    {
        dialogs.saveAs = out.getChildFile(fileName);
        bool finished = false;
        PodcastExportLauncher::Outcome outcome;
        PodcastExportLauncher::exportPodcast(recording, dialogs, [&](const PodcastExportLauncher::Outcome& o) {
            outcome = o;
            finished = true;
        });
        EXPECT_TRUE(TestSupport::pumpUntil([&] { return finished; }, 20000));
        return outcome;
    }

    std::map<juce::String, juce::MemoryBlock> snapshot() const
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& file : out.findChildFiles(juce::File::findFiles, false, "*"))
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData(bytes);
            files[file.getFileName()] = bytes;
        }
        return files;
    }

    juce::Component content;
    std::unique_ptr<TestWindow> window;
    FakeDialogs dialogs;
    RecordingInfo recording;
    juce::File out;
};
} // namespace

TEST_F(ExportNamesTest, DottedNamesKeepTheirEndAndReplacingAsksFirstNamingTheFiles)
{
    // "Ep. 1" and "Ep. 2" are two exports, not one "Ep" written twice.
    EXPECT_TRUE(exportAs("Ep. 1").succeeded);
    EXPECT_TRUE(exportAs("Ep. 2.wav").succeeded);
    EXPECT_TRUE(dialogs.questions.empty()) << "nothing was there to replace";
    EXPECT_TRUE(out.getChildFile("Ep. 1 - Stereo Mix.wav").existsAsFile());
    EXPECT_TRUE(out.getChildFile("Ep. 2 - Sounds.wav").existsAsFile());
    EXPECT_TRUE(out.getChildFile("Ep. 2.chapters.json").existsAsFile());
    // Twice nine tracks, each export with its chapters and label file.
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 22);
    const auto before = snapshot();

    // Again as "Ep. 1": the question names the files, and Cancel starts nothing.
    dialogs.answer = false;
    auto outcome = exportAs("Ep. 1");
    ASSERT_EQ(dialogs.questions.size(), 1u);
    const auto& question = dialogs.questions[0].message;
    EXPECT_TRUE(question.startsWith("These files already exist. Replace them?")) << question;
    EXPECT_TRUE(question.contains("Ep. 1 - Stereo Mix.wav") && question.contains("Ep. 1 - Sounds.wav")) << question;
    EXPECT_TRUE(question.contains("Ep. 1.chapters.json") && question.contains("Ep. 1.labels.txt")) << question;
    EXPECT_FALSE(question.contains("Ep. 2")) << question;
    EXPECT_FALSE(outcome.started);
    EXPECT_TRUE(snapshot() == before);

    dialogs.answer = true;
    outcome = exportAs("Ep. 1");
    EXPECT_EQ(dialogs.questions.size(), 2u);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 22);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString("; ");
}

TEST_F(ExportNamesTest, ANameTooLongForAnyFileSystemIsRefusedBeforeTheExport)
{
    // With " - Stereo Mix.wav" a name of 239 bytes passes 255.
    const auto outcome = exportAs(juce::String::repeatedString("n", 239));
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(dialogs.messages, juce::StringArray { "The name is too long" });
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFiles), 0);

    dialogs.messages.clear();
    EXPECT_TRUE(exportAs(juce::String::repeatedString("n", 238)).succeeded);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
