#pragma once

// Lowers the calling thread's CPU and I/O priority below the window's, so
// that a copy using every core leaves the user interface responsive. Both
// apply to this thread alone (by its thread id), never to the process.
//
// CPU: the nice value becomes the main thread's plus 10 (at most 19), the
// same however often it is applied and whichever thread started this one. I/O: the lowest
// level of the best-effort class rather than the idle class, which would
// stall a copy for as long as any other program keeps the disk busy.
namespace LowPriority {
void applyToThisThread();
} // namespace LowPriority
