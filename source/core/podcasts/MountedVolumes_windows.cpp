/*
 * Gives the Windows halves of discovery: drive letters narrowed to removable drives and FAT-family
 * fixed volumes, each probed with a timeout, the volume flag query, and a watcher thread that owns
 * a hidden window and runs its message loop. Volume arrivals and removals reach the watcher
 * through the window's user data, and stopping posts WM_CLOSE, which ends the loop by way of
 * WM_DESTROY and the quit message.
 */
#include "podcasts/MountedVolumes.h"

#include "common/SystemThreadName.h"
#include "platform/WindowsText.h"

#include <windows.h>
#include <dbt.h>

namespace
{
constexpr int kProbeTimeoutMs = 2000;

juce::String fileSystemOf(const std::wstring& root)
{
    wchar_t name[MAX_PATH + 1] = {};
    // An empty name on failure makes a fixed drive fail the FAT test below and be skipped.
    if (! ::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH))
        return {};
    return WindowsText::toUtf8(name);
}

// The drive letters a user would call removable: removable drives (card
// readers, the console's card over USB) and any volume formatted as cards
// are. The system's own fixed NTFS drives are left out.
class WindowsMountedVolumes : public MountedVolumeSource
{
public:
    std::vector<MountedVolume> getVolumes() override
    {
        std::vector<MountedVolume> volumes;
        // A card reader with no card must not raise the system's "insert a disk" box.
        const auto previousMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        const DWORD drives = ::GetLogicalDrives();
        // Bit n of the mask is drive letter A plus n: a mask of 0x14 means C: and E:.
        for (int letter = 0; letter < 26; ++letter)
        {
            if ((drives & (1u << letter)) == 0)
                continue;
            const std::wstring root { static_cast<wchar_t>(L'A' + letter), L':', L'\\' };
            const auto type = ::GetDriveTypeW(root.c_str());
            // Optical, network and RAM drives are left out here.
            if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED)
                continue;
            if (type == DRIVE_FIXED)
            {
                const auto fileSystem = fileSystemOf(root).toLowerCase();
                // Compared lower-cased, so FAT32 or exFAT match whatever case the volume reports.
                if (fileSystem != "fat" && fileSystem != "fat32" && fileSystem != "exfat")
                    continue;
            }
            const juce::File folder(WindowsText::toUtf8(root));
            const auto probe = probeVolume(folder, kProbeTimeoutMs);
            // The name is the letter and colon, such as E:; read-only comes from the probe alone.
            MountedVolume volume { WindowsText::toUtf8(root.substr(0, 2)), folder, probe == VolumeProbe::readOnly };
            volume.notResponding = probe == VolumeProbe::notResponding;
            volumes.push_back(volume);
        }
        ::SetErrorMode(previousMode);
        return volumes;
    }
};

constexpr const wchar_t* kWatcherClass = L"MoravoxVolumeWatcher";

LRESULT CALLBACK watcherProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only arrivals and completed removals of volumes trigger an update; other device changes are
    // still answered TRUE.
    if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE))
    {
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
        if (header != nullptr && header->dbch_devicetype == DBT_DEVTYP_VOLUME)
            if (auto* changed = reinterpret_cast<juce::AsyncUpdater*>(::GetWindowLongPtrW(window, GWLP_USERDATA)))
                changed->triggerAsyncUpdate();
        return TRUE;
    }
    if (message == WM_CLOSE)
    {
        ::DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY)
    {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

bool isReadOnlyFileSystem(const juce::File& path)
{
    wchar_t root[MAX_PATH + 1] = {};
    DWORD flags = 0;
    // The path is first resolved to the root of the volume holding it; either call failing counts
    // as writable.
    if (! ::GetVolumePathNameW(WindowsText::longPath(path.getFullPathName()).c_str(), root, MAX_PATH)
        || ! ::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return false;
    return (flags & FILE_READ_ONLY_VOLUME) != 0;
}

std::shared_ptr<MountedVolumeSource> makeSystemVolumeSource()
{
    return std::make_shared<WindowsMountedVolumes>();
}

// The thread's window is its wake-up, made and gone with the thread.
void MountedVolumeWatcher::openWakeUp() {}
void MountedVolumeWatcher::closeWakeUp() {}

void MountedVolumeWatcher::exitSignalSent()
{
    // A window not made yet sees the exit flag once it is.
    if (auto* hidden = window.load())
        ::PostMessageW(static_cast<HWND>(hidden), WM_CLOSE, 0, 0);
}

void MountedVolumeWatcher::run()
{
    showThreadNameToSystem(getThreadName());
    // A hidden top-level window: volume arrivals are broadcast to those only.
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = watcherProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWatcherClass;
    ::RegisterClassW(&windowClass);
    // A popup of zero size without WS_VISIBLE, so it is never shown.
    const auto hidden = ::CreateWindowExW(0, kWatcherClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                         windowClass.hInstance, nullptr);
    if (hidden == nullptr)
        return;
    ::SetWindowLongPtrW(hidden, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<juce::AsyncUpdater*>(this)));
    // Stored before the exit check below: a stop signalled earlier is caught by the check, and one
    // signalled later finds the window and posts WM_CLOSE.
    window.store(hidden);
    if (threadShouldExit())
        ::DestroyWindow(hidden);
    MSG message {};
    // GetMessageW gives 0 on the quit message and -1 on error, and either ends the loop.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // Cleared so an exitSignalSent after the loop has nothing to post to.
    window.store(nullptr);
}
