#pragma once
#include <cstddef>

// Storage for the objects of one type, handed out one after another from a
// single reserved address range. Address order is therefore creation order,
// which makes the ordered containers of a world follow creation order and a
// run repeat bit for bit. Freed slots are not reused while other objects of
// the type live (that would break the order); when the last one goes, the
// pool starts again from the front and returns its memory to the system, so
// a world made after another was destroyed is laid out exactly like it.
class objectPool
{
public:
    explicit objectPool(std::size_t objectSize);
    objectPool(const objectPool&) = delete;
    objectPool& operator=(const objectPool&) = delete;

    void* allocate(std::size_t size); // throws std::bad_alloc when full
    void release(void* object);
    std::size_t live() const { return liveCount; }
    std::size_t bytesInUse() const { return used; }

private:
    void commitUpTo(std::size_t bytes);

    std::size_t objectSize;
    char* base = nullptr;
    std::size_t reserved = 0;  // address space held, bytes
    std::size_t committed = 0; // of which readable and writable
    std::size_t used = 0;      // handed out since the last restart
    std::size_t liveCount = 0;
};

class point;
class spring;
class triangle;

// The pools of the three kinds of object a ship has by the hundred thousand.
objectPool& pointPool();
objectPool& springPool();
objectPool& trianglePool();
