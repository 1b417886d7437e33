// The two mailbox geometries must describe the same board: every walk, step
// and line seen through file and rank is the same on both, whatever tables
// each builds to find it. A wrong entry in one of them shows here at its
// square, where a perft only meets it in the positions it happens to reach.
#include "ClassicBoardPosition.h"
#include "ExtendedBoardPosition.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using C = ClassicBoardGeometry;
using E = ExtendedBoardGeometry;
using FileRank = std::pair<int, int>;

template<class G> FileRank fileRank(int square)
{
    return { G::fileOf(square), G::rankOf(square) };
}

template<class G> std::vector<FileRank> ray(int file, int rank, int line)
{
    std::vector<FileRank> squares;
    for (typename G::Ray walk(G::squareAt(file, rank), line); walk.next();)
        squares.push_back(fileRank<G>(walk.square));
    return squares;
}

template<class G> std::vector<FileRank> knightTargets(int file, int rank)
{
    std::vector<FileRank> squares;
    G::forEachKnightTarget(G::squareAt(file, rank), [&](int to) { squares.push_back(fileRank<G>(to)); });
    return squares;
}

template<class G> std::vector<FileRank> kingTargets(int file, int rank)
{
    std::vector<FileRank> squares;
    G::forEachKingTarget(G::squareAt(file, rank), [&](int to) { squares.push_back(fileRank<G>(to)); });
    return squares;
}

std::string where(int file, int rank)
{
    return std::string(1, static_cast<char>('a' + file)) + std::to_string(rank + 1);
}

TEST(MailboxGeometry, NumbersEveryBoardSquareAlike)
{
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const int classic = C::squareAt(file, rank), extended = E::squareAt(file, rank);
            EXPECT_TRUE(C::isBoardSquare(classic) && E::isBoardSquare(extended)) << where(file, rank);
            EXPECT_EQ(fileRank<C>(classic), FileRank(file, rank));
            EXPECT_EQ(fileRank<E>(extended), FileRank(file, rank));
            // The pawns per file and the stored en-passant file use the column.
            EXPECT_EQ(C::columnOf(classic), file + C::FIRST_COLUMN);
            EXPECT_EQ(E::columnOf(extended), file + E::FIRST_COLUMN);
        }
    int guards = 0;
    for (int square = 0; square < E::SQUARES; ++square)
        guards += !E::isBoardSquare(square);
    EXPECT_EQ(guards, E::SQUARES - 64);
    EXPECT_FALSE(C::isBoardSquare(-1) || C::isBoardSquare(64) || E::isBoardSquare(-1) || E::isBoardSquare(192));
}

// Rays end at the edge, leapers skip what lies off the board, lines between
// two squares are found alike; in the order the generators rely on.
TEST(MailboxGeometry, WalksStepsAndLinesAgree)
{
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            SCOPED_TRACE(where(file, rank));
            for (int line = 0; line < 8; ++line)
                EXPECT_EQ(ray<C>(file, rank, line), ray<E>(file, rank, line)) << "line " << line;
            EXPECT_EQ(knightTargets<C>(file, rank), knightTargets<E>(file, rank));
            EXPECT_EQ(kingTargets<C>(file, rank), kingTargets<E>(file, rank));
            for (int toRank = 0; toRank < 8; ++toRank)
                for (int toFile = 0; toFile < 8; ++toFile)
                    EXPECT_EQ(C::lineOf(C::squareAt(file, rank), C::squareAt(toFile, toRank)),
                        E::lineOf(E::squareAt(file, rank), E::squareAt(toFile, toRank)))
                        << "to " << where(toFile, toRank);
        }
    // From a corner only the two knight steps and three king steps inward remain.
    EXPECT_EQ(knightTargets<E>(0, 0), (std::vector<FileRank> { { 2, 1 }, { 1, 2 } }));
    EXPECT_EQ(kingTargets<C>(7, 7), (std::vector<FileRank> { { 6, 6 }, { 7, 6 }, { 6, 7 } }));
    EXPECT_TRUE(ray<C>(0, 0, 0).empty() && ray<E>(0, 0, 0).empty());
}

// What the attack tests read a step away: the code there, 0 off the board,
// never a square of another rank.
TEST(MailboxGeometry, ReadsCodesAStepAwayWithinTheBoard)
{
    uint8_t classic[C::SQUARES] = {};
    uint8_t extended[E::SQUARES] = {};
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            classic[C::squareAt(file, rank)] = static_cast<uint8_t>(1 + file + 8 * rank);
            extended[E::squareAt(file, rank)] = static_cast<uint8_t>(1 + file + 8 * rank);
        }
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            for (auto [df, dr] : { FileRank(-1, -1), FileRank(1, -1), FileRank(-1, 1), FileRank(1, 1) }) {
                const bool inside = file + df >= 0 && file + df < 8 && rank + dr >= 0 && rank + dr < 8;
                const int expected = inside ? 1 + (file + df) + 8 * (rank + dr) : 0;
                EXPECT_EQ(C::codeAt(classic, C::squareAt(file, rank), df, dr), expected) << where(file, rank);
                EXPECT_EQ(E::codeAt(extended, E::squareAt(file, rank), df, dr), expected) << where(file, rank);
            }
    // The knight on b3 is found from a1, the first step that reaches it; none from h8.
    const int knight = 1 + 1 + 8 * 2;
    EXPECT_EQ(fileRank<C>(C::knightStepHolding(classic, C::squareAt(0, 0), knight)), FileRank(1, 2));
    EXPECT_EQ(fileRank<E>(E::knightStepHolding(extended, E::squareAt(0, 0), knight)), FileRank(1, 2));
    EXPECT_EQ(C::knightStepHolding(classic, C::squareAt(7, 7), knight), -1);
    EXPECT_EQ(E::knightStepHolding(extended, E::squareAt(7, 7), knight), -1);
}

} // namespace
