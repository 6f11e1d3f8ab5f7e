#pragma once

#include "threadwithprogress/ThreadWithProgress.h"

namespace AudioUtils
{
// Starts the device thread's update and follows its phase and progress on
// the shared panel: "Updating Firmware" while the image is flashed, "Updating
// Fonts" while the new firmware starts and the font data goes over. The panel
// has no Cancel: stopping half way would leave the console without firmware.
class UpdateFirmwareThread : public ThreadWithProgress
{
public:
    // fontsOnly finishes an update that flashed the firmware but sent no fonts.
    explicit UpdateFirmwareThread(bool fontsOnly = false);
    ~UpdateFirmwareThread() override;

    void run() override;

    static constexpr int kPollMs = 15;

    // The firmware icon (view box 355 x 237) drawn to stand out on the panel.
    static std::unique_ptr<juce::Drawable> createIcon(bool dark);

    // What the panel says while the new firmware starts.
    static juce::String waitingForFirstBootText();

private:
    bool startDeviceUpdate();
    void follow();

    const bool fontsOnly;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UpdateFirmwareThread)
};
} // namespace AudioUtils
