// Built three ways by the architecture tests: as is it must build and link
// against the core alone; with either switch on it must not, because the core
// sees no interface header and links no GUI module.

#include "podcastercomms/PodcastComms.h"

#if MORAVOX_PROBE_INCLUDES_UI
#include "maincomponent/MainComponent.h"
#endif

#if MORAVOX_PROBE_USES_GUI
#include <juce_gui_basics/juce_gui_basics.h>
#endif

int main()
{
    const juce::String text("probe");
#if MORAVOX_PROBE_USES_GUI
    juce::Component component;
    component.setName(text);
#endif
    return PodcastComms::getInstanceWithoutCreating() == nullptr && text.isNotEmpty() ? 0 : 1;
}
