#include "TiXmlPool.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <vector>

namespace {

constexpr size_t kClasses = TiXmlPool::kLargest / TiXmlPool::kGrain;

struct FreeObject {
    FreeObject* next;
};

// One pool for the process: documents may be read on worker threads too, and an object may be
// freed on another thread than the one that made it.
struct Pool {
    std::mutex mutex;
    std::vector<char*> blocks;
    size_t current = 0;        // the block objects are cut from
    size_t used = 0;           // bytes cut from it
    size_t alive = 0;
    size_t aliveBytes = 0;
    FreeObject* free[kClasses] = {};
};

Pool& Instance()
{
    // Never destroyed: documents held by static objects may be freed during exit.
    static Pool* pool = new Pool();
    return *pool;
}

size_t BlockSize(size_t index)
{
    return index < TiXmlPool::kKeptBlocks ? TiXmlPool::kBlockSize : TiXmlPool::kLargeBlockSize;
}

// Memory on a huge-page boundary (a page more is mapped and the ends cut off), asked to be backed
// by huge pages where the system allows them, and made at once. Where either advice is not known
// the memory is the same, made a page at a time.
char* MapAligned(size_t bytes)
{
    const size_t page = TiXmlPool::kLargeBlockSize;
    void* mapped = ::mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char* raw = static_cast<char*>(mapped);
    const size_t head = (page - reinterpret_cast<uintptr_t>(raw) % page) % page;
    if (head != 0)
        ::munmap(raw, head);
    char* aligned = raw + head;
    ::munmap(aligned + bytes, page - head);
    ::madvise(aligned, bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    ::madvise(aligned, bytes, MADV_POPULATE_WRITE);
#endif
    return aligned;
}

// Blocks are mapped with their pages made at once: one call instead of a fault per page, which
// is most of what a first parse costs.
char* NewBlock(size_t index)
{
    char* block;
    if (BlockSize(index) == TiXmlPool::kLargeBlockSize) {
        block = MapAligned(TiXmlPool::kLargeBlockSize);
    } else {
        void* mapped = ::mmap(nullptr, TiXmlPool::kBlockSize, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        block = static_cast<char*>(mapped);
    }
    // Under AddressSanitizer what is not handed out is poisoned, so a freed node still trips it.
    ASAN_POISON_MEMORY_REGION(block, BlockSize(index));
    return block;
}

void DropBlock(char* block, size_t index)
{
    ASAN_UNPOISON_MEMORY_REGION(block, BlockSize(index));
    ::munmap(block, BlockSize(index));
}

size_t ClassOf(size_t size)
{
    return (size + TiXmlPool::kGrain - 1) / TiXmlPool::kGrain - 1;
}

} // namespace

void* TiXmlPool::Allocate(size_t size)
{
    if (size == 0 || size > kLargest)
        return ::operator new(size);
    const size_t sizeClass = ClassOf(size);
    const size_t rounded = (sizeClass + 1) * kGrain;
    Pool& pool = Instance();
    std::lock_guard<std::mutex> lock(pool.mutex);
    ++pool.alive;
    pool.aliveBytes += rounded;
    if (FreeObject* reused = pool.free[sizeClass]) {
        pool.free[sizeClass] = reused->next;
        ASAN_UNPOISON_MEMORY_REGION(reused, size);
        return reused;
    }
    if (pool.blocks.empty() || pool.used + rounded > BlockSize(pool.current)) {
        if (!pool.blocks.empty())
            ++pool.current;
        if (pool.current == pool.blocks.size())
            pool.blocks.push_back(NewBlock(pool.current));
        pool.used = 0;
    }
    char* object = pool.blocks[pool.current] + pool.used;
    pool.used += rounded;
    ASAN_UNPOISON_MEMORY_REGION(object, size);
    return object;
}

void TiXmlPool::Release(void* object, size_t size)
{
    if (object == nullptr)
        return;
    if (size == 0 || size > kLargest) {
        ::operator delete(object);
        return;
    }
    Pool& pool = Instance();
    std::lock_guard<std::mutex> lock(pool.mutex);
    const size_t sizeClass = ClassOf(size);
    FreeObject* freed = static_cast<FreeObject*>(object);
    ASAN_POISON_MEMORY_REGION(object, (sizeClass + 1) * kGrain);
    ASAN_UNPOISON_MEMORY_REGION(freed, sizeof(FreeObject)); // the link; the rest stays poisoned
    freed->next = pool.free[sizeClass];
    pool.free[sizeClass] = freed;
    pool.aliveBytes -= (sizeClass + 1) * kGrain;
    if (--pool.alive > 0)
        return;
    // Nothing alive: every block is free again. Keep the first few for the next document.
    for (FreeObject*& list : pool.free)
        list = nullptr;
    while (pool.blocks.size() > kKeptBlocks) {
        DropBlock(pool.blocks.back(), pool.blocks.size() - 1);
        pool.blocks.pop_back();
    }
    for (char* block : pool.blocks)
        ASAN_POISON_MEMORY_REGION(block, kBlockSize);
    pool.current = 0;
    pool.used = 0;
}

void* TiXmlPool::MapLarge(size_t bytes)
{
    return MapAligned(bytes);
}

void TiXmlPool::UnmapLarge(void* memory, size_t bytes)
{
    ::munmap(memory, bytes);
}

size_t TiXmlPool::GetHeldBytes()
{
    Pool& pool = Instance();
    std::lock_guard<std::mutex> lock(pool.mutex);
    size_t held = 0;
    for (size_t index = 0; index < pool.blocks.size(); ++index)
        held += BlockSize(index);
    return held;
}

size_t TiXmlPool::GetUsedBytes()
{
    Pool& pool = Instance();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.aliveBytes;
}
