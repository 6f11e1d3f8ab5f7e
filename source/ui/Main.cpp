/*
 * Starts the application with BellhavenApp as its JUCE application class.
 */
#include "application/BellhavenApp.h"

START_JUCE_APPLICATION(BellhavenApp)
