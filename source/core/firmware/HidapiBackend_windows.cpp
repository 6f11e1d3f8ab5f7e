#include "firmware/HidapiBackend.h"

#include "platform/WindowsText.h"

#include <windows.h>
// mingw-w64's HID headers declare C functions without saying so.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

std::vector<std::uint8_t> HidapiBackend::readReportDescriptor(const std::string&)
{
    return {}; // Windows does not hand the descriptor out; it tells the lengths instead
}

ReportLengths HidapiBackend::readReportLengths(const std::string& path)
{
    // No access rights are needed to ask a HID interface for its capabilities.
    const auto handle = ::CreateFileW(WindowsText::toWide(juce::String::fromUTF8(path.c_str())).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    ReportLengths lengths;
    PHIDP_PREPARSED_DATA prepared = nullptr;
    if (::HidD_GetPreparsedData(handle, &prepared))
    {
        HIDP_CAPS caps {};
        if (::HidP_GetCaps(prepared, &caps) == HIDP_STATUS_SUCCESS)
            lengths = { caps.OutputReportByteLength, caps.InputReportByteLength };
        ::HidD_FreePreparsedData(prepared);
    }
    ::CloseHandle(handle);
    return lengths;
}

// No hot-plug notice on Windows yet: the presence monitor's safety scan finds the console.
std::unique_ptr<HidChangeMonitor> HidapiBackend::createChangeMonitor() { return nullptr; }
