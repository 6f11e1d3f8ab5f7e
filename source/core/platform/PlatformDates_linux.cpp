#include "platform/PlatformDates.h"

#include <atomic>
#include <ctime>
#include <locale.h>

namespace
{
// The user's locale, made once; the process-wide locale is left alone so
// other threads' number formatting is not disturbed. Tests may put another in.
std::atomic<locale_t> dateLocale { static_cast<locale_t>(nullptr) };

locale_t userLocale()
{
    if (const auto current = dateLocale.load(); current != static_cast<locale_t>(nullptr))
        return current;
    locale_t made = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr))
        made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t expected = static_cast<locale_t>(nullptr);
    if (! dateLocale.compare_exchange_strong(expected, made))
    {
        freelocale(made);
        return expected;
    }
    return made;
}
} // namespace

namespace PlatformDates
{
juce::String shortDate(const juce::Time& time)
{
    std::tm parts {};
    parts.tm_year = time.getYear() - 1900;
    parts.tm_mon = time.getMonth();
    parts.tm_mday = time.getDayOfMonth();
    parts.tm_hour = time.getHours();
    parts.tm_min = time.getMinutes();
    parts.tm_sec = time.getSeconds();
    parts.tm_wday = time.getDayOfWeek();
    parts.tm_isdst = -1;

    char buffer[128] = {};
    const size_t length = strftime_l(buffer, sizeof(buffer), "%x", &parts, userLocale());
    return juce::String::fromUTF8(buffer, static_cast<int>(length)).removeCharacters("?");
}

bool useLocale(const juce::String& localeName)
{
    const locale_t made = newlocale(LC_ALL_MASK, localeName.toRawUTF8(), static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr))
        return false;
    // The one it replaces may still be in use on the scanner thread: it is kept.
    dateLocale.store(made);
    return true;
}
} // namespace PlatformDates
