/*
 * Builds the progress panel's texts from plain numbers: the percentage, a duration in at most two
 * units, and the time-remaining line. Estimate keeps the job's start time and its last estimate
 * between calls, so start must come before update for the elapsed time to be measured from the
 * job's start. update words its estimate through durationText, which builds each unit through
 * addUnit and wholeUnits.
 */
#include "threadwithprogress/TimeRemaining.h"

#include "localisation/Localisation.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr double kSecondsPerWeek = 604800.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kSecondsPerMinute = 60.0;

// The translated unit carries the digit 1 (singular) or 2 (plural) where the
// number goes, so translations may put the number wherever their grammar wants it.
void addUnit(juce::StringArray& units, int number, const char* singular, const char* plural)
{
    // Every occurrence of the digit is replaced, so a translation should carry it once; zero takes
    // the plural form, e.g. "0 secs".
    const auto printed = juce::String(number);
    if (number == 1)
        units.add(juce::translate(singular).replace("1", printed));
    else
        units.add(juce::translate(plural).replace("2", printed));
}

int wholeUnits(double seconds, double unit)
{
    // The cast truncates towards zero and abs counts a negative duration as positive: -125 s in
    // minutes gives -2, then 2.
    return std::abs(int(seconds / unit));
}
} // namespace

namespace TimeRemaining
{
juce::String percentageText(double progress)
{
    // Up to kCalculatingUntil one decimal, above it none: 0.032 gives 3.2 with one decimal, 0.47
    // gives 47.
    const int decimals = progress <= kCalculatingUntil ? 1 : 0;
    return formatPercent(progress * 100.0, decimals);
}

juce::String durationText(double seconds)
{
    juce::StringArray units;

    // 90,000 s: no week, 1 day, then 25 % 24 = 1 hour; two units are full, so minutes and seconds
    // are skipped.
    if (const int weeks = wholeUnits(seconds, kSecondsPerWeek); weeks >= 1)
        addUnit(units, weeks, NEEDS_TRANS("1w"), NEEDS_TRANS("2w"));
    if (const int days = wholeUnits(seconds, kSecondsPerDay) % 7; days >= 1)
        addUnit(units, days, NEEDS_TRANS("1d"), NEEDS_TRANS("2d"));
    if (units.size() < 2)
        if (const int hours = wholeUnits(seconds, kSecondsPerHour) % 24; hours > 0)
            addUnit(units, hours, NEEDS_TRANS("1 hour"), NEEDS_TRANS("2 hours"));
    if (units.size() < 2)
        if (const int minutes = wholeUnits(seconds, kSecondsPerMinute) % 60; minutes > 0)
            addUnit(units, minutes, NEEDS_TRANS("1 min"), NEEDS_TRANS("2 mins"));
    // Seconds are added whenever fewer than two units were found, so units[0] below always exists;
    // 3,600 s skips the zero minutes and gives "1 hour" and "0 secs".
    if (units.size() < 2)
        addUnit(units, wholeUnits(seconds, 1.0) % 60, NEEDS_TRANS("1 sec"), NEEDS_TRANS("2 secs"));

    // Japanese writes the two units together ("1時間5分"), the others with a space.
    if (units.size() == 2)
        return fillIn(juce::translate("{larger} {smaller}"), {{"larger", units[0]}, {"smaller", units[1]}});
    return units[0];
}

void Estimate::start(juce::int64 nowMs)
{
    startTimeMs = nowMs;
    // Cleared so an estimate of an earlier job does not hold back the first text of this one.
    lastEstimate = 0.0;
}

juce::String Estimate::update(double progress, juce::int64 nowMs)
{
    if (progress <= kCalculatingUntil)
        return juce::translate("Time remaining : Calculating..");

    const double elapsed = double(nowMs - startTimeMs) * 0.001;
    // At 20 % after 10 s the whole job takes 50 s, leaving 40 s.
    const double remaining = elapsed / progress - elapsed;

    const auto lastMs = juce::int64(lastEstimate * 1000.0);
    // A zero lastMs means no estimate yet, so the first one always passes; from 40.0 s to 40.8 s
    // is 800 ms, under a second, so the current text stays.
    if (lastMs != 0 && std::llabs(juce::int64(remaining * 1000.0) - lastMs) <= 1000)
        return {};

    // Stored before the check below, so an estimate of a second or less still becomes the
    // reference for the next call.
    lastEstimate = remaining;
    if (remaining <= 1.0)
        return {};
    return fillIn(juce::translate("Time remaining : {time}"), {{"time", durationText(remaining)}});
}
} // namespace TimeRemaining
