#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A row of dots, one per bank, the current one highlighted.
class PageIndicator : public juce::Component
{
public:
    static constexpr int kMaxPages = 8;
    static constexpr int kDotCell = 12;
    static constexpr int kDotInset = 3;

    PageIndicator();

    void setNumPages(int pages);
    int getNumPages() const { return numPages; }
    void setCurrentPage(int page);
    int getCurrentPage() const { return currentPage; }
    int getSpacing() const { return spacing; }

    // Where dot i is drawn, for tests and for hit-testing by eye.
    juce::Rectangle<float> getDotBounds(int index) const;

    void paint(juce::Graphics& g) override;

private:
    int numPages = kMaxPages;
    int spacing = 3;
    int currentPage = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PageIndicator)
};
