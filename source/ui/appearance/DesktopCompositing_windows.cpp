#include "appearance/DesktopCompositing.h"

namespace DesktopCompositing
{
// Windows 8 and later always composite the desktop.
bool isActive() { return true; }
} // namespace DesktopCompositing
