#pragma once

#include "podcastercomms/PodcastComms.h"
#include "soundboardpage/CenteredEditableLabel.h"
#include "lookandfeel/MoravoxDrawableButton.h"
#include "soundboardpage/PageIndicator.h"
#include "soundboardpage/SoundboardPad.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class SoundboardPadEditor;

// The "Sounds" page: the current bank's eight pads, the bank's name and dots,
// the buttons between banks and the console's free memory. It holds no
// soundboard of its own: it renders the hub's model whenever the hub reports.
class SoundboardPage : public juce::Component,
                       public SoundboardPad::Listener,
                       public PodcastComms::Listener,
                       public juce::Button::Listener,
                       public juce::Label::Listener,
                       public juce::FileDragAndDropTarget
{
public:
    static constexpr int kNumPads = 8;
    static constexpr float kLabelFontHeight = 17.0f;
    static constexpr int kArrowButtonSize = 34;
    static constexpr int kArrowButtonInset = 38;

    SoundboardPage();
    ~SoundboardPage() override;

    // PodcastComms::Listener
    void soundboardChanged(bool connected) override;
    void memoryChanged(bool connected) override;
    void soundFileTransferred(juce::File file, int pad) override;

    void setBank(int bank);

    // SoundboardPad::Listener
    void filesDraggedOverPad(SoundboardPad* pad, const juce::StringArray& files) override;
    void fileDragExitedPad(SoundboardPad* pad, const juce::StringArray& files) override;
    void filesDroppedOnPad(SoundboardPad* pad, const juce::StringArray& files) override;
    void editRequested(SoundboardPad* pad) override;

    // The page itself takes one show file.
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    void buttonClicked(juce::Button* button) override;
    void labelTextChanged(juce::Label* label) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

    // The pad editor showing in a call-out box, if any.
    static SoundboardPadEditor* findOpenPadEditor();

    // For tests and screenshots.
    SoundboardPad& getPad(int padNumber) { return *pads[size_t(padNumber)]; }
    PageIndicator& getBankDots() { return bankDots; }
    CenteredEditableLabel& getBankNameLabel() { return bankNameLabel; }
    juce::Label& getMemoryLabel() { return memoryLabel; }
    OutlineDrawableButton& getNextButton() { return nextButton; }
    OutlineDrawableButton& getPrevButton() { return prevButton; }

private:
    // Arrow images and label colours for the appearance in force.
    void refreshColours();
    void updateBankControls(bool connected);
    void loadShowFile(const juce::File& file);
    // Sound transfers and show loading keep the console otherwise quiet.
    void runWithPollingPaused(const std::function<void()>& work);

    std::array<std::unique_ptr<SoundboardPad>, kNumPads> pads;
    PageIndicator bankDots;
    CenteredEditableLabel bankNameLabel;
    juce::Label memoryLabel;
    OutlineDrawableButton nextButton { "next", false }, prevButton { "prev", false };
    bool connectedNow = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SoundboardPage)
};
