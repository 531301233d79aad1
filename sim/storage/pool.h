#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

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
    // Every slot starts at a multiple of this, enough for pointers and doubles.
    static constexpr std::size_t SLOT_ALIGNMENT = 8;
    // Objects are numbered from 0 in their pool; ~0 stays free to mean "none".
    static constexpr std::size_t MAX_OBJECTS = 0xFFFFFFFEu;

    explicit objectPool(std::size_t objectSize);
    objectPool(const objectPool&) = delete;
    objectPool& operator=(const objectPool&) = delete;

    void* allocate(std::size_t size); // throws std::bad_alloc when full
    void release(void* object);
    std::size_t live() const { return liveCount; }
    std::size_t bytesInUse() const { return used; }
    char* start() const { return base; }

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
class ship;
class spring;
class triangle;

// The pools of the three kinds of object a ship has by the hundred thousand,
// and of ships, so that the world's arrays name each object in four bytes.
objectPool& pointPool();
objectPool& springPool();
objectPool& trianglePool();
objectPool& shipPool();

template <class T> struct isPooled
{
    static constexpr bool value = false;
};
template <> struct isPooled<point>
{
    static constexpr bool value = true;
};
template <> struct isPooled<spring>
{
    static constexpr bool value = true;
};
template <> struct isPooled<triangle>
{
    static constexpr bool value = true;
};
template <> struct isPooled<ship>
{
    static constexpr bool value = true;
};

template <class T> objectPool& poolOf();
template <> inline objectPool& poolOf<point>() { return pointPool(); }
template <> inline objectPool& poolOf<spring>() { return springPool(); }
template <> inline objectPool& poolOf<triangle>() { return trianglePool(); }
template <> inline objectPool& poolOf<ship>() { return shipPool(); }

// A pooled object's number: its slot in its pool. The slots lie one after
// another, so the number is as good as the address (and orders the same)
// in half the room. Used only where T is complete.
template <class T> struct poolIndex
{
    static constexpr std::size_t stride = (sizeof(T) + objectPool::SLOT_ALIGNMENT - 1) /
                                          objectPool::SLOT_ALIGNMENT * objectPool::SLOT_ALIGNMENT;
    static char* base()
    {
        static char* const start = poolOf<T>().start();
        return start;
    }
    static std::uint32_t of(const T* object)
    {
        return static_cast<std::uint32_t>(
            static_cast<std::size_t>(reinterpret_cast<const char*>(object) - base()) / stride);
    }
    static T* at(std::uint32_t index) { return reinterpret_cast<T*>(base() + std::size_t(index) * stride); }
};

// A pointer to a pooled object held as its pool number (one higher, so that
// 0 is null), in half the room of a pointer. It converts to and from T*, so
// it reads and writes as the pointer it stands for.
template <class T> class poolPtr
{
public:
    poolPtr() = default;
    poolPtr(T* object) : number(object ? poolIndex<T>::of(object) + 1 : 0) {}
    poolPtr& operator=(T* object)
    {
        number = object ? poolIndex<T>::of(object) + 1 : 0;
        return *this;
    }
    operator T*() const { return number ? poolIndex<T>::at(number - 1) : nullptr; }
    T* operator->() const { return poolIndex<T>::at(number - 1); }
    T& operator*() const { return *poolIndex<T>::at(number - 1); }

private:
    std::uint32_t number = 0;
};

// What every forward iterator over objects here shares: it hands out T*, and
// Cursor supplies operator*, advance() and a position() to compare.
template <class Cursor, class T> class objectIterator
{
public:
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using reference = T*;
    using pointer = void;
    using iterator_category = std::forward_iterator_tag;

    Cursor& operator++()
    {
        self().advance();
        return self();
    }
    Cursor operator++(int)
    {
        Cursor before = self();
        self().advance();
        return before;
    }
    // A friend of both sides alike, so that no comparison is ambiguous; !=
    // follows from it.
    friend bool operator==(const Cursor& a, const Cursor& b) { return a.position() == b.position(); }

private:
    Cursor& self() { return static_cast<Cursor&>(*this); }
    const Cursor& self() const { return static_cast<const Cursor&>(*this); }
};

// An iterator over an array of stored references (pool numbers or pointers)
// that hands out the objects they stand for; Decode::load turns one into T*.
template <class T, class Stored, class Decode>
class storedIterator : public objectIterator<storedIterator<T, Stored, Decode>, T>
{
public:
    storedIterator() = default;
    explicit storedIterator(const Stored* at) : at(at) {}
    T* operator*() const { return Decode::load(*at); }
    void advance() { ++at; }
    const Stored* position() const { return at; }

private:
    const Stored* at = nullptr;
};

// Pool numbers as stored by the sets of pooled objects.
template <class T> struct byPoolNumber
{
    static T* load(std::uint32_t number) { return poolIndex<T>::at(number); }
};
