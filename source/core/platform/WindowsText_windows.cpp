/*
 * Converts between JUCE's UTF-8 strings and the wide strings the Windows calls take, and adds or
 * strips the long-path prefix. Each conversion first asks the system for the output size, then
 * converts into a buffer of exactly that size.
 */
#include "platform/WindowsText.h"

#include <windows.h>

namespace WindowsText
{
std::wstring toWide(const juce::String& text)
{
    // With -1 as the input length, the count includes the terminating null, so an empty string
    // gives 1 and a failed conversion gives 0; both return an empty string.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.toRawUTF8(), -1, nullptr, 0);
    if (length <= 1)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.toRawUTF8(), -1, wide.data(), length);
    // Drops the null the second call wrote, leaving length - 1 characters.
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

juce::String toUtf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    // With an explicit length, no terminating null is counted or written, so the whole buffer is
    // text.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
    return juce::String::fromUTF8(narrow.data(), length);
}

std::wstring longPath(const juce::String& path)
{
    // The prefix turns off the system's own clean-up of the path, so only a
    // whole, backslashed, absolute path is given it.
    const auto cleaned = path.replaceCharacter('/', '\\');
    // MAX_PATH is 260, so paths shorter than 248 characters are passed on without a prefix.
    if (cleaned.length() < MAX_PATH - 12 || cleaned.startsWith("\\\\?\\"))
        return toWide(cleaned);
    if (cleaned.startsWith("\\\\"))
        return toWide("\\\\?\\UNC\\" + cleaned.substring(2));
    if (cleaned.length() > 2 && cleaned[1] == ':' && cleaned[2] == '\\')
        return toWide("\\\\?\\" + cleaned);
    return toWide(cleaned);
}

juce::String withoutLongPathPrefix(const juce::String& path)
{
    // The UNC form is tested first because it also begins with the shorter prefix; "\\?\UNC\srv\x"
    // gives back "\\srv\x".
    if (path.startsWith("\\\\?\\UNC\\"))
        return "\\\\" + path.substring(8);
    if (path.startsWith("\\\\?\\"))
        return path.substring(4);
    return path;
}
} // namespace WindowsText
