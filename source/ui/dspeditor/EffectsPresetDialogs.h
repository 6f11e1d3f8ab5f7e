#pragma once

// The effects preset menu's two commands: ask for a file, then save the four
// microphone channels to it or apply it to the console. Message thread only;
// both return at once and finish when the dialog closes.
void saveEffectsPreset();
void loadEffectsPreset();
