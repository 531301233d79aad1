#pragma once
// Ordered sets of pooled objects (points, springs, triangles), kept as the
// objects' numbers in their pools (sim/storage/pool.h) instead of as pointers. A
// number orders exactly as the address does, which is creation order, and
// takes half the room; a big ship holds millions of these entries, so their
// size is most of what a point costs in memory.
//
// Both sets hand out plain pointers: iterating one yields T*.

#include "sim/storage/pool.h"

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
//
// Inside, the entries fill the front of the N words in ascending order and
// the words after them hold EMPTY, which lies above every pool number, so
// the set keeps no count and costs exactly its N words. On the heap, the
// first word holds ON_HEAP (no pool number either) and the next two the
// block's address; the block starts with its room and its count.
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

    smallPoolSet() { makeEmpty(); }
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
    ~smallPoolSet()
    {
        if (onHeap())
            delete[] heapBlock();
    }

    std::size_t size() const { return entries(); }
    bool empty() const { return entries() == 0; }
    iterator begin() const { return iterator(data()); }
    iterator end() const { return iterator(data() + entries()); }

    std::pair<iterator, bool> insert(T* object)
    {
        const std::uint32_t key = poolIndex<T>::of(object);
        const std::uint32_t n = entries();
        std::uint32_t i = position(key, n);
        if (i < n && data()[i] == key)
            return {iterator(data() + i), false};
        if (n == room())
            grow();
        std::uint32_t* d = data();
        std::memmove(d + i + 1, d + i, (n - i) * sizeof(std::uint32_t));
        d[i] = key;
        setEntries(n + 1);
        ++changes;
        return {iterator(d + i), true};
    }

    iterator find(T* object) const
    {
        const std::uint32_t key = poolIndex<T>::of(object);
        const std::uint32_t n = entries();
        const std::uint32_t i = position(key, n);
        return i < n && data()[i] == key ? iterator(data() + i) : end();
    }

    // Returns the entry that followed; the storage does not move.
    iterator erase(iterator it)
    {
        std::uint32_t* d = data();
        const std::uint32_t n = entries();
        const std::uint32_t i = static_cast<std::uint32_t>(it.position() - d);
        std::memmove(d + i, d + i + 1, (n - i - 1) * sizeof(std::uint32_t));
        setEntries(n - 1);
        ++changes;
        return iterator(d + i);
    }

    void clear()
    {
        release();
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
            makeEmpty();
            std::memcpy(local, old + HEADER, n * sizeof(std::uint32_t));
        }
        else
            placeOnHeap(copyToHeap(old + HEADER, n, n));
        delete[] old;
    }

    // Counts every insertion, erasure and clearing in all sets of this type,
    // so that a copy of their contents knows when it is out of date.
    static std::uint64_t changeCount() { return changes; }

private:
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFFu;
    static constexpr std::uint32_t ON_HEAP = 0xFFFFFFFEu;
    static_assert(objectPool::MAX_OBJECTS <= ON_HEAP, "no pool number may look like a marker");
    static_assert(N >= 3, "on the heap, the inside words hold the marker and the block's address");
    // A heap block: its room, its count, then the entries.
    static constexpr std::uint32_t HEADER = 2;

    bool onHeap() const { return local[0] == ON_HEAP; }
    std::uint32_t* heapBlock() const
    {
        std::uint32_t* block;
        std::memcpy(&block, local + 1, sizeof block);
        return block;
    }
    std::uint32_t entries() const
    {
        if (onHeap())
            return heapBlock()[1];
        return static_cast<std::uint32_t>(std::lower_bound(local, local + N, EMPTY) - local);
    }
    void setEntries(std::uint32_t n)
    {
        if (onHeap())
            heapBlock()[1] = n;
        else if (n < N)
            local[n] = EMPTY; // after an erasure; an insertion filled the word itself
    }
    std::uint32_t room() const { return onHeap() ? heapBlock()[0] : N; }
    std::uint32_t* data() { return onHeap() ? heapBlock() + HEADER : local; }
    const std::uint32_t* data() const { return onHeap() ? heapBlock() + HEADER : local; }
    std::uint32_t position(std::uint32_t key, std::uint32_t n) const
    {
        const std::uint32_t* d = data();
        return static_cast<std::uint32_t>(std::lower_bound(d, d + n, key) - d);
    }
    void makeEmpty() { std::fill_n(local, N, EMPTY); }
    static std::uint32_t* copyToHeap(const std::uint32_t* from, std::uint32_t n, std::uint32_t blockRoom)
    {
        std::uint32_t* block = new std::uint32_t[HEADER + blockRoom];
        block[0] = blockRoom;
        block[1] = n;
        std::memcpy(block + HEADER, from, n * sizeof(std::uint32_t));
        return block;
    }
    void placeOnHeap(std::uint32_t* block)
    {
        local[0] = ON_HEAP;
        std::memcpy(local + 1, &block, sizeof block);
    }
    void grow()
    {
        std::uint32_t* block = copyToHeap(data(), entries(), room() * 2);
        release();
        placeOnHeap(block);
    }
    // Frees the heap block, if any; the set is empty afterwards.
    void release()
    {
        if (onHeap())
            delete[] heapBlock();
        makeEmpty();
    }
    void assignFrom(const smallPoolSet& o)
    {
        const std::uint32_t n = o.entries();
        if (n <= N)
        {
            makeEmpty();
            std::memcpy(local, o.data(), n * sizeof(std::uint32_t));
        }
        else
            placeOnHeap(copyToHeap(o.data(), n, n));
    }
    void takeFrom(smallPoolSet& o)
    {
        std::memcpy(local, o.local, sizeof local);
        o.makeEmpty();
    }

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
