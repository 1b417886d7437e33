#pragma once

#include "Score.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>

struct Move;

// One remembered search result. An entry whose fromSquare equals its
// toSquare is empty.
struct TranspositionEntry {
    uint64_t key = 0;
    int16_t score = 0;
    int16_t fromSquare = 0;
    int16_t toSquare = 0;
    int16_t depth = 0;
    int8_t promotion = 0;
    uint8_t bound = 0; // 1 lower, 2 upper, 3 exact
    int8_t age = 0; // both sides' material when stored
};

// What a probe tells the node: either a score to return at once, or a
// window that may have been narrowed plus a move to try first.
struct TranspositionHint {
    int16_t fromSquare = -1; // -1: no move
    int16_t toSquare = -1;
    int8_t promotion = 0;
    bool exactDepth = false;
};

// The table shared by every search thread. Each slot carries its own spin
// lock, so a probe or a store always sees or writes a whole entry; no two
// slots are ever locked together, so there is no lock order to keep.
class TranspositionTable {
public:
    static constexpr int BOUND_LOWER = 1;
    static constexpr int BOUND_UPPER = 2;
    static constexpr int BOUND_EXACT = 3;

    // entries is rounded down to a power of two, at least 1.
    explicit TranspositionTable(int64_t entries);
    // What a table of that many entries takes, for the check before it is built.
    static uint64_t bytesFor(int64_t entries) { return lengthFor(entries) * sizeof(Slot); }
    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;

    // True when the node may return score at once; otherwise alpha and beta
    // may be narrowed (from ply 2 on) and hint holds the stored move.
    bool probe(uint64_t key, int effectiveDepth, int ply, int& alpha, int& beta, int& score, TranspositionHint& hint);

    // Store with the replacement rule; mate scores are never stored.
    void store(uint64_t key, int totalMaterial, int depth, int score, int bound, const Move& move);

    // A copy of the entry for key, taken under its lock; false when it is not a hit.
    bool lookup(uint64_t key, TranspositionEntry& entry) const;

    void clear();
    int64_t usedEntries() const;
    int64_t size() const { return entryCount; }

private:
    struct alignas(32) Slot {
        TranspositionEntry entry;
        mutable std::atomic<uint8_t> lock { 0 };
    };
    class SlotLock;

    static uint64_t lengthFor(int64_t entries)
    {
        return std::bit_floor(static_cast<uint64_t>(std::clamp<int64_t>(entries, 1, int64_t(1) << 30)));
    }

    Slot& slotFor(uint64_t key) const { return slots[static_cast<uint32_t>(key) & mask]; }

    int64_t entryCount;
    uint32_t mask;
    std::unique_ptr<Slot[]> slots;
};
