// Window tests only: every test starts with what the application sets up
// before it builds its first window, in its order: the
// interface language and the matching font language, then its look and feel
// as the desktop's default. A test that builds no main component therefore
// still draws with the application's fonts and colours, not JUCE's stock look
// (whose font has no Chinese, Japanese or Korean glyphs).

#include "localisation/Localisation.h"
#include "lookandfeel/DefaultLookAndFeelScope.h"
#include "lookandfeel/TarvikLookAndFeel.h"
#include "tarvik_modules/fonts/tarvikfonts.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr const char* kStartLanguage = "en"; // the "DisplayLanguage" default

class ApplicationLook : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        applyLanguage(kStartLanguage);
        setFontLanguage(kStartLanguage);
        // Built for the appearance in force, as the main component builds its own.
        lookAndFeel = std::make_unique<TarvikLookAndFeel>();
        desktop.install(*lookAndFeel);
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        desktop.release();
        lookAndFeel.reset();
    }

private:
    std::unique_ptr<TarvikLookAndFeel> lookAndFeel;
    DefaultLookAndFeelScope desktop;
};

// Registered before main runs, so the window test programs share one main with the headless ones.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ApplicationLook());
    return true;
}();
} // namespace
