#include "TranspositionTable.h"

#include "Move.h"

#include <algorithm>

// Holds one slot's spin lock for a scope. The lock is uncontended almost
// always (one worker, or workers far apart in the table), so spinning on a
// relaxed load before retrying the exchange is all the waiting needed.
class TranspositionTable::SlotLock {
public:
    explicit SlotLock(const Slot& slot)
        : lock(slot.lock)
    {
        while (lock.exchange(1, std::memory_order_acquire) != 0) {
            while (lock.load(std::memory_order_relaxed) != 0) { }
        }
    }
    ~SlotLock() { lock.store(0, std::memory_order_release); }
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

private:
    std::atomic<uint8_t>& lock;
};

namespace {

bool isHit(const TranspositionEntry& entry, uint64_t key)
{
    return entry.key == key && entry.fromSquare != entry.toSquare;
}

} // namespace

TranspositionTable::TranspositionTable(int64_t entries)
    : entryCount(static_cast<int64_t>(lengthFor(entries)))
    , mask(static_cast<uint32_t>(entryCount - 1))
    , slots(std::make_unique<Slot[]>(static_cast<size_t>(entryCount)))
{
}

bool TranspositionTable::probe(
    uint64_t key, int effectiveDepth, int ply, int& alpha, int& beta, int& score, TranspositionHint& hint)
{
    Slot& slot = slotFor(key);
    SlotLock guard(slot);
    const TranspositionEntry& entry = slot.entry;
    if (!isHit(entry, key)) {
        hint = TranspositionHint {};
        return false;
    }
    hint.fromSquare = entry.fromSquare;
    hint.toSquare = entry.toSquare;
    hint.promotion = entry.promotion;
    hint.exactDepth = false;
    if (entry.depth < effectiveDepth)
        return false;
    // At the root and its children a hit only orders moves: the root needs a
    // score for every move.
    if (ply >= 2) {
        if (entry.bound == BOUND_EXACT) {
            score = entry.score;
            return true;
        }
        if (entry.bound == BOUND_LOWER)
            alpha = std::max<int>(alpha, entry.score);
        else if (entry.bound == BOUND_UPPER)
            beta = std::min<int>(beta, entry.score);
        if (alpha >= beta) {
            score = entry.score;
            return true;
        }
    }
    hint.exactDepth = entry.depth == effectiveDepth;
    return false;
}

void TranspositionTable::store(uint64_t key, int totalMaterial, int depth, int score, int bound, const Move& move)
{
    if (score <= -MATE_SCORE || score >= MATE_SCORE)
        return;
    Slot& slot = slotFor(key);
    SlotLock guard(slot);
    TranspositionEntry& entry = slot.entry;
    // Another position with less material than the stored one is later in
    // the game: its result is worth more than an old deep one.
    if (!((entry.key != key && totalMaterial < entry.age) || depth >= entry.depth))
        return;
    entry.bound = static_cast<uint8_t>(bound);
    entry.score = static_cast<int16_t>(score);
    entry.key = key;
    entry.depth = static_cast<int16_t>(depth);
    entry.fromSquare = move.fromSquare;
    entry.toSquare = move.toSquare;
    entry.promotion = move.promotion;
    entry.age = static_cast<int8_t>(totalMaterial);
}

bool TranspositionTable::lookup(uint64_t key, TranspositionEntry& entry) const
{
    const Slot& slot = slotFor(key);
    SlotLock guard(slot);
    if (!isHit(slot.entry, key))
        return false;
    entry = slot.entry;
    return true;
}

void TranspositionTable::clear()
{
    for (int64_t i = 0; i < entryCount; ++i) {
        SlotLock guard(slots[i]);
        slots[i].entry = TranspositionEntry {};
    }
}

int64_t TranspositionTable::usedEntries() const
{
    int64_t used = 0;
    for (int64_t i = 0; i < entryCount; ++i) {
        SlotLock guard(slots[i]);
        used += slots[i].entry.depth > 0;
    }
    return used;
}
