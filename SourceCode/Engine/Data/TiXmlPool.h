#pragma once

#include <cstddef>

// Where the reader's nodes and attributes live: a document is tens of thousands of small objects
// made and dropped together, so they come from 256 KiB blocks by size class instead of one heap
// allocation each; a large document's blocks past the first few are of huge-page size. Freed
// objects are reused by the next ones of their size; once none is alive, the blocks go back to
// the system except the first few, kept for the next document.
class TiXmlPool
{
public:
    static void* Allocate(size_t size);
    static void Release(void* object, size_t size);

    // Memory of `bytes` (a multiple of kLargeBlockSize) on huge pages where the system allows
    // them, for the reader's own large tables; given back with UnmapLarge.
    static void* MapLarge(size_t bytes);
    static void UnmapLarge(void* memory, size_t bytes);

    // Bytes of blocks the pool holds now, and of the objects alive in them (for tests and
    // benchmarks).
    static size_t GetHeldBytes();
    static size_t GetUsedBytes();

    static constexpr size_t kGrain = 16;
    static constexpr size_t kLargest = 256;          // larger objects go to the heap as usual
    static constexpr size_t kBlockSize = 256 * 1024;
    static constexpr size_t kKeptBlocks = 32;        // 8 MiB kept while no object is alive
    // Blocks past the kept ones, on huge pages where the system allows them: a large document is
    // read each time into fresh memory, and making that a page at a time cost more than the
    // reading.
    static constexpr size_t kLargeBlockSize = 2 * 1024 * 1024;
};
