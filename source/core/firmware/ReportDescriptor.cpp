/*
 * Walks a HID report descriptor item by item and totals, per report identifier, the bits declared
 * by Input and Output main items. Report Size, Report Count and Report ID are tracked as global
 * state, saved and restored by Push and Pop. The largest total of each kind, in whole bytes plus
 * one identifier byte, becomes the result.
 */
#include "firmware/ReportDescriptor.h"

#include <map>
#include <vector>

namespace
{
struct GlobalState
{
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

enum ItemType
{
    mainItem = 0,
    globalItem = 1
};

constexpr std::uint8_t kTagInput = 0x8;
constexpr std::uint8_t kTagOutput = 0x9;
constexpr std::uint8_t kTagReportSize = 0x7;
constexpr std::uint8_t kTagReportId = 0x8;
constexpr std::uint8_t kTagReportCount = 0x9;
constexpr std::uint8_t kTagPush = 0xA;
constexpr std::uint8_t kTagPop = 0xB;
constexpr std::uint8_t kLongItemPrefix = 0xFE;

// Example: 63 fields of 8 bits give 504 bits, (504 + 7) / 8 = 63 bytes, plus one makes 64; a kind
// with no bits at all gives 0.
std::uint32_t longestReportBytes(const std::map<std::uint32_t, std::uint64_t>& bitsPerReport)
{
    std::uint64_t longest = 0;
    for (const auto& entry : bitsPerReport)
        longest = std::max(longest, entry.second);
    if (longest == 0)
        return 0;
    // The identifier byte is counted even for a descriptor without identifiers.
    return std::uint32_t((longest + 7) / 8 + 1);
}
} // namespace

ReportLengths parseReportLengths(const std::uint8_t* descriptor, std::size_t size)
{
    GlobalState state;
    std::vector<GlobalState> stack;
    std::map<std::uint32_t, std::uint64_t> inputBits, outputBits;

    std::size_t i = 0;
    while (i < size)
    {
        const std::uint8_t prefix = descriptor[i];
        if (prefix == kLongItemPrefix)
        {
            if (i + 1 >= size)
                break;
            // A long item is its prefix, a data-size byte and a tag byte, then that many data
            // bytes; nothing in it is counted here, so it is skipped whole.
            i += 3 + std::size_t(descriptor[i + 1]);
            continue;
        }

        // The low two bits give the data size, code 3 meaning 4 bytes; an item running past the
        // end stops the walk and keeps the totals so far.
        const std::size_t dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (i + 1 + dataSize > size)
            break;

        std::uint32_t value = 0;
        for (std::size_t b = 0; b < dataSize; ++b)
            value |= std::uint32_t(descriptor[i + 1 + b]) << (8 * b);

        // Bits 2-3 are the type and the top nibble the tag, so 0x95 is global Report Count and
        // 0x81 main Input; tags 8 and 9 differ by type.
        const int type = (prefix >> 2) & 3;
        const std::uint8_t tag = std::uint8_t(prefix >> 4);

        if (type == globalItem)
        {
            switch (tag)
            {
                case kTagReportSize: state.reportSize = value; break;
                case kTagReportCount: state.reportCount = value; break;
                case kTagReportId: state.reportId = value; break;
                case kTagPush: stack.push_back(state); break;
                case kTagPop:
                    if (! stack.empty())
                    {
                        state = stack.back();
                        stack.pop_back();
                    }
                    break;
                default: break;
            }
        }
        else if (type == mainItem && (tag == kTagInput || tag == kTagOutput))
        {
            auto& bits = tag == kTagInput ? inputBits : outputBits;
            // Fields of one report add up across items; without Report ID items everything falls
            // under identifier 0.
            bits[state.reportId] += std::uint64_t(state.reportSize) * state.reportCount;
        }

        i += 1 + dataSize;
    }

    return { longestReportBytes(outputBits), longestReportBytes(inputBits) };
}
