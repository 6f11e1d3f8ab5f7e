#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Makes a look and feel the desktop's default and, when it goes, hands the
// default back to the one it replaced if that still exists: windows built one
// inside another's life (the effects window in the main component, the
// language selector before it) leave the look they found.
class DefaultLookAndFeelScope
{
public:
    DefaultLookAndFeelScope() = default;
    ~DefaultLookAndFeelScope() { release(); }

    // Installing again (a fresh instance after a change of appearance) keeps
    // the look that was there before the first.
    void install(juce::LookAndFeel& lookAndFeel)
    {
        auto& desktop = juce::Desktop::getInstance();
        if (installed == nullptr)
            previous = &desktop.getDefaultLookAndFeel();
        installed = &lookAndFeel;
        desktop.setDefaultLookAndFeel(&lookAndFeel);
    }

    // Only while the default is still the one installed here: another window
    // may have put its own in since.
    void release()
    {
        auto& desktop = juce::Desktop::getInstance();
        if (installed != nullptr && &desktop.getDefaultLookAndFeel() == installed.get())
            desktop.setDefaultLookAndFeel(previous.get());
        installed = nullptr;
        previous = nullptr;
    }

private:
    juce::WeakReference<juce::LookAndFeel> previous, installed;

    JUCE_DECLARE_NON_COPYABLE(DefaultLookAndFeelScope)
};
