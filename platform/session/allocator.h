// How the C library hands out memory to this program.
#pragma once

namespace zelvanta::session
{

// First thing at start; the benchmarks that measure the windows call it too, to measure them as
// they run. A window of thousands of rows frees tens of thousands of small blocks as it closes.
// glibc keeps such blocks apart in its "fast bins" and, whenever a freed block joins 64 KB of free
// memory, merges every block kept there; closing 10,000 rows so cost more per row than closing
// 1,000 (bench_windows, OK). Without fast bins a small block is merged as it is freed.
void setUpAllocator();

} // namespace zelvanta::session
