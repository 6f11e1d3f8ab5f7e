/*
 * A no-op on Linux: nothing is registered for this process.
 */
#include "tarvik_modules/fonts/BundledFonts.h"

namespace BundledFonts
{
void registerBesideProgram() {}
} // namespace BundledFonts
