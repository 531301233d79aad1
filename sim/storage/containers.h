#pragma once
// Containers of the world's objects.
//
// Objects come from pools in creation order (sim/storage/pool.h), so ordering pointers by
// address is ordering them by creation. The containers here keep that order in
// flat arrays, which the step walks forward through memory, and make removal
// cheap: a big world loses single objects all the time (smashing, breaking),
// and shifting a large array for each would cost time in proportion to the
// whole world.

#include "sim/storage/pool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

// An array of owned objects in creation order, as `world` keeps its points,
// springs and ships. Each object knows its own index (`slot`), so removing one
// only blanks its entry; the blanks are squeezed out, keeping the order of the
// rest, the next time the array is read as a whole. Reading it therefore always
// shows a plain array without gaps. Pooled objects are kept as their 32-bit
// pool numbers (poolPtr, sim/storage/pool.h), others as pointers; either way it hands
// out T*.
template <class T> class objectArray
{
    using stored = std::conditional_t<isPooled<T>::value, poolPtr<T>, T*>;
    struct decode
    {
        static T* load(stored entry) { return entry; }
    };

public:
    using iterator = storedIterator<T, stored, decode>;
    using value_type = T*;
    using const_iterator = iterator;

    void push_back(T* object)
    {
        compact();
        object->slot = static_cast<std::uint32_t>(items.size());
        items.push_back(object);
    }

    // Blanks the entry of an object that is in this array; O(1).
    void remove(T* object)
    {
        items[object->slot] = nullptr;
        ++blanks;
    }

    std::size_t size() const
    {
        compact();
        return items.size();
    }
    bool empty() const { return size() == 0; }
    T* operator[](std::size_t i) const
    {
        compact();
        return load(items[i]);
    }
    T* front() const { return (*this)[0]; }
    T* back() const { return (*this)[size() - 1]; }
    iterator begin() const
    {
        compact();
        return iterator(items.data());
    }
    iterator end() const
    {
        compact();
        return iterator(items.data() + items.size());
    }

    // Removes the blanks in one pass, keeping the order of the rest.
    void compact() const
    {
        if (blanks == 0)
            return;
        std::size_t kept = 0;
        for (stored entry : items)
        {
            if (T* object = load(entry))
            {
                object->slot = static_cast<std::uint32_t>(kept);
                items[kept++] = entry;
            }
        }
        items.resize(kept);
        blanks = 0;
    }

    // The entries with their blanks (nullptr), for loops that remove objects
    // while they walk: a removal only blanks the entry of the removed object.
    std::size_t rawSize() const { return items.size(); }
    T* raw(std::size_t i) const { return load(items[i]); }
    void clear()
    {
        items.clear();
        blanks = 0;
    }

private:
    static T* load(stored entry) { return decode::load(entry); }

    mutable std::vector<stored> items;
    mutable std::size_t blanks = 0;
};

namespace detail
{
// The sorted-vector machinery behind the ordered map below. Entries are kept
// sorted by key. An erased entry is only marked dead and kept in place, so
// erasing from a map of a hundred thousand entries costs a binary search, not
// a shift; dead entries are skipped by iteration and dropped by compact() or
// by an insertion that has to shift anyway.
template <class Entry, class Key, class KeyOf> class sortedEntries
{
public:
    class iterator
    {
    public:
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = Entry&;
        using pointer = Entry*;
        using iterator_category = std::forward_iterator_tag;

        iterator() = default;
        Entry& operator*() const { return owner->entries[index]; }
        Entry* operator->() const { return &owner->entries[index]; }
        iterator& operator++()
        {
            ++index;
            skipDead();
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& o) const { return index == o.index; }
        bool operator!=(const iterator& o) const { return index != o.index; }

    private:
        friend class sortedEntries;
        iterator(const sortedEntries* owner, std::size_t index)
            : owner(const_cast<sortedEntries*>(owner)), index(index)
        {
            skipDead();
        }
        void skipDead()
        {
            while (index < owner->entries.size() && owner->dead[index])
                ++index;
        }
        sortedEntries* owner = nullptr;
        std::size_t index = 0;
    };
    using const_iterator = iterator;

    std::size_t size() const { return entries.size() - deadCount; }
    bool empty() const { return size() == 0; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, entries.size()); }

    iterator find(const Key& key) const
    {
        std::size_t i = position(key);
        if (i < entries.size() && KeyOf()(entries[i]) == key && !dead[i])
            return iterator(this, i);
        return end();
    }
    std::size_t count(const Key& key) const { return find(key) != end() ? 1 : 0; }
    bool contains(const Key& key) const { return count(key) != 0; }

    std::size_t erase(const Key& key)
    {
        iterator it = find(key);
        if (it == end())
            return 0;
        eraseAt(it.index);
        return 1;
    }
    iterator erase(iterator it)
    {
        std::size_t i = it.index;
        eraseAt(i);
        return iterator(this, i + 1);
    }

    // Counts every insertion, erasure and clearing in all containers of this
    // type, so that a copy of their contents knows when it is out of date.
    static std::uint64_t changeCount() { return changes; }

    void clear()
    {
        ++changes;
        std::vector<Entry>().swap(entries);
        std::vector<bool>().swap(dead);
        deadCount = 0;
    }

    // Gives back the room a container grew beyond its entries.
    void shrinkToFit()
    {
        entries.shrink_to_fit();
        dead.shrink_to_fit();
    }

    // Drops the dead entries in one pass.
    void compact()
    {
        if (deadCount == 0)
            return;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!dead[i])
                entries[kept++] = std::move(entries[i]);
        entries.resize(kept);
        dead.assign(kept, false);
        deadCount = 0;
    }
    // True when dead entries make up a large part of the storage.
    bool wantsCompacting() const { return deadCount > 64 && deadCount * 2 > entries.size(); }

protected:
    iterator iteratorAt(std::size_t i) const { return iterator(this, i); }

    // Inserts an entry with this key unless a live one exists; returns its
    // index and whether it was inserted. Keys arriving in ascending order, as
    // objects do when they are made, are appended without a search.
    std::pair<std::size_t, bool> insertKey(const Key& key, Entry&& entry)
    {
        auto result = placeKey(key, std::move(entry));
        if (result.second)
            ++changes;
        return result;
    }

private:
    std::pair<std::size_t, bool> placeKey(const Key& key, Entry&& entry)
    {
        if (entries.empty() || KeyOf()(entries.back()) < key)
        {
            entries.push_back(std::move(entry));
            dead.push_back(false);
            return {entries.size() - 1, true};
        }
        std::size_t i = position(key);
        if (i < entries.size() && KeyOf()(entries[i]) == key)
        {
            if (!dead[i])
                return {i, false};
            entries[i] = std::move(entry);
            dead[i] = false;
            --deadCount;
            return {i, true};
        }
        if (deadCount > 0)
        {
            compact();
            i = position(key);
        }
        dead.insert(dead.begin() + i, false);
        entries.insert(entries.begin() + i, std::move(entry));
        return {i, true};
    }

protected:
    std::size_t position(const Key& key) const
    {
        auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const Entry& e, const Key& k) { return KeyOf()(e) < k; });
        return static_cast<std::size_t>(it - entries.begin());
    }
    void eraseAt(std::size_t i)
    {
        ++changes;
        entries[i] = Entry(KeyOf()(entries[i]));
        dead[i] = true;
        ++deadCount;
    }

    std::vector<Entry> entries;
    std::vector<bool> dead; // per entry: erased
    std::size_t deadCount = 0;
    static inline std::uint64_t changes = 0;
};

template <class Pair> struct firstKey
{
    const typename Pair::first_type& operator()(const Pair& p) const { return p.first; }
};

// A map entry; constructible from its key alone so that a dead entry can keep
// its key for the binary search while its value is released.
template <class K, class V> struct mapEntry
{
    using first_type = K;
    using second_type = V;
    mapEntry() = default;
    explicit mapEntry(K first) : first(first) {}
    mapEntry(K first, V second) : first(first), second(std::move(second)) {}
    K first{};
    V second{};
};

} // namespace detail

// An ordered map with the interface of std::map for the operations the world
// needs: operator[], find, count, erase, ordered iteration over entries with
// `first` and `second`.
template <class K, class V>
class sortedMap
    : public detail::sortedEntries<detail::mapEntry<K, V>, K, detail::firstKey<detail::mapEntry<K, V>>>
{
    using entry = detail::mapEntry<K, V>;
    using base = detail::sortedEntries<entry, K, detail::firstKey<entry>>;

public:
    using key_type = K;
    using mapped_type = V;
    using value_type = entry;
    using typename base::iterator;

    V& operator[](const K& key)
    {
        auto [i, inserted] = this->insertKey(key, entry(key));
        return this->entries[i].second;
    }
    std::pair<iterator, bool> insert(const std::pair<K, V>& kv)
    {
        auto [i, inserted] = this->insertKey(kv.first, entry(kv.first, kv.second));
        return {this->iteratorAt(i), inserted};
    }
    V& at(const K& key) { return this->find(key)->second; }
};
