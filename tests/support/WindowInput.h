#pragma once

// Input sent through a window's peer, as the windowing system would deliver it
// (hit-testing, modal blocking and all), and screenshots for a reviewer.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace TestSupport
{
// One mouse event through the peer of the window that shows target, at a point
// in target's coordinates.
inline void sendMouse(juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttons,
                      juce::int64 time = juce::Time::currentTimeMillis())
{
    auto* peer = target.getPeer();
    ASSERT_NE(peer, nullptr) << "the component is not on the desktop";
    const auto inPeer = peer->getComponent().getLocalPoint(&target, local).toFloat();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer, buttons,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

// The alert window that is modal now, if any.
inline juce::AlertWindow* openAlert()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(modal.getModalComponent(i)))
            return alert;
    return nullptr;
}

// Press and release in the middle of a component.
inline void click(juce::Component& target)
{
    const auto centre = target.getLocalBounds().getCentre();
    sendMouse(target, centre, {});
    sendMouse(target, centre, juce::ModifierKeys::leftButtonModifier);
    sendMouse(target, centre, {});
}

// Writes name (with its extension) into the build tree's screenshot folder.
inline bool savePng(const juce::Image& image, const juce::String& name)
{
    juce::File folder(MORAVOX_SCREENSHOT_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

// What the X server shows in an area of the screen, as a user would see it:
// unlike a component snapshot it includes whatever the server draws for
// transparent pixels. Saved like savePng; an invalid image when ffmpeg's
// x11grab could not take it.
inline juce::Image grabScreen(juce::Rectangle<int> area, const juce::String& name)
{
    const juce::File folder(MORAVOX_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    const auto display = juce::SystemStats::getEnvironmentVariable("DISPLAY", ":0");
    juce::ChildProcess ffmpeg;
    const juce::StringArray command { "ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-video_size",
                                      juce::String(area.getWidth()) + "x" + juce::String(area.getHeight()), "-i",
                                      display + "+" + juce::String(area.getX()) + "," + juce::String(area.getY()),
                                      "-frames:v", "1", file.getFullPathName() };
    if (! ffmpeg.start(command, 0) || ! ffmpeg.waitForProcessToFinish(20000))
        return {};
    return juce::ImageFileFormat::loadFrom(file);
}
} // namespace TestSupport
