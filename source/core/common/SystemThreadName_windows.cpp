#include "common/SystemThreadName.h"

#include <windows.h>

void showThreadNameToSystem(const juce::String& name)
{
    // Windows 10 1607 and later; looked up, so older systems still start.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto setDescription = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (setDescription != nullptr)
        setDescription(::GetCurrentThread(), name.toWideCharPointer());
}
