/*
 * Formats firmware version records as text, compares a console's version with a reference, and
 * reads the reference from the image the protocol carries.
 */
#include "versions/FirmwareVersion.h"

#include "common/AppInfo.h"

juce::String firmwareVersionText(const VersionRecord& version)
{
    // major, minor and patch print in uppercase hex; a nonzero extra adds a lowercase hex beta
    // number.
    if (version.extra != 0)
        return juce::String::formatted("%X.%X.%X beta %x", unsigned(version.major), unsigned(version.minor),
                                       unsigned(version.patch), unsigned(version.extra));
    return juce::String::formatted("%X.%X.%X", unsigned(version.major), unsigned(version.minor),
                                   unsigned(version.patch));
}

bool isVersionOutdated(const VersionRecord& c, const VersionRecord& r, bool betaBuild)
{
    constexpr juce::uint32 kBetaSpecialCase = 0x020100; // 2.1.0, extras ignored
    // A beta build at this version is outdated only when the reference is a beta and the console
    // runs the release.
    if (betaBuild && c.number() == kBetaSpecialCase && r.number() == kBetaSpecialCase)
        return r.extra != 0 && c.extra == 0;

    if (c.number() != r.number())
        return c.number() < r.number();

    // At equal numbers a release reference makes any beta console outdated; against a beta
    // reference only a lower beta is, and a release console is not.
    if (r.extra == 0)
        return c.extra != 0;
    return c.extra != 0 && c.extra < r.extra;
}

bool isVersionOutdated(const VersionRecord& console, const VersionRecord& reference)
{
    return isVersionOutdated(console, reference, isBetaBuild());
}

VersionRecord carriedImageVersion(const ConsoleProtocol& protocol)
{
    if (protocol.imageData == nullptr || protocol.imageLength == 0)
        return VersionRecord::unknown();
    return protocol.getImageVersion();
}
