/*
 * A JUCE ListBox of the recordings found on mounted cards, one RowComponent per recording. A
 * Scanner thread reads the cards whenever it is asked: by the timer, by a change in the mounted
 * volumes, or by a refresh. Its ready callback posts an async update, and handleAsyncUpdate takes
 * the result on the message thread, adopts it into the catalogue, reloads user data and carries
 * marks over to the new rows. Rows selected with Command or Shift are marks; a plain click opens a
 * PodcastMenuCallout for one row, which the list tracks so that row stays highlighted. The export
 * records and loudness summaries are looked up per recording, and exportRecords is rebuilt by
 * index on every content change.
 */
#include "recordingspage/RecordingsList.h"

#include "common/SystemThreadName.h"
#include "appearance/Palette.h"
#include "localisation/Localisation.h"
#include "podcastercomms/PodcastComms.h"
#include "podcasts/PodcastExport.h"
#include "recordingspage/ExportedMark.h"
#include "recordingspage/PodcastMenuCallout.h"
#include "settings/Settings.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

namespace
{
constexpr juce::uint32 kDarkBackground = 0xff262626;
constexpr juce::uint32 kLightBackground = 0xffebebeb;
constexpr juce::uint32 kDarkEvenRow = 0xff1e1e1e;  // grey level 0.12
constexpr juce::uint32 kLightEvenRow = 0xffe6e6e6; // grey level 0.9

juce::String signedFixed(double value)
{
    // Only strictly positive values get a "+", so 2.0 gives "+2.0" and zero gets no sign.
    return (value > 0.0 ? "+" : "") + formatDecimal(value, 1);
}

// What the written mix measures; the aim (before + gain) only when the output could not be measured.
double loudnessAfter(const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& s)
{
    // For example, with an unmeasured output, -20.0 LUFS before and a gain of 4.0 dB give -16.0.
    return s.outputMeasured ? s.outputLoudness : s.integratedLoudness + s.gain;
}

// The settings store as it is at each call, as the page may outlive one store
// (tests start each case with a fresh one).
class CurrentSettingsStore : public RecordingUserDataStore
{
public:
    bool addNewPodcastData(std::vector<RecordingInfo>& recordings) override
    {
        // Each call forwards to the current Settings instance, never to one captured earlier.
        return Settings::getInstance()->addNewPodcastData(recordings);
    }
    void loadPodcastData(std::vector<RecordingInfo>& recordings) override
    {
        Settings::getInstance()->loadPodcastData(recordings);
    }
};

// It holds no state, so this one instance serves every catalogue the list builds.
CurrentSettingsStore currentSettings;

// The settings file as it is at each call, for the same reason.
ExportedRecordings exportedStore()
{
    // A new ExportedRecordings is built over the current user settings at every call.
    return ExportedRecordings(*Settings::getInstance()->getUserSettings());
}

// A recording's key for its loudness summary: its first file's identity, so
// another card's recording under the same path has its own.
juce::String loudnessKey(const RecordingInfo& recording)
{
    // The identity key is used when the first file's identity was found; otherwise the key is
    // "path:" plus the first path. With no files the key is empty, and setLoudness then stores
    // nothing.
    if (! recording.identityPerFile.empty() && recording.identityPerFile.front().found)
        return recording.identityPerFile.front().toKey();
    return recording.files.isEmpty() ? juce::String() : "path:" + recording.files[0];
}
} // namespace

//==============================================================================
// Reads the cards on its own thread. A request carries the paths the list
// knows; the files are read only when asked to or when the paths differ.
class RecordingsList::Scanner : public juce::Thread
{
public:
    struct Result
    {
        RecordingsCatalogue::CardScan scan;
        bool read = false; // false: the paths were as known, nothing was read
        // This is the scanner's generation when the scan began; takeResult drops the result if
        // setVolumes has run since.
        int generation = 0;
    };

    Scanner(std::shared_ptr<MountedVolumeSource> source, std::function<void()> whenReady)
        : juce::Thread("Recordings Scanner"), volumes(std::move(source)), ready(std::move(whenReady))
    {
        // The thread runs from construction and sits in wait until a request arrives.
        startThread();
    }

    ~Scanner() override
    {
        // Signal first, then notify to wake run from wait(-1); stopThread(-1) waits with no
        // timeout, so ready cannot be called once the scanner is gone.
        signalThreadShouldExit();
        notify();
        stopThread(-1);
    }

    void setVolumes(std::shared_ptr<MountedVolumeSource> source)
    {
        const juce::ScopedLock sl(lock);
        volumes = std::move(source);
        ++generation; // a scan of the old source still under way is not taken
        // A result of the old source not yet taken is dropped with it.
        hasResult = false;
    }

    void request(bool readAll, const juce::StringArray& known, const std::vector<FileIdentity>& knownIds)
    {
        {
            const juce::ScopedLock sl(lock);
            pending = true;
            // Full reads accumulate: if any request since the last pickup asked for one, the next
            // scan reads everything. The known paths and identities are simply overwritten with
            // the latest ones.
            pendingReadAll = pendingReadAll || readAll;
            knownPaths = known;
            knownIdentities = knownIds;
        }
        notify();
    }

    bool isBusy() const
    {
        const juce::ScopedLock sl(lock);
        // Busy covers the time from a request until the list takes the result.
        return pending || working || hasResult;
    }

    bool takeResult(Result& out)
    {
        const juce::ScopedLock sl(lock);
        if (! hasResult)
            return false;
        // The flag is cleared even for a stale result, so that result is discarded rather than
        // offered again.
        hasResult = false;
        if (result.generation != generation)
            return false;
        out = std::move(result);
        return true;
    }

    void run() override
    {
        showThreadNameToSystem(getThreadName());
        while (! threadShouldExit())
        {
            bool readAll = false;
            juce::StringArray known;
            std::vector<FileIdentity> knownIds;
            std::shared_ptr<MountedVolumeSource> source;
            int scanGeneration = 0;
            {
                const juce::ScopedLock sl(lock);
                if (pending)
                {
                    readAll = pendingReadAll;
                    known = knownPaths;
                    knownIds = knownIdentities;
                    source = volumes;
                    scanGeneration = generation;
                    // Cleared under the lock, so a request made during the scan sets pending again
                    // and is served on the next loop.
                    pending = pendingReadAll = false;
                    working = true;
                }
            }
            // With no pending request, or with no volume source, source stays null and the thread
            // sleeps until notify.
            if (source == nullptr)
            {
                wait(-1);
                continue;
            }

            Result fresh;
            fresh.generation = scanGeneration;
            // A first pass without reading the files gives the paths and identities; the full pass
            // runs only when it was asked for or they differ from what the list knows.
            fresh.scan = RecordingsCatalogue::readCards(*source, false);
            // Another card where the last one was has the same names: the
            // files' identities tell them apart.
            if (readAll || fresh.scan.paths != known || fresh.scan.identities != knownIds)
            {
                fresh.scan = RecordingsCatalogue::readCards(*source, true);
                fresh.read = true;
            }
            {
                const juce::ScopedLock sl(lock);
                // A newer result replaces one the list has not taken yet, but a
                // read one is never replaced by one that read nothing.
                if (! (hasResult && result.read && ! fresh.read && result.generation == fresh.generation))
                    result = std::move(fresh);
                hasResult = true;
                working = false;
            }
            // Called outside the lock and on this thread; the list's callback only posts an async
            // update.
            ready();
        }
    }

private:
    juce::CriticalSection lock;
    std::shared_ptr<MountedVolumeSource> volumes; // guarded by lock
    int generation = 0;                           // guarded by lock; counts setVolumes calls
    bool pending = false, pendingReadAll = false, working = false, hasResult = false; // guarded by lock
    juce::StringArray knownPaths; // guarded by lock
    std::vector<FileIdentity> knownIdentities; // guarded by lock
    Result result;                // guarded by lock
    std::function<void()> ready;  // called on the scanner thread
};

//==============================================================================
RecordingsList::RecordingsList(std::shared_ptr<MountedVolumeSource> volumes, RecordingsDialogs& dialogsToUse)
    : juce::ListBox("RecordingsList"), catalogue(volumes, currentSettings), dialogs(&dialogsToUse)
{
    setComponentID("RecordingsList");
    setModel(this);
    setHeaderComponent(nullptr);
    setOutlineThickness(0);
    setRowSelectedOnMouseDown(false);
    setMultipleSelectionEnabled(true);
    // ready runs on the scanner thread, so it only posts to the message thread, where
    // handleAsyncUpdate takes the result.
    scanner = std::make_unique<Scanner>(volumes, [this] { triggerAsyncUpdate(); });
    watcher = std::make_unique<MountedVolumeWatcher>([this] { mountedVolumeListChanged(); });
    // The list stays hidden until contentChanged finds rows.
    setVisible(false);
    // This sets the ListBox background to match the current palette.
    lookAndFeelChanged();
    // The page is built as the window opens: mix copies a killed run left
    // behind in the cache go before anyone exports again.
    PodcastExport::removeStaleMixCopies();
}

RecordingsList::~RecordingsList()
{
    // The timer stops first so that no new requests are made. The scanner's destructor joins its
    // thread, so no update is posted after it; cancelPendingUpdate then drops any update already
    // posted, and handleAsyncUpdate never runs during destruction.
    stopTimer();
    watcher.reset();
    scanner.reset();
    cancelPendingUpdate();
    setModel(nullptr);
}

void RecordingsList::setVolumeSource(std::shared_ptr<MountedVolumeSource> volumes)
{
    // Bumping the scanner's generation first means a scan of the old source still under way is
    // discarded.
    scanner->setVolumes(volumes);
    catalogue = RecordingsCatalogue(std::move(volumes), currentSettings);
    contentChanged();
}

void RecordingsList::requestScan(bool readAll)
{
    // The list sends what the catalogue last adopted, so the scanner can skip the full read when
    // the cards are unchanged.
    scanner->request(readAll, catalogue.getScannedPaths(), catalogue.getScannedIdentities());
}

bool RecordingsList::isScanPending() const
{
    // An update posted but not yet handled also counts as pending.
    return scanner->isBusy() || isUpdatePending();
}

void RecordingsList::startRescanning()
{
    // A cheap scan is requested at once; refresh then asks for a full read if the list is not
    // current. If the scanner has not picked up the first request, the two merge into one.
    timerCallback();
    refresh();
    catalogue.loadUserData();
    contentChanged();
    startTimer(kTimerIntervalMs);
}

void RecordingsList::stopRescanning()
{
    stopTimer();
}

void RecordingsList::refresh()
{
    if (! catalogue.isListCurrent())
        requestScan(true);
}

void RecordingsList::timerCallback()
{
    requestScan(false);
}

void RecordingsList::mountedVolumeListChanged()
{
    // With or without a console: a card may be read in any reader. An open
    // menu closes only when its recording is gone (contentChanged), so an
    // export's progress panel is never swept away.
    juce::Logger::writeToLog(" !!!!!!!!!!!!!!!!!!!!!!!!! MOUNTED/UNMOUNTED NOTIFICATION !!!!!!!!!!!!!!!!!!!!!!!!!");
    // Invalidating first makes the catalogue stale until the full read arrives.
    catalogue.invalidate();
    requestScan(true);
}

void RecordingsList::handleAsyncUpdate()
{
    Scanner::Result result;
    // This is false when there is no result or the result belongs to a replaced volume source.
    if (! scanner->takeResult(result))
        return;
    if (! result.read)
    {
        // A card that stops or starts answering may change no path.
        if (catalogue.setNotResponding(result.scan.notResponding))
            sendChangeMessage();
        return;
    }
    // Changes are reported before adoptScan, while the catalogue still holds the old paths.
    RecordingsCatalogue::reportPathChanges(catalogue.getScannedPaths(), result.scan.paths,
                                           catalogue.getScannedIdentities(), result.scan.identities);
    // Marks follow their recordings, not their row numbers, through a rescan.
    const auto marked = isMarking() ? getMarkedRecordings() : std::vector<RecordingInfo>();
    catalogue.adoptScan(std::move(result.scan));
    catalogue.loadUserData();
    // The old selection indices refer to the old order.
    deselectAllRows();
    std::vector<size_t> stillThere;
    for (const auto& recording : marked)
        for (size_t i = 0; i < catalogue.getRecordings().size(); ++i)
            if (catalogue.getRecordings()[i].isSameRecordingAs(recording))
                stillThere.push_back(i);
    // Marking is reset here, and markRows sets it again only when some marked recordings survived.
    marking = false;
    contentChanged();
    if (! stillThere.empty())
        markRows(stillThere);
}

void RecordingsList::contentChanged()
{
    // exportRecords must be rebuilt before updateContent, because rows read it by index while they
    // are refreshed.
    reloadExportRecords();
    updateContent();
    setVisible(getNumRows() > 0);
    repaint();
    // An open menu is dismissed only when its recording has left the list.
    if (auto* menu = getOpenMenu(); menu != nullptr && findRecording(menu->getRecording()) == nullptr)
        menu->dismiss();
    sendChangeMessage();
}

//==============================================================================
RecordingInfo* RecordingsList::findRecording(const RecordingInfo& recording)
{
    for (auto& r : catalogue.getRecordings())
        if (r.isSameRecordingAs(recording))
            return &r;
    return nullptr;
}

void RecordingsList::deleteRecording(const RecordingInfo& recording)
{
    // This wakes an existing comms hub without creating one.
    if (auto* hub = PodcastComms::getInstanceWithoutCreating())
        hub->triggerAsyncUpdate();
    // A write-protected card gets a message. A changed card gets a message and a full rescan. A
    // successful delete needs only the content refresh that follows.
    switch (catalogue.deleteRecording(recording))
    {
        case RecordingsCatalogue::DeleteResult::writeProtected:
            dialogs->showMessage(TRANS("Error deleting podcast - is card write protected?"));
            break;
        case RecordingsCatalogue::DeleteResult::changed:
            recordingChanged();
            break;
        case RecordingsCatalogue::DeleteResult::deleted:
            break;
    }
    contentChanged();
}

void RecordingsList::recordingChanged()
{
    dialogs->showMessage(TRANS("This recording is no longer on the card as listed, perhaps the card was changed. "
                               "Nothing was done; the list is being read again."));
    catalogue.invalidate();
    // This is a full read, since the listed recording no longer matches the card.
    requestScan(true);
}

void RecordingsList::setRecordingName(const RecordingInfo& which, const juce::String& name)
{
    auto* r = findRecording(which);
    if (r == nullptr)
        return;
    // This changes the catalogue's copy; the rows take the new name in updateContent.
    r->name = name;
    updateContent();
    repaint();
    saveUserData();
}

juce::uint32 RecordingsList::setRecordingColour(const RecordingInfo& which, juce::uint32 colour, bool toggle)
{
    auto* r = findRecording(which);
    if (r == nullptr)
        return RecordingInfo::kNoColour;
    // With toggle set, choosing the colour the recording already has clears it. For example,
    // picking the same colour twice returns kNoColour.
    if (toggle && colour == r->colour)
        colour = RecordingInfo::kNoColour;
    r->colour = colour;
    updateContent();
    repaint();
    // Only toggled changes are written to the settings; a call with toggle false changes the row
    // but saves nothing.
    if (toggle)
        saveUserData();
    return colour;
}

void RecordingsList::saveUserData()
{
    Settings::getInstance()->savePodcastData(catalogue.getRecordings());
}

bool RecordingsList::isMenuOpenFor(const RecordingInfo& recording) const
{
    const auto* menu = getOpenMenu();
    return menu != nullptr && menu->getRecording().isSameRecordingAs(recording);
}

void RecordingsList::setLoudness(const RecordingInfo& recording,
                                 const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& summary)
{
    const auto key = loudnessKey(recording);
    if (key.isEmpty())
        return;
    // A later summary for the same key replaces the earlier one.
    loudnessByIdentity[key] = summary;
    updateContent();
    repaint();
}

const AudioUtils::DeinterleavePodcastThread::LoudnessSummary* RecordingsList::findLoudness(const RecordingInfo& recording) const
{
    const auto found = loudnessByIdentity.find(loudnessKey(recording));
    return found != loudnessByIdentity.end() ? &found->second : nullptr;
}

juce::String RecordingsList::describeLoudnessShort(const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& s)
{
    // Before and after are shown with one decimal each, followed by LUFS.
    return formatDecimal(s.integratedLoudness, 1) + juce::String(juce::CharPointer_UTF8(" \xe2\x86\x92 "))
         + formatDecimal(loudnessAfter(s), 1) + " LUFS";
}

juce::String RecordingsList::describeLoudness(const AudioUtils::DeinterleavePodcastThread::LoudnessSummary& s)
{
    const auto loudness = fillIn(TRANS("Loudness {before} LUFS, now {after} LUFS (gain {gain} dB)"),
                                 { { "before", formatDecimal(s.integratedLoudness, 1) },
                                   { "after", formatDecimal(loudnessAfter(s), 1) },
                                   { "gain", signedFixed(s.gain) } });
    // When limited, the peak is shown against a fixed -1.0 dBTP; otherwise the new peak is peak
    // plus gain, so -3.0 with a gain of 1.5 gives -1.5.
    const auto peak = s.limited ? fillIn(TRANS("True peak {peak} dBTP, limited to {limit} dBTP"),
                                         { { "peak", formatDecimal(s.peak, 1) }, { "limit", formatDecimal(-1.0, 1) } })
                                : fillIn(TRANS("True peak {peak} dBTP, now {after} dBTP"),
                                         { { "peak", formatDecimal(s.peak, 1) },
                                           { "after", formatDecimal(s.peak + s.gain, 1) } });
    const auto range = fillIn(TRANS("Loudness range {range} LU"), { { "range", formatDecimal(s.loudnessRange, 1) } });
    // The three lines make up the row's tooltip.
    return loudness + "\n" + peak + "\n" + range;
}

//==============================================================================
std::vector<RecordingInfo> RecordingsList::getMarkedRecordings()
{
    std::vector<RecordingInfo> marked;
    const auto& recordings = catalogue.getRecordings();
    // Marks are the ListBox's selected rows, which index into the catalogue's order.
    for (size_t i = 0; i < recordings.size(); ++i)
        if (isRowSelected(static_cast<int>(i)))
            marked.push_back(recordings[i]);
    return marked;
}

void RecordingsList::markRows(const std::vector<size_t>& rows)
{
    // marking is set first, so rows repainted during the selection already show as marked.
    marking = true;
    deselectAllRows();
    for (auto row : rows)
        selectRow(static_cast<int>(row), true, false);
    sendChangeMessage();
}

void RecordingsList::markRowFromClick(int row, juce::ModifierKeys mods)
{
    if (! marking)
    {
        // A plain click chose a row only to open its menu: it is no mark.
        const int anchor = getLastRowSelected();
        deselectAllRows();
        // Shift keeps the earlier anchor, so Shift-clicking after a plain click selects a range
        // from that row.
        if (mods.isShiftDown() && anchor >= 0)
            selectRow(anchor, true, false);
    }
    marking = true;
    grabKeyboardFocus();
    selectRowsBasedOnModifierKeys(row, mods, false);
    sendChangeMessage();
}

void RecordingsList::clearMarks()
{
    // This does nothing when nothing is marked, so a plain click sends no extra change message.
    if (! marking)
        return;
    marking = false;
    deselectAllRows();
    updateContent();
    repaint();
    sendChangeMessage();
}

bool RecordingsList::keyPressed(const juce::KeyPress& key)
{
    // Command+A marks every row.
    if (key == juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0))
    {
        markRows([this] {
            std::vector<size_t> all;
            for (size_t i = 0; i < catalogue.getRecordings().size(); ++i)
                all.push_back(i);
            return all;
        }());
        return true;
    }
    // Escape is taken only while rows are marked; otherwise the ListBox handles it.
    if (key == juce::KeyPress::escapeKey && isMarking())
    {
        clearMarks();
        return true;
    }
    return juce::ListBox::keyPressed(key);
}

void RecordingsList::selectedRowsChanged(int)
{
    sendChangeMessage();
}

void RecordingsList::reloadExportRecords()
{
    // exportRecords[i] belongs to catalogue.getRecordings()[i].
    auto store = exportedStore();
    exportRecords.clear();
    for (const auto& recording : catalogue.getRecordings())
        exportRecords.push_back(store.find(recording));
}

std::optional<ExportedRecordings::Record> RecordingsList::findExportRecord(const RecordingInfo& recording)
{
    const auto& recordings = catalogue.getRecordings();
    // Both sizes are checked because exportRecords can lag behind the catalogue until it is
    // reloaded.
    for (size_t i = 0; i < recordings.size() && i < exportRecords.size(); ++i)
        if (recordings[i].isSameRecordingAs(recording))
            return exportRecords[i];
    return std::nullopt;
}

std::vector<size_t> RecordingsList::getNewRecordings() const
{
    // These are the indices of recordings with no export record, that is, those never exported.
    std::vector<size_t> fresh;
    for (size_t i = 0; i < exportRecords.size(); ++i)
        if (! exportRecords[i].has_value())
            fresh.push_back(i);
    return fresh;
}

void RecordingsList::noteExported(const std::vector<RecordingInfo>& recordings, const juce::File& folder)
{
    auto store = exportedStore();
    for (const auto& recording : recordings)
        if (! store.markExported(recording, folder))
            juce::Logger::writeToLog("The export of " + recording.name + " could not be remembered");
    reloadExportRecords();
    updateContent();
    repaint();
    sendChangeMessage();
}

//==============================================================================
RecordingsList::RowComponent* RecordingsList::getRow(int row) const
{
    // This is null for a row with no component on screen.
    return dynamic_cast<RowComponent*>(getComponentForRowNumber(row));
}

PodcastMenuCallout* RecordingsList::getOpenMenu() const
{
    return dynamic_cast<PodcastMenuCallout*>(openMenu.getComponent());
}

void RecordingsList::menuOpened(PodcastMenuCallout* menu)
{
    openMenu = menu;
    // Rows recompute their highlight through isMenuOpenFor during updateContent.
    updateContent();
    repaint();
}

void RecordingsList::menuClosed(PodcastMenuCallout* menu)
{
    // The pointer is cleared only if the closing menu is the one recorded, so a late close of an
    // older menu leaves a newer one tracked.
    if (openMenu.getComponent() == menu)
        openMenu = nullptr;
    updateContent();
    repaint();
}

int RecordingsList::getNumRows()
{
    return static_cast<int>(catalogue.getRecordings().size());
}

juce::Component* RecordingsList::refreshComponentForRow(int row, bool isSelected, juce::Component* existing)
{
    // A component of another type, or none, is replaced with a new RowComponent.
    auto* component = dynamic_cast<RowComponent*>(existing);
    if (component == nullptr)
    {
        delete existing;
        component = new RowComponent(*this);
    }
    component->setRowIndex(row);
    // For a row past the end, the component keeps its old recording.
    if (row >= 0 && row < getNumRows())
        component->setRecording(catalogue.getRecordings()[static_cast<size_t>(row)]);
    component->setSelected(isSelected);
    return component;
}

juce::Colour RecordingsList::backgroundColour() const
{
    return juce::Colour(Palette::isDarkMode() ? kDarkBackground : kLightBackground);
}

void RecordingsList::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour());
}

void RecordingsList::resized()
{
    // Integer division fits kRowsShown rows into the height, with a floor of 1 pixel.
    setRowHeight(juce::jmax(1, getHeight() / kRowsShown));
    juce::ListBox::resized();
}

void RecordingsList::lookAndFeelChanged()
{
    // The colour is set before the base class reacts to the change.
    setColour(juce::ListBox::backgroundColourId, backgroundColour());
    juce::ListBox::lookAndFeelChanged();
    updateContent();
    repaint();
}

//==============================================================================
RecordingsList::RowComponent::RowComponent(RecordingsList& list) : owner(list)
{
    for (auto* label : { &nameLabel, &infoLabel, &dateLabel, &loudnessLabel })
    {
        label->setJustificationType(juce::Justification::centredLeft);
        // The labels ignore the mouse, so clicks reach the row's mouseDown.
        label->setInterceptsMouseClicks(false, false);
        label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label->setBorderSize({ 0, 0, 0, 0 });
        addAndMakeVisible(*label);
    }
    loudnessLabel.setJustificationType(juce::Justification::centredRight);
    auto mark = std::make_unique<ExportedMark>();
    mark->onShowFolder = [this](const juce::File& folder) {
        // When the folder cannot be shown, the user gets a message instead.
        if (! owner.getDialogs().showFolder(folder))
            owner.getDialogs().showMessage(TRANS("The folder could not be shown. Was it moved or deleted?"));
    };
    // The mark is added hidden and appears only when it is shown.
    addChildComponent(*mark);
    exportedMark = std::move(mark);
}

void RecordingsList::RowComponent::setSelected(bool isSelected)
{
    selected = isSelected;
    applyLabelColours();
    repaint();
}

bool RecordingsList::RowComponent::isShownSelected() const
{
    // Selection paints as highlight only while marking, so a plain click's selection does not
    // show.
    return highlighted || (selected && owner.isMarking());
}

juce::Component& RecordingsList::RowComponent::getExportedMark()
{
    return *exportedMark;
}

namespace
{
juce::String listedDuration(int seconds)
{
    // Hours only from an hour on, minutes only when there are some, seconds always.
    const int hours = seconds / 3600, minutes = (seconds / 60) % 60;
    const juce::String h(hours), m(minutes), s(seconds % 60);
    if (seconds > 3599 && minutes != 0)
        return fillIn(TRANS("{hours}h {minutes}m {seconds}s"), { { "hours", h }, { "minutes", m }, { "seconds", s } });
    if (seconds > 3599)
        return fillIn(TRANS("{hours}h {seconds}s"), { { "hours", h }, { "seconds", s } });
    if (minutes != 0)
        return fillIn(TRANS("{minutes}m {seconds}s"), { { "minutes", m }, { "seconds", s } });
    return fillIn(TRANS("{seconds}s"), { { "seconds", s } });
}
} // namespace

juce::String RecordingsList::RowComponent::makeInfoText(const RecordingInfo& r)
{
    // Any channel count other than 2 is listed as Multi-channel.
    juce::StringArray parts { r.channels == 2 ? TRANS("Stereo") : TRANS("Multi-channel"), listedDuration(int(r.durationSeconds)) };
    const int markers = r.getTotalMarkers();
    if (markers > 0)
        parts.add(markers > 1 ? fillIn(TRANS("{count} Markers"), { { "count", juce::String(markers) } }) : TRANS("1 Marker"));
    // Its first file is missing or unreadable: what is there is listed on its own.
    if (r.partIndex > 0)
        parts.add(fillIn(TRANS("part {letter} onwards"), { { "letter", juce::String::charToString(r.getFirstPartLetter()) } }));
    // Power failed while recording: what the file holds is listed and exported.
    if (r.cutShort)
        parts.add(TRANS("cut short"));
    return joinList(parts);
}

void RecordingsList::RowComponent::setRecording(const RecordingInfo& newRecording)
{
    recording = newRecording;
    // Rows are reused as the list changes: the highlight follows the recording
    // whose menu is open, not the row that opened it.
    highlighted = owner.isMenuOpenFor(recording);
    nameLabel.setText(recording.name, juce::dontSendNotification);
    dateLabel.setText(recording.displayDate, juce::dontSendNotification);
    colour = recording.colour;
    infoLabel.setText(makeInfoText(recording), juce::dontSendNotification);
    // The mark is stored as a plain Component, so it is cast back to ExportedMark.
    static_cast<ExportedMark&>(*exportedMark).setRecord(owner.findExportRecord(recording));
    // Layout is redone because the new record can change the mark's visibility and width.
    resized();
    // A summary that was not measured clears the label and the tooltip, as if there were none.
    if (const auto* loudness = owner.findLoudness(recording); loudness != nullptr && loudness->measured)
    {
        loudnessLabel.setText(describeLoudnessShort(*loudness), juce::dontSendNotification);
        setTooltip(describeLoudness(*loudness));
    }
    else
    {
        loudnessLabel.setText({}, juce::dontSendNotification);
        setTooltip({});
    }
    applyLabelColours();
    repaint();
}

void RecordingsList::RowComponent::setHighlighted(bool isHighlighted)
{
    highlighted = isHighlighted;
    applyLabelColours();
    repaint();
}

void RecordingsList::RowComponent::setName(const juce::String& text)
{
    recording.name = text;
    nameLabel.setText(text, juce::dontSendNotification);
    owner.setRecordingName(recording, text);
    repaint();
}

void RecordingsList::RowComponent::setColour(juce::uint32 newColour, bool toggle)
{
    // The owner returns the colour actually applied: kNoColour when the toggle cleared it or the
    // recording is gone.
    colour = owner.setRecordingColour(recording, newColour, toggle);
    recording.colour = colour;
    repaint();
}

void RecordingsList::RowComponent::applyLabelColours()
{
    const bool dark = Palette::isDarkMode();
    const bool chosen = isShownSelected();
    const auto nameColour = chosen ? juce::Colours::white : juce::Colour(dark ? 0xffcccccc : 0xff191919);
    const auto otherColour = chosen ? juce::Colours::white : Palette::colour(2);
    // The mark is told when the row is highlighted, so it can draw to suit the highlight.
    static_cast<ExportedMark&>(*exportedMark).setOnHighlight(chosen);
    nameLabel.setColour(juce::Label::textColourId, nameColour);
    for (auto* label : { &infoLabel, &dateLabel, &loudnessLabel })
        label->setColour(juce::Label::textColourId, otherColour);
}

void RecordingsList::RowComponent::mouseDown(const juce::MouseEvent& e)
{
    // Command or Shift marks the row instead of opening its menu.
    if (e.mods.isCommandDown() || e.mods.isShiftDown())
    {
        owner.markRowFromClick(row, e.mods);
        return;
    }
    owner.clearMarks();
    // The plain click's row becomes the anchor for a later Shift-click.
    owner.selectRow(row);
    auto menu = std::make_unique<PodcastMenuCallout>(owner, recording);
    auto* menuPointer = menu.get();
    // The menu is registered before launch, so reused rows keep the highlight on this recording.
    owner.menuOpened(menuPointer);
    setHighlighted(true);
    // On the desktop: the menu is wider than the small window.
    juce::CallOutBox::launchAsynchronously(std::move(menu), getScreenBounds(), nullptr);
    repaint();
}

void RecordingsList::RowComponent::paint(juce::Graphics& g)
{
    const bool dark = Palette::isDarkMode();
    // The highlight wins; otherwise odd rows take palette colour 3 and even rows a fixed grey.
    if (isShownSelected())
        g.fillAll(juce::Colour(kHighlightColour));
    else if (row % 2 == 1)
        g.fillAll(Palette::colour(3));
    else
        g.fillAll(juce::Colour(dark ? kDarkEvenRow : kLightEvenRow));

    // A colour with any transparency draws no stripe.
    if (juce::Colour(colour).getAlpha() == 255)
    {
        g.setColour(juce::Colour(colour));
        g.fillRect(0, 0, kStripeWidth, getHeight());
    }
}

void RecordingsList::RowComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Narrower than the row, so a long name ends in an ellipsis inside it.
    auto& mark = static_cast<ExportedMark&>(*exportedMark);
    // For example, a 60-pixel row gives lines of 18, and the mark text 12; a 90-pixel row gives 28
    // - 6 = 22, clamped to 15.
    mark.setTextHeight(juce::jlimit(10.0f, 15.0f, float(h / 3 - 2) - 6.0f));
    // The mark takes at most half the row and no width while hidden.
    const int markWidth = mark.isVisible() ? juce::jmin(mark.getIdealWidth(), w / 2) : 0;
    mark.setBounds(w - 10 - markWidth, 3, markWidth, h / 3 - 2);
    // The name gives up the mark's width plus a 6-pixel gap, with a floor of 0.
    nameLabel.setBounds(20, 3, juce::jmax(0, w - 28 - (markWidth > 0 ? markWidth + 6 : 0)), h / 3 - 2);
    infoLabel.setBounds(22, h / 3 + 1, w - 4, h / 3 - 2);
    dateLabel.setBounds(22, 2 * h / 3 + 1, w - 4, h / 3 - 2);
    // The loudness shares the date's line, right-justified in the right half.
    loudnessLabel.setBounds(w / 2, 2 * h / 3 + 1, w / 2 - 10, h / 3 - 2);

    const float lineHeight = float(h / 3 - 2);
    // For example, lines of 18 give the name 15 and the other labels 12; small rows floor at 11
    // and 10.
    nameLabel.setFont(getFont(juce::jlimit(11.0f, 18.0f, lineHeight - 3.0f), 1));
    for (auto* label : { &infoLabel, &dateLabel, &loudnessLabel })
        label->setFont(getFont(juce::jlimit(10.0f, 15.0f, lineHeight - 6.0f), 0));
}
