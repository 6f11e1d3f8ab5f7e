#pragma once

#include "podcasts/ExportedRecordings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The small "Exported · Show in folder" on a row whose recording was exported
// before; the folder and the time are in its tooltip, and a click shows the
// folder in the desktop's file manager.
class ExportedMark : public juce::Component, public juce::SettableTooltipClient
{
public:
    ExportedMark();

    // Shown only for a recording that has a record.
    void setRecord(const std::optional<ExportedRecordings::Record>& record);
    const std::optional<ExportedRecordings::Record>& getRecord() const { return record; }
    // White on the chosen row's blue, palette colours otherwise.
    void setOnHighlight(bool onHighlight);
    void setTextHeight(float height);
    // The width that shows the whole mark.
    int getIdealWidth() const;

    std::function<void(const juce::File& folder)> onShowFolder;

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent&) override { repaint(); }
    void mouseExit(const juce::MouseEvent&) override { repaint(); }

private:
    juce::String markText() const;
    juce::String linkText() const;

    std::optional<ExportedRecordings::Record> record;
    bool onHighlight = false;
    float textHeight = 12.0f;
};
