#pragma once
// Ordered sets of pooled objects (points, springs, triangles), kept as the
// objects' numbers in their pools (sim/pool.h) instead of as pointers. A
// number orders exactly as the address does, which is creation order, and
// takes half the room; a big ship holds millions of these entries, so their
// size is most of what a point costs in memory.
//
// Both sets hand out plain pointers: iterating one yields T*.

#include "sim/pool.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// What both sets offer in terms of their own find, insert and erase.
template <class Set, class T> class pooledSetLookups
{
public:
    std::size_t count(T* object) const { return contains(object) ? 1 : 0; }
    bool contains(T* object) const { return self().find(object) != self().end(); }
    std::size_t erase(T* object)
    {
        auto it = self().find(object);
        if (it == self().end())
            return 0;
        self().erase(it);
        return 1;
    }
    template <class It> void insert(It first, It last)
    {
        for (; first != last; ++first)
            self().insert(*first);
    }

private:
    Set& self() { return static_cast<Set&>(*this); }
    const Set& self() const { return static_cast<const Set&>(*this); }
};

// A small sorted set that keeps up to N entries inside itself and moves to
// the heap only beyond that: the sets every point holds (its triangles, its
// springs, its water links) have a handful of entries each, and a heap block
// per set would cost a header and slack on top of the entries.
template <class T, unsigned N> class smallPoolSet : public pooledSetLookups<smallPoolSet<T, N>, T>
{
    using lookups = pooledSetLookups<smallPoolSet<T, N>, T>;

public:
    using iterator = storedIterator<T, std::uint32_t, byPoolNumber<T>>;
    using lookups::erase;
    using lookups::insert;
    using const_iterator = iterator;
    using value_type = T*;
    using key_type = T*;

    smallPoolSet() = default;
    smallPoolSet(const smallPoolSet& o) { assignFrom(o); }
    smallPoolSet(smallPoolSet&& o) noexcept { takeFrom(o); }
    smallPoolSet& operator=(const smallPoolSet& o)
    {
        if (this != &o)
        {
            smallPoolSet copy(o);
            release();
            takeFrom(copy);
        }
        return *this;
    }
    smallPoolSet& operator=(smallPoolSet&& o) noexcept
    {
        if (this != &o)
        {
            release();
            takeFrom(o);
        }
        return *this;
    }
    ~smallPoolSet() { release(); }

    std::size_t size() const { return entries(); }
    bool empty() const { return entries() == 0; }
    iterator begin() const { return iterator(data()); }
    iterator end() const { return iterator(data() + entries()); }

    std::pair<iterator, bool> insert(T* object)
    {
        const std::uint32_t key = poolIndex<T>::of(object);
        const std::uint32_t n = entries();
        std::uint32_t i = position(key);
        if (i < n && data()[i] == key)
            return {iterator(data() + i), false};
        if (n == room())
            grow();
        std::uint32_t* d = data();
        std::memmove(d + i + 1, d + i, (n - i) * sizeof(std::uint32_t));
        d[i] = key;
        ++state;
        ++changes;
        return {iterator(d + i), true};
    }

    iterator find(T* object) const
    {
        const std::uint32_t key = poolIndex<T>::of(object);
        const std::uint32_t i = position(key);
        return i < entries() && data()[i] == key ? iterator(data() + i) : end();
    }

    // Returns the entry that followed; the storage does not move.
    iterator erase(iterator it)
    {
        std::uint32_t* d = data();
        const std::uint32_t i = static_cast<std::uint32_t>(it.position() - d);
        std::memmove(d + i, d + i + 1, (entries() - i - 1) * sizeof(std::uint32_t));
        --state;
        ++changes;
        return iterator(d + i);
    }

    void clear()
    {
        release();
        state = 0;
        ++changes;
    }

    // Back inside the set, or into a heap block of exactly the entries.
    void shrinkToFit()
    {
        const std::uint32_t n = entries();
        if (!onHeap() || n == room())
            return;
        std::uint32_t* old = heapBlock();
        if (n <= N)
        {
            std::memcpy(local, old, n * sizeof(std::uint32_t));
            state = n;
        }
        else
        {
            std::uint32_t* block = new std::uint32_t[n];
            std::memcpy(block, old, n * sizeof(std::uint32_t));
            placeOnHeap(block, n);
        }
        delete[] old;
    }

    // Counts every insertion, erasure and clearing in all sets of this type,
    // so that a copy of their contents knows when it is out of date.
    static std::uint64_t changeCount() { return changes; }

private:
    // The number of entries, and in the top bit whether they are on the
    // heap; there the block's address takes the first two inside words and
    // its room the third, so a set costs one word besides its N entries.
    static constexpr std::uint32_t ON_HEAP = 0x80000000u;
    std::uint32_t entries() const { return state & ~ON_HEAP; }
    bool onHeap() const { return (state & ON_HEAP) != 0; }
    std::uint32_t* heapBlock() const
    {
        std::uint32_t* block;
        std::memcpy(&block, local, sizeof block);
        return block;
    }
    std::uint32_t room() const { return onHeap() ? local[2] : N; }
    void placeOnHeap(std::uint32_t* block, std::uint32_t blockRoom)
    {
        std::memcpy(local, &block, sizeof block);
        local[2] = blockRoom;
        state |= ON_HEAP;
    }
    std::uint32_t* data() { return onHeap() ? heapBlock() : local; }
    const std::uint32_t* data() const { return onHeap() ? heapBlock() : local; }
    std::uint32_t position(std::uint32_t key) const
    {
        const std::uint32_t* d = data();
        return static_cast<std::uint32_t>(std::lower_bound(d, d + entries(), key) - d);
    }
    void grow()
    {
        const std::uint32_t bigger = room() * 2;
        std::uint32_t* block = new std::uint32_t[bigger];
        std::memcpy(block, data(), entries() * sizeof(std::uint32_t));
        release();
        placeOnHeap(block, bigger);
    }
    void release()
    {
        if (onHeap())
        {
            delete[] heapBlock();
            state &= ~ON_HEAP;
        }
    }
    void assignFrom(const smallPoolSet& o)
    {
        const std::uint32_t n = o.entries();
        state = n;
        if (n <= N)
            std::memcpy(local, o.data(), n * sizeof(std::uint32_t));
        else
        {
            std::uint32_t* block = new std::uint32_t[n];
            std::memcpy(block, o.data(), n * sizeof(std::uint32_t));
            placeOnHeap(block, n);
        }
    }
    void takeFrom(smallPoolSet& o)
    {
        std::memcpy(local, o.local, sizeof local);
        state = o.state;
        o.state = 0;
    }

    static_assert(N >= 3, "on the heap, the inside words hold the block's address and room");
    std::uint32_t state = 0;
    std::uint32_t local[N];
    static inline std::uint64_t changes = 0;
};

// A set of one bit per pool number, covering the numbers from its lowest to
// its highest entry: a ship's own points, springs and triangles are made one
// after another, so they fill that range almost wholly and a set costs about
// a bit per object. Insertion, erasure and lookup are O(1); iteration skips
// empty words.
template <class T> class poolBitSet : public pooledSetLookups<poolBitSet<T>, T>
{
    using lookups = pooledSetLookups<poolBitSet<T>, T>;

public:
    class iterator : public objectIterator<iterator, T>
    {
    public:
        iterator() = default;
        T* operator*() const
        {
            return poolIndex<T>::at(owner->firstNumber() + static_cast<std::uint32_t>(bit));
        }
        void advance() { bit = owner->nextFrom(bit + 1); }
        std::size_t position() const { return bit; }

    private:
        friend class poolBitSet;
        iterator(const poolBitSet* owner, std::size_t bit) : owner(owner), bit(bit) {}
        const poolBitSet* owner = nullptr;
        std::size_t bit = 0; // from the first word's first bit
    };
    using lookups::erase;
    using lookups::insert;
    using const_iterator = iterator;
    using value_type = T*;
    using key_type = T*;

    std::size_t size() const { return held; }
    bool empty() const { return held == 0; }
    iterator begin() const { return iterator(this, nextFrom(0)); }
    iterator end() const { return iterator(this, words.size() * 64); }

    std::pair<iterator, bool> insert(T* object)
    {
        const std::uint32_t number = poolIndex<T>::of(object);
        const std::uint32_t word = number / 64;
        if (words.empty())
        {
            firstWord = word;
            words.assign(1, 0);
        }
        else if (word < firstWord)
        {
            words.insert(words.begin(), firstWord - word, 0);
            firstWord = word;
        }
        else if (word - firstWord >= words.size())
            words.resize(word - firstWord + 1, 0);
        const std::size_t bit = number - firstNumber();
        std::uint64_t& w = words[bit / 64];
        const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
        if (w & mask)
            return {iterator(this, bit), false};
        w |= mask;
        ++held;
        ++changes;
        return {iterator(this, bit), true};
    }

    iterator find(T* object) const
    {
        const std::size_t bit = bitOf(object);
        return bit != NONE && (words[bit / 64] >> (bit % 64) & 1) ? iterator(this, bit) : end();
    }

    // Returns the next entry.
    iterator erase(iterator it)
    {
        words[it.bit / 64] &= ~(std::uint64_t(1) << (it.bit % 64));
        --held;
        ++changes;
        return iterator(this, nextFrom(it.bit + 1));
    }

    void clear()
    {
        std::vector<std::uint64_t>().swap(words);
        firstWord = 0;
        held = 0;
        ++changes;
    }

    // Drops empty words at either end and gives back unused room.
    void shrinkToFit()
    {
        std::size_t from = 0;
        while (from < words.size() && words[from] == 0)
            ++from;
        std::size_t to = words.size();
        while (to > from && words[to - 1] == 0)
            --to;
        if (from == to)
        {
            clear();
            return;
        }
        words = std::vector<std::uint64_t>(words.begin() + from, words.begin() + to);
        firstWord += static_cast<std::uint32_t>(from);
    }

    static std::uint64_t changeCount() { return changes; }

private:
    static constexpr std::size_t NONE = ~std::size_t(0);
    std::uint32_t firstNumber() const { return firstWord * 64; }
    std::size_t bitOf(T* object) const
    {
        const std::uint32_t number = poolIndex<T>::of(object);
        if (words.empty() || number < firstNumber() || number - firstNumber() >= words.size() * 64)
            return NONE;
        return number - firstNumber();
    }
    // The first entry at or after this bit, or the end.
    std::size_t nextFrom(std::size_t bit) const
    {
        std::size_t w = bit / 64;
        if (w >= words.size())
            return words.size() * 64;
        std::uint64_t rest = words[w] & (~std::uint64_t(0) << (bit % 64));
        while (rest == 0)
        {
            if (++w == words.size())
                return words.size() * 64;
            rest = words[w];
        }
        return w * 64 + static_cast<std::size_t>(std::countr_zero(rest));
    }

    std::vector<std::uint64_t> words;
    std::uint32_t firstWord = 0; // words[0] holds the numbers from 64 firstWord on
    std::size_t held = 0;        // entries
    static inline std::uint64_t changes = 0;
};
