// An empty window and nothing else: what JUCE itself costs while idle, so the
// application's own share can be told apart from the framework's.
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class FloorApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "moravox_idle_floor"; }
    const juce::String getApplicationVersion() override { return "1"; }

    void initialise(const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow>("Idle floor", juce::Colours::grey,
                                                        juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar(false);
        window->setSize(320, 790);
        window->setVisible(true);
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION(FloorApplication)
