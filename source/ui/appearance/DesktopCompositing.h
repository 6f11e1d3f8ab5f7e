#pragma once

// Whether the desktop composites windows, so that the transparent parts of a
// window show what lies beneath. Without a compositing manager (a bare X
// server, many tiling desktops) they are drawn black, and windows with
// see-through parts draw themselves opaque instead.
namespace DesktopCompositing
{
bool isActive();
} // namespace DesktopCompositing
