#include "platform/PlatformDates.h"

#include "platform/WindowsText.h"

#include <windows.h>

#include <mutex>

namespace
{
// Empty for the user's own locale; "C" for the fixed one; else a locale name
// ("ja-JP"). Made on first use: a test's static may choose before main.
struct Chosen
{
    std::mutex lock;
    juce::String name; // guarded by lock
};

Chosen& chosen()
{
    static Chosen value;
    return value;
}

juce::String chosenLocale()
{
    const std::lock_guard<std::mutex> guard(chosen().lock);
    return chosen().name;
}
} // namespace

namespace PlatformDates
{
juce::String shortDate(const juce::Time& time)
{
    SYSTEMTIME when {};
    when.wYear = static_cast<WORD>(time.getYear());
    when.wMonth = static_cast<WORD>(time.getMonth() + 1);
    when.wDay = static_cast<WORD>(time.getDayOfMonth());
    when.wDayOfWeek = static_cast<WORD>(time.getDayOfWeek());
    const auto locale = chosenLocale();
    wchar_t buffer[128] = {};
    int length = 0;
    if (locale == "C")
        length = ::GetDateFormatEx(LOCALE_NAME_INVARIANT, 0, &when, L"MM/dd/yy", buffer, 128, nullptr);
    else
        length = ::GetDateFormatEx(locale.isEmpty() ? LOCALE_NAME_USER_DEFAULT : WindowsText::toWide(locale).c_str(),
                                   DATE_SHORTDATE, &when, nullptr, buffer, 128, nullptr);
    return length > 1 ? WindowsText::toUtf8(std::wstring(buffer, static_cast<size_t>(length - 1))) : juce::String();
}

bool useLocale(const juce::String& localeName)
{
    // "ja_JP.UTF-8" is "ja-JP" here.
    auto name = localeName.upToFirstOccurrenceOf(".", false, false).replaceCharacter('_', '-');
    if (name == "POSIX")
        name = "C";
    if (name != "C" && ::IsValidLocaleName(WindowsText::toWide(name).c_str()) == FALSE)
        return false;
    const std::lock_guard<std::mutex> guard(chosen().lock);
    chosen().name = name;
    return true;
}
} // namespace PlatformDates
