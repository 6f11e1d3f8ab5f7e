#pragma once

// Gives the pages of freed heap memory back to the system. glibc keeps what a
// long job freed (decoded sounds, show archives, an export's buffers, the
// arenas of its threads) mapped for later use; in an application left open
// all day that adds up to megabytes that look like a leak. A no-op where the
// C library has no such call.
void releaseFreedMemory();
