#pragma once

#include <cstddef>
#include <cstdint>

// Report lengths taken from a HID report descriptor, counted the way Windows
// reports them: the longest report of each kind plus its identifier byte.
struct ReportLengths
{
    std::uint32_t output = 0;
    std::uint32_t input = 0;
};

ReportLengths parseReportLengths(const std::uint8_t* descriptor, std::size_t size);
