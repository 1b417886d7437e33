#pragma once

#include "Move.h"

#include <array>
#include <stdexcept>

// A move list that reuses its own storage: generators fill it, the search
// keeps one per ply. Holds every move any position can have.
class MoveList {
public:
    static constexpr int CAPACITY = 320;

    void clear() { count = 0; }
    int size() const { return count; }
    bool empty() const { return count == 0; }

    void add(const Move& move)
    {
        if (count == CAPACITY)
            throw std::length_error("move list full");
        moves[count++] = move;
    }

    // Appends a copy of the given move and returns it, for the caller to finish.
    Move& addCopy(const Move& move)
    {
        if (count == CAPACITY)
            throw std::length_error("move list full");
        Move& slot = moves[count++];
        slot = move;
        return slot;
    }

    // The end of the list with room for n more moves, for a generator that
    // writes them there and then ends the list with setEnd.
    Move* endWithRoom(int n)
    {
        if (count + n > CAPACITY)
            throw std::length_error("move list full");
        return moves.data() + count;
    }
    void setEnd(const Move* last) { count = static_cast<int>(last - moves.data()); }

    Move& operator[](int i) { return moves[i]; }
    const Move& operator[](int i) const { return moves[i]; }

    Move* begin() { return moves.data(); }
    Move* end() { return moves.data() + count; }
    const Move* begin() const { return moves.data(); }
    const Move* end() const { return moves.data() + count; }

    // Keeps the first n moves.
    void truncate(int n)
    {
        if (n >= 0 && n < count)
            count = n;
    }

    // Removes the move at i; later moves keep their order.
    void removeAt(int i)
    {
        for (int j = i + 1; j < count; ++j)
            moves[j - 1] = moves[j];
        --count;
    }

private:
    int count = 0;
    std::array<Move, CAPACITY> moves;
};
