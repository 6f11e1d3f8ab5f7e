#pragma once

#include "filesystem/CRiffFile.h"

// The WAVE form: "ds64", "fmt " and the data size. A writer finishes its file
// (open chunks closed, sizes and "ds64" patched) when it is closed or deleted.
class CWaveFile : public CRiffFile
{
public:
    // Reader: header, "ds64", data size and "fmt "; leaves the position at the first chunk.
    explicit CWaveFile(const juce::String& path);
    // Writer: creates nothing itself, so the file must already exist (empty).
    CWaveFile(const juce::String& path, std::uint32_t formType, std::uint32_t sampleRate,
              std::uint16_t channels, std::uint16_t bitsPerSample);
    ~CWaveFile() override;

    void Close() override;

    std::uint32_t GetSampleRate() const { return fmtU32(4); }
    std::uint16_t GetChannels() const { return fmtU16(2); }
    std::uint16_t GetBitsPerSample() const { return fmtU16(14); }
    std::uint16_t GetBlockAlign() const { return fmtU16(12); }
    std::uint32_t GetAvgBytesPerSec() const { return fmtU32(8); }
    const std::uint8_t* GetFmtBytes() const { return fmtBytes.empty() ? nullptr : fmtBytes.data(); }
    size_t GetFmtSize() const { return fmtBytes.size(); }

    std::uint16_t GetFormatTag() const { return formatTag; }
    std::int64_t GetRiffSize() const { return riffSize; }
    bool HasRiffSize() const { return hasRiffSize; }
    RiffResult GetOpenResult() const { return openResult; }

    static constexpr std::uint16_t kFormatPcm = 1;
    static constexpr std::uint16_t kFormatFloat = 3;
    static constexpr std::uint16_t kFormatExtensible = 0xFFFE;

private:
    std::uint16_t fmtU16(size_t offset) const;
    std::uint32_t fmtU32(size_t offset) const;

    bool hasRiffSize = false;
    std::int64_t riffSize = 0;
    std::uint16_t formatTag = 0;
    std::vector<std::uint8_t> fmtBytes;
    RiffResult openResult = RiffResults::success; // why a reader or writer is unusable
};
