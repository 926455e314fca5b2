#pragma once

#include <malloc.h>

// Keeps freed memory in the process for the benchmarks: on a shared or sandboxed machine,
// returning it and faulting it back in costs more than the work measured and varies from run
// to run.
[[maybe_unused]] inline const bool kRetainMemory = [] {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    return true;
}();
