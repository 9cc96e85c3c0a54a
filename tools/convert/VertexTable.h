// The converter's table for joining equal vertices in one linear pass: an open-addressed table of
// vertex indices keyed by a hash of the vertex's exact bits, and the hashing that feeds it. It
// knows no vertex layout: the caller hashes its vertices and says which held index is the same.
// It does not compare by distance (vertices meet only when their bits do, -0 meeting 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The bits of a coordinate, with -0 read as 0 so that both meet.
inline uint32_t HashBits(float value) {
    if (value == 0.0f)
        value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// hash with one more word mixed in; a vertex's hash starts from hashSeed.
constexpr uint64_t hashSeed = 0xcbf29ce484222325ull;
inline uint64_t    HashMix(uint64_t hash, uint32_t word) {
       hash ^= word;
       hash *= 0x100000001b3ull;
       return hash ^ (hash >> 29);
}

// An open-addressed table of vertex indices, each beside 32 bits of its hash; it doubles when
// half full, so its size follows the distinct vertices held. Sized for an expected count, it does
// not grow until that many are held.
class IndexTable {
public:
    explicit IndexTable(size_t expected = 0) {
        size_t size = 1024;
        while (size < 2 * expected)
            size *= 2;
        slots.resize(size);
        mask = size - 1;
    }
    // Where a Find of hash starts looking, to be asked of the processor ahead of that Find:
    // lookups in a table larger than the caches each wait for memory otherwise.
    const void* Start(uint64_t hash) const { return &slots[Scramble(hash) & mask]; }
    // The index already held under hash that same() accepts, or v, newly held.
    template <typename SameAs> uint32_t Find(uint64_t hash, uint32_t v, SameAs same) {
        uint32_t tag = Scramble(hash);
        for (size_t at = tag & mask;; at = (at + 1) & mask) {
            Slot& slot = slots[at];
            if (slot.index == empty) {
                slot = {tag, v};
                if (++held * 2 > slots.size())
                    Grow();
                return v;
            }
            if (slot.tag == tag && same(slot.index))
                return slot.index;
        }
    }

private:
    static constexpr uint32_t empty = 0xffffffffu;
    struct Slot {
        uint32_t tag = 0, index = empty;
    };
    static uint32_t Scramble(uint64_t hash) {
        hash ^= hash >> 33;
        hash *= 0xff51afd7ed558ccdull;
        hash ^= hash >> 33;
        return uint32_t(hash);
    }
    void Grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        mask = slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index == empty)
                continue;
            size_t at = slot.tag & mask;
            while (slots[at].index != empty)
                at = (at + 1) & mask;
            slots[at] = slot;
        }
    }
    std::vector<Slot> slots;
    size_t            mask;
    size_t            held = 0;
};

// The hashes of vertices 0, 1, 2, ... in turn, each computed a few vertices ahead of its lookup
// so that the table's slot for it is asked for in time.
template <typename HashOf> class HashesAhead {
public:
    HashesAhead(const IndexTable& table, uint32_t count, HashOf hashOf)
        : table(table), count(count), hashOf(hashOf) {
        for (uint32_t v = 0; v < count && v < ahead; ++v)
            Ask(v);
    }
    // The hash of v, the vertex after the one asked for before.
    uint64_t Take(uint32_t v) {
        uint64_t hash = hashes[v % ahead];
        if (v + ahead < count)
            Ask(v + ahead);
        return hash;
    }

private:
    static constexpr uint32_t ahead = 16;
    void                      Ask(uint32_t v) {
                             hashes[v % ahead] = hashOf(v);
                             // In the caller's own body: a function that only prefetches counts as doing nothing,
                             // and the compiler drops calls to it.
                             __builtin_prefetch(table.Start(hashes[v % ahead]));
    }
    const IndexTable& table;
    uint32_t          count;
    HashOf            hashOf;
    uint64_t          hashes[ahead];
};
