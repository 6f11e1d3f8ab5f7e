// How much of one core the message thread spends while the effects window is
// open on the compressor with the virtual console playing: the meters, the
// graph's history and the polls that feed them, painted for real on the X
// display. The main window is at its large size. For comparison the same with
// the effects window hidden (polls only).

#include "VirtualConsole.h"

#include "appearance/Palette.h"
#include "devicemanager/DeviceManager.h"
#include "dspeditor/DSPEditorWIndow.h"
#include "firmware/HidTransport.h"
#include "maincomponent/MainComponent.h"
#include "podcastercomms/PodcastComms.h"
#include "settings/Settings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <ctime>

namespace
{
// The wait after each change of state, before any reading is taken.
constexpr int kSettleMs = 2000;
// The length of each measured interval. A long interval evens out the timer-driven work.
constexpr int kMeasureMs = 20000;

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs the message loop in slices of at most 20 ms until the deadline, so timers and repaints
// happen on this thread.
void pumpFor(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

// Share of one core used by this (the message) thread over the interval.
double measureCorePercent(int milliseconds)
{
    // Example: 0.4 s of thread CPU over 20 s of wall time gives 2 %.
    const double cpuBefore = threadCpuSeconds();
    const double wallBefore = juce::Time::getMillisecondCounterHiRes();
    pumpFor(milliseconds);
    const double cpu = threadCpuSeconds() - cpuBefore;
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    return 100.0 * cpu / wall;
}

// The content is attached without ownership because MainComponent lives on main's stack. The
// window is declared after that component, so it is destroyed first.
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow(juce::Component* content)
        : juce::DocumentWindow("Moravox", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar(false);
        setContentNonOwned(content, true);
        setVisible(true);
    }
};
} // namespace

int main()
{
    // Each process gets its own folder named with its pid. XDG_CONFIG_HOME points there before the
    // JUCE initialiser and Settings are created.
    const auto configHome = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("moravox-effects-bench-" + juce::String(getpid()));
    configHome.createDirectory();
    setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    // The bench has no JUCEApplication object, so this factory returns null.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    double hiddenPercent = 0, openPercent = 0;
    int historyEntries = 0, levelSpan = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        auto console = std::make_shared<VirtualConsole>();
        HidTransport::setBackend(console);
        // The identity and the effects edit mode are set before the console is plugged in below.
        console->setNormalIdentity(VirtualConsole::Identity::secondProduct);
        console->setEffectsEditModeFromPanel(true);

        // Large main window and dark theme with the effects window closed, so the hidden
        // measurement starts from a known state.
        auto* settings = Settings::getInstance();
        settings->setSmallWindowMode(false);
        settings->setLightDarkMode("DarkMode");
        Palette::setDarkMode(true);
        settings->setDspWindowOpen(false);

        ApplicationWithLifeCycleSupport::LifeCycleCallbacks callbacks;
        {
            MainComponent main(&callbacks);
            MainWindow window(&main);
            // The console is plugged in only once the window exists, then given kSettleMs to
            // connect while it plays audio.
            console->plugIn(VirtualConsole::Identity::secondProduct);
            console->setAudioPlaying(true);
            pumpFor(kSettleMs);
            if (! main.isDevicePollingActive())
            {
                std::fprintf(stderr, "the virtual console did not connect\n");
                return 1;
            }

            hiddenPercent = measureCorePercent(kMeasureMs);

            main.showEffectsWindow(true, false);
            auto& compressor = main.getEffectsWindow().getContent().getCompressorEditor();
            pumpFor(kSettleMs);
            // The starting values lie outside any reading, so the first level sets both ends.
            int lowest = 1000, highest = -1000;
            const double cpuBefore = threadCpuSeconds();
            const double wallBefore = juce::Time::getMillisecondCounterHiRes();
            const auto end = juce::Time::getMillisecondCounter() + juce::uint32(kMeasureMs);
            // This works like measureCorePercent, but the compressor's meter level is sampled
            // after every slice.
            while (juce::Time::getMillisecondCounter() < end)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
                lowest = std::min(lowest, compressor.getLevelMeter().level);
                highest = std::max(highest, compressor.getLevelMeter().level);
            }
            openPercent = 100.0 * (threadCpuSeconds() - cpuBefore)
                          / ((juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0);
            historyEntries = (int) compressor.getGraph().getHistory().size();
            // Example: levels from -42 to -9 give a span of 33 dB.
            levelSpan = highest - lowest;

            // The window is hidden and the console unplugged, then messages run for 300 ms, so the
            // disconnect is handled before the components are destroyed.
            main.showEffectsWindow(false, false);
            console->unplug();
            pumpFor(300);
        }
        // The singletons are deleted after the components that use them. The backend is cleared
        // once the device manager is gone.
        PodcastComms::deleteInstance();
        DeviceManager::deleteInstance();
        HidTransport::setBackend(nullptr);
        Settings::deleteInstance();
    }
    configHome.deleteRecursively();

    std::printf("message thread, effects window hidden (polls only): %5.2f %% of one core\n", hiddenPercent);
    std::printf("message thread, effects window open, meters moving: %5.2f %% of one core\n", openPercent);
    std::printf("  (meters moved over %d dB, graph history %d entries; goal: under 5 %%)\n", levelSpan, historyEntries);
    // Exits with 0 when the open-window figure is under 5 % and 2 otherwise. A failed connection
    // returns 1 above.
    return openPercent < 5.0 ? 0 : 2;
}
