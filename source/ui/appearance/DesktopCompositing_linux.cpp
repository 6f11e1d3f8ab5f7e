// JUCE's own X11 connection answers, through its run-time loaded symbols.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "appearance/DesktopCompositing.h"

namespace
{
// A compositing manager can come and go; asking the X server on every paint would cost a round trip each.
constexpr juce::uint32 kRecheckMs = 2000;

bool askServer()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return true;
    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> (freedesktop window manager hints).
    const auto name = "_NET_WM_CM_S" + juce::String(x11->xDefaultScreen(display));
    const auto selection = x11->xInternAtom(display, name.toRawUTF8(), False);
    return x11->xGetSelectionOwner(display, selection) != None;
}
} // namespace

namespace DesktopCompositing
{
bool isActive()
{
    static bool active = true;
    static juce::uint32 askedAt = 0;
    static bool asked = false;
    const auto now = juce::Time::getMillisecondCounter();
    if (! asked || now - askedAt > kRecheckMs)
    {
        active = askServer();
        askedAt = now;
        asked = true;
    }
    return active;
}
} // namespace DesktopCompositing
