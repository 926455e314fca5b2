#pragma once

#include <cstddef>

// Where the reader's nodes and attributes live: a document is tens of thousands of small objects
// made and dropped together, so they come from 256 KiB blocks by size class instead of one heap
// allocation each. Freed objects are reused by the next ones of their size; once none is alive,
// the blocks go back to the heap except the first few, kept for the next document.
class TiXmlPool
{
public:
    static void* Allocate(size_t size);
    static void Release(void* object, size_t size);

    // Bytes of blocks the pool holds now, and of the objects alive in them (for tests and
    // benchmarks).
    static size_t GetHeldBytes();
    static size_t GetUsedBytes();

    static constexpr size_t kGrain = 16;
    static constexpr size_t kLargest = 256;          // larger objects go to the heap as usual
    static constexpr size_t kBlockSize = 256 * 1024;
    static constexpr size_t kKeptBlocks = 32;        // 8 MiB kept while no object is alive
};
