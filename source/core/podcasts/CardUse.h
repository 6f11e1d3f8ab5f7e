#pragma once

// Who is reading the card. The card is slow and an export must never wait:
// an export holds an ExportScope while it runs, and background readers (the
// waveform overview) stop as soon as they see one and wait for it to end.
namespace CardUse
{
class ExportScope
{
public:
    ExportScope();
    ~ExportScope();
    ExportScope(const ExportScope&) = delete;
    ExportScope& operator=(const ExportScope&) = delete;
};

// True while any export of this process runs.
bool isExportRunning();
} // namespace CardUse
