// What the host sent: the write observer, the recorded requests and the cable trace.

#include "VirtualConsole.h"

// The observer is swapped under the lock, so it never changes while a handler holds the lock.
void VirtualConsole::setWriteObserver(WriteObserver observer)
{
    std::lock_guard<std::mutex> guard(lock);
    writeObserver = std::move(observer);
}

void VirtualConsole::recordRequests(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    recording = on;
    // Turning recording off drops the recorded requests and frees their memory through the swap;
    // turning it on keeps any requests already held.
    if (! on)
        std::vector<Request>().swap(requests);
}

// This takes no lock itself, so it must be called with the lock already held.
void VirtualConsole::recordLocked(const Request& request)
{
    if (recording)
        requests.push_back(request);
}

std::vector<VirtualConsole::Request> VirtualConsole::getRequests() const
{
    std::lock_guard<std::mutex> guard(lock);
    return requests;
}

// Resets the host write count too, but not the bad magic count.
void VirtualConsole::clearRequests()
{
    std::lock_guard<std::mutex> guard(lock);
    requests.clear();
    hostWrites = 0;
}

int VirtualConsole::getHostWriteCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return hostWrites;
}

int VirtualConsole::getBadMagicCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return badMagic;
}

//==============================================================================
bool VirtualConsole::startTrace(const juce::File& file)
{
    // The file is deleted first because a FileOutputStream appends to an existing file.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (! stream->openedOk())
        return false;
    std::lock_guard<std::mutex> guard(lock);
    trace = std::move(stream);
    traceStart = std::chrono::steady_clock::now();
    return true;
}

void VirtualConsole::stopTrace()
{
    std::lock_guard<std::mutex> guard(lock);
    if (trace != nullptr)
        trace->flush();
    trace.reset();
}

// Writes one line per report: microseconds since startTrace, the direction, the report ID in hex,
// the payload length, then the payload in hex without trailing zeros. For example, the report 04
// 10 00 00 sent by the console gives "… C>H 04 3 10".
void VirtualConsole::traceLocked(bool fromHost, const std::uint8_t* report, std::size_t length)
{
    if (trace == nullptr || length == 0)
        return;

    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - traceStart).count();
    auto used = length;
    // Trimming stops at one byte, so the report ID is always kept.
    while (used > 1 && report[used - 1] == 0)
        --used;

    juce::String line;
    line.preallocateBytes(32 + 2 * used);
    line << juce::String(juce::int64(micros)).paddedLeft('0', 10) << (fromHost ? " H>C " : " C>H ")
         << juce::String::toHexString(int(report[0])).paddedLeft('0', 2) << ' ' << juce::String(juce::int64(length - 1)) << ' ';
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * used);
    for (std::size_t i = 1; i < used; ++i)
    {
        hex += digits[report[i] >> 4];
        hex += digits[report[i] & 0x0F];
    }
    line << hex.c_str() << '\n';
    trace->writeText(line, false, false, nullptr);
}

// Returns an empty string when the traces match; otherwise it returns a message naming the first
// differing report (clipped to 160 characters) or the two report counts.
juce::String VirtualConsole::compareTraces(const juce::File& recorded, const juce::File& reference)
{
    juce::StringArray a, b;
    if (! recorded.existsAsFile())
        return "no recorded trace at " + recorded.getFullPathName();
    if (! reference.existsAsFile())
        return "no reference trace at " + reference.getFullPathName();
    recorded.readLines(a);
    reference.readLines(b);
    a.removeEmptyStrings(false);
    b.removeEmptyStrings(false);

    // The time is the first field; everything after it must agree byte for byte.
    auto withoutTime = [](const juce::String& line) { return line.fromFirstOccurrenceOf(" ", false, false); };
    const int common = juce::jmin(a.size(), b.size());
    for (int i = 0; i < common; ++i)
        if (withoutTime(a[i]) != withoutTime(b[i]))
            return "report " + juce::String(i + 1) + " differs:\n  recorded  " + withoutTime(a[i]).substring(0, 160)
                   + "\n  reference " + withoutTime(b[i]).substring(0, 160);
    if (a.size() != b.size())
        return "the recorded trace has " + juce::String(a.size()) + " reports, the reference " + juce::String(b.size());
    return {};
}
