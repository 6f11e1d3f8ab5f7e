/*
 * Counts live ExportScope objects in one process-wide atomic, so isExportRunning is true while any
 * scope exists.
 */
#include "podcasts/CardUse.h"

#include <atomic>

namespace CardUse
{
namespace
{
std::atomic<int> exportsRunning { 0 };
} // namespace

ExportScope::ExportScope()
{
    ++exportsRunning;
}

ExportScope::~ExportScope()
{
    --exportsRunning;
}

bool isExportRunning()
{
    return exportsRunning.load() > 0;
}
} // namespace CardUse
