#pragma once

// Typefaces that travel with the program: on Windows, a portable copy keeps
// them in a "fonts" folder beside the program and they are made known to
// this process alone. On Linux they are always installed system-wide.
namespace BundledFonts
{
void registerBesideProgram();
} // namespace BundledFonts
