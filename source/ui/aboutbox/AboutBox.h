#pragma once

#include "firmware/bellhaven.h"
#include "lookandfeel/MoravoxDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "About Moravox" box: the wordmark, the application's version with its
// build tag, the console's firmware version when one is known, and the notices.
class AboutBox : public juce::Component
{
public:
    AboutBox();
    ~AboutBox() override;

    void lookAndFeelChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void setFirmwareVersion(const VersionRecord& version);
    const VersionRecord& getFirmwareVersion() const { return firmwareVersion; }

    // The attributed text under the wordmark.
    juce::AttributedString buildText() const;
    MoravoxDrawableButton& getLogoButton() { return logoButton; }

    static juce::String trademarkNotice();
    static juce::String legalNotice();

    static constexpr int kWidth = 260, kHeight = 230;

private:
    void rebuildLogo();

    MoravoxDrawableButton logoButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    VersionRecord firmwareVersion = VersionRecord::unknown();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutBox)
};
