#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// A JUCE application that tells listeners when it is suspended or resumed and
// carries callbacks that take it through its life cycle (a restart, for one).
class ApplicationWithLifeCycleSupport : public juce::JUCEApplication
{
public:
    using SuspendListener = std::function<void(bool suspended)>;
    using LifeCycleCallback = std::function<void()>;
    using LifeCycleCallbacks = std::vector<LifeCycleCallback>;

    // Index of the callback that runs shutdown and then initialise again.
    static constexpr size_t kRestartCallback = 0;

    ApplicationWithLifeCycleSupport();

    void initialise(const juce::String&) override {}
    void shutdown() override {}
    void suspended() override;
    void resumed() override;

    bool isSuspended() const noexcept { return suspendedFlag != 0; }

    // Called before and after the suspended flag changes.
    std::vector<SuspendListener> beforeSuspendChange, afterSuspendChange;

protected:
    LifeCycleCallbacks lifeCycleCallbacks;

private:
    void notify(std::vector<SuspendListener>& listeners, bool suspendedNow);

    int suspendedFlag = 0;
};
