#include "sim/storage/pool.h"

#include "sim/world.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define FLOTSIM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FLOTSIM_ASAN 1
#endif
#endif

#ifdef FLOTSIM_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace
{
// Address space is reserved, not memory: pages are committed as objects are
// handed out. 64 GiB holds far more than the largest ship a picture may make;
// smaller reservations are tried where the system refuses that much.
constexpr std::size_t LARGEST_RESERVATION = std::size_t(64) << 30;
constexpr std::size_t SMALLEST_RESERVATION = std::size_t(64) << 20;
constexpr std::size_t COMMIT_STEP = std::size_t(16) << 20;
} // namespace

objectPool::objectPool(std::size_t objectSize)
    : objectSize((objectSize + SLOT_ALIGNMENT - 1) / SLOT_ALIGNMENT * SLOT_ALIGNMENT)
{
    // No more address space than MAX_OBJECTS objects can use.
    const std::size_t mostUseful = this->objectSize * MAX_OBJECTS;
    for (std::size_t size = std::min(LARGEST_RESERVATION, mostUseful); size >= SMALLEST_RESERVATION;
         size /= 2)
    {
        void* range = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range != MAP_FAILED)
        {
            base = static_cast<char*>(range);
            reserved = size;
            break;
        }
    }
}

void objectPool::commitUpTo(std::size_t bytes)
{
    if (bytes <= committed)
        return;
    std::size_t target = (bytes + COMMIT_STEP - 1) / COMMIT_STEP * COMMIT_STEP;
    if (target > reserved || mprotect(base + committed, target - committed, PROT_READ | PROT_WRITE) != 0)
        throw std::bad_alloc();
    POISON(base + committed, target - committed);
    committed = target;
}

void* objectPool::allocate(std::size_t size)
{
    if (size > objectSize || base == nullptr)
        throw std::bad_alloc();
    commitUpTo(used + objectSize);
    char* slot = base + used;
    used += objectSize;
    ++liveCount;
    UNPOISON(slot, objectSize);
    return slot;
}

void objectPool::release(void* object)
{
    if (object == nullptr)
        return;
    POISON(object, objectSize);
    if (--liveCount == 0)
    {
        // Nothing of this type lives any more: start again at the front and
        // give the pages back, keeping them mapped for the next world.
        madvise(base, committed, MADV_DONTNEED);
        used = 0;
    }
}

// The pools live as long as the process and are never destroyed, so objects
// freed during static destruction still find theirs.
objectPool& pointPool()
{
    static objectPool* pool = new objectPool(sizeof(point));
    return *pool;
}

objectPool& springPool()
{
    static objectPool* pool = new objectPool(sizeof(spring));
    return *pool;
}

objectPool& trianglePool()
{
    static objectPool* pool = new objectPool(sizeof(triangle));
    return *pool;
}

objectPool& shipPool()
{
    static objectPool* pool = new objectPool(sizeof(ship));
    return *pool;
}
