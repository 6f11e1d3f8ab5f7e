/*
 * Asks DirectWrite's text analyzer for line-break conditions and turns them into one flag per
 * character. The characters are encoded as UTF-16 and handed to an Analysis object that is both
 * the text source and the sink, collecting one breakpoint per UTF-16 unit. Each character's flag
 * is then read from the conditions on either side of the boundary after its last unit. The
 * analyzer is created once and reused; if it cannot be made, or the analysis fails, every flag
 * stays false.
 */
#include "tarvik_modules/fonts/LineBreaks.h"

#include <windows.h>
#include <dwrite.h>

#include <mutex>

namespace
{
// The text handed to DirectWrite in one piece, and its answers taken back.
// Both objects live on the stack for one call: reference counts are not needed.
class Analysis : public IDWriteTextAnalysisSource, public IDWriteTextAnalysisSink
{
public:
    // points gets one slot per UTF-16 unit, so every unit the sink reports has a place.
    Analysis(std::wstring textToAnalyse, std::wstring localeName)
        : text(std::move(textToAnalyse)), locale(std::move(localeName)), points(text.size())
    {
    }

    const std::vector<DWRITE_LINE_BREAKPOINT>& breakpoints() const { return points; }

    // Both interfaces resolve to this same object; an IUnknown request gets the source pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWriteTextAnalysisSource))
            *object = static_cast<IDWriteTextAnalysisSource*>(this);
        else if (id == __uuidof(IDWriteTextAnalysisSink))
            *object = static_cast<IDWriteTextAnalysisSink*>(this);
        else
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // Serves the rest of the text from position in one piece; past the end the pointer is null and
    // the length zero.
    HRESULT STDMETHODCALLTYPE GetTextAtPosition(UINT32 position, const WCHAR** at, UINT32* length) override
    {
        *at = position < text.size() ? text.data() + position : nullptr;
        *length = position < text.size() ? static_cast<UINT32>(text.size() - position) : 0;
        return S_OK;
    }
    // Serves everything before position as a prefix that starts at the text's beginning; at
    // position zero the pointer is null and the length zero.
    HRESULT STDMETHODCALLTYPE GetTextBeforePosition(UINT32 position, const WCHAR** at, UINT32* length) override
    {
        *at = position > 0 && position <= text.size() ? text.data() : nullptr;
        *length = position <= text.size() ? position : 0;
        return S_OK;
    }
    DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetParagraphReadingDirection() override
    {
        return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
    }
    // One locale covers the whole remainder of the text.
    HRESULT STDMETHODCALLTYPE GetLocaleName(UINT32 position, UINT32* length, const WCHAR** name) override
    {
        *length = static_cast<UINT32>(text.size()) - position;
        *name = locale.c_str();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetNumberSubstitution(UINT32 position, UINT32* length,
                                                    IDWriteNumberSubstitution** substitution) override
    {
        *length = static_cast<UINT32>(text.size()) - position;
        *substitution = nullptr;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetScriptAnalysis(UINT32, UINT32, const DWRITE_SCRIPT_ANALYSIS*) override { return S_OK; }
    // Copies reported breakpoints into their unit slots and drops any that would land beyond the
    // text's end.
    HRESULT STDMETHODCALLTYPE SetLineBreakpoints(UINT32 position, UINT32 length, const DWRITE_LINE_BREAKPOINT* given) override
    {
        for (UINT32 i = 0; i < length && position + i < points.size(); ++i)
            points[position + i] = given[i];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetBidiLevel(UINT32, UINT32, UINT8, UINT8) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetNumberSubstitution(UINT32, UINT32, IDWriteNumberSubstitution*) override { return S_OK; }

private:
    std::wstring text;
    std::wstring locale;
    std::vector<DWRITE_LINE_BREAKPOINT> points;
};

// If creating either the factory or the analyzer fails, the null result is cached too, so later
// calls return null without retrying.
IDWriteTextAnalyzer* analyzer()
{
    // Made once and kept for the process: DirectWrite's factory is shared and thread-safe.
    static IDWriteTextAnalyzer* made = [] {
        IDWriteFactory* factory = nullptr;
        IDWriteTextAnalyzer* result = nullptr;
        if (SUCCEEDED(::DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                            reinterpret_cast<IUnknown**>(&factory))))
        {
            factory->CreateTextAnalyzer(&result);
            factory->Release();
        }
        return result;
    }();
    return made;
}

// Maps the three tailored codes to full locale names, so "ko" gives "ko-KR"; null and any other
// code give "en-US".
std::wstring localeFor(const char* language)
{
    const juce::String code = language != nullptr ? language : "en";
    return code == "ja" ? L"ja-JP" : code == "zh" ? L"zh-CN" : code == "ko" ? L"ko-KR" : L"en-US";
}

// A boundary allows a break only when neither side forbids one and at least one side says
// CAN_BREAK. For example, CAN_BREAK after one character with USE_NEIGHBOR before the next gives
// true.
bool allowedBetween(DWRITE_BREAK_CONDITION after, DWRITE_BREAK_CONDITION before)
{
    if (after == DWRITE_BREAK_CONDITION_MAY_NOT_BREAK || before == DWRITE_BREAK_CONDITION_MAY_NOT_BREAK)
        return false;
    if (after == DWRITE_BREAK_CONDITION_MUST_BREAK || before == DWRITE_BREAK_CONDITION_MUST_BREAK)
        return false; // a forced break, which the caller sees as the newline it is
    return after == DWRITE_BREAK_CONDITION_CAN_BREAK || before == DWRITE_BREAK_CONDITION_CAN_BREAK;
}
} // namespace

namespace LineBreaks
{
std::vector<bool> opportunities(const std::vector<juce::juce_wchar>& text, const char* language)
{
    std::vector<bool> allowed(text.size(), false);
    auto* textAnalyzer = analyzer();
    if (text.empty() || textAnalyzer == nullptr)
        return allowed;

    // DirectWrite counts UTF-16 units: remember where each character's last one is.
    std::wstring units;
    std::vector<size_t> lastUnit(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = static_cast<std::uint32_t>(text[i]);
        // Code points above 0xFFFF become a surrogate pair. For example, U+1F600 gives 0xF600
        // after subtracting 0x10000; the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is
        // 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000)
        {
            units.push_back(static_cast<wchar_t>(0xd800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<wchar_t>(0xdc00 + ((c - 0x10000) & 0x3ff)));
        }
        else
        {
            units.push_back(static_cast<wchar_t>(c));
        }
        // Recording the last unit means a pair's boundary is read after its low surrogate, not
        // between its two halves.
        lastUnit[i] = units.size() - 1;
    }

    Analysis analysis(units, localeFor(language));
    if (FAILED(textAnalyzer->AnalyzeLineBreakpoints(&analysis, 0, static_cast<UINT32>(units.size()), &analysis)))
        return allowed;
    const auto& points = analysis.breakpoints();
    // The final character is never examined and stays false. For every other character,
    // lastUnit[i] + 1 is in range because a later character's units follow it.
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        const auto& here = points[lastUnit[i]];
        const auto& next = points[lastUnit[i] + 1];
        allowed[i] = allowedBetween(static_cast<DWRITE_BREAK_CONDITION>(here.breakConditionAfter),
                                    static_cast<DWRITE_BREAK_CONDITION>(next.breakConditionBefore));
    }
    return allowed;
}
} // namespace LineBreaks
