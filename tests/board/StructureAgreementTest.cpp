// The three board structures play the same random games side by side and
// must agree on everything a user or the engine can see: FEN, legal moves,
// scores, check, draws, dumps and game files. Each game is then taken back
// move by move with every position checked from scratch.
#include "BoardStructures.h"
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

using namespace boardtest;

namespace {

struct Listed {
    std::string text;
    int score;
    bool operator<(const Listed& other) const { return text < other.text; }
    bool operator==(const Listed& other) const = default;
};

std::vector<Listed> listed(MoveGenerator& generator, bool capturesOnly, bool pseudoLegal, bool withScores)
{
    MoveList list;
    generator.generateMoves(list, capturesOnly, pseudoLegal, withScores);
    std::vector<Listed> result;
    for (const Move& move : list)
        result.push_back({ move.toString(), move.orderingScore });
    return result;
}

std::vector<Listed> sorted(std::vector<Listed> moves)
{
    std::sort(moves.begin(), moves.end());
    return moves;
}

// The same position in all three structures; [0] is the bit board.
class SideBySide {
public:
    SideBySide()
    {
        for (const BoardStructure& structure : boardStructures()) {
            names.push_back(structure.name);
            boards.push_back(structure.make(testConfig()));
        }
    }

    Position& position(size_t i) { return *boards[i].position; }
    MoveGenerator& generator(size_t i) { return *boards[i].generator; }
    size_t size() const { return boards.size(); }

    // Everything the structures must agree on in the current position.
    void expectAgreement(const std::string& where, bool withDump)
    {
        Position& bit = position(0);
        for (size_t i = 1; i < size(); ++i) {
            SCOPED_TRACE(names[i] + " at " + where);
            Position& other = position(i);
            EXPECT_EQ(other.toFen(), bit.toFen());
            EXPECT_EQ(other.drawn, bit.drawn);
            if (bit.drawn) {
                EXPECT_EQ(other.drawReason, bit.drawReason);
            }
            EXPECT_EQ(other.isInCheck(), bit.isInCheck());
            EXPECT_EQ(other.isCheck(other.lastMove()), bit.isInCheck());
            EXPECT_EQ(other.pieceCount(0), bit.pieceCount(0));
            EXPECT_EQ(other.pieceCount(1), bit.pieceCount(1));
            EXPECT_EQ(other.material[0], bit.material[0]);
            EXPECT_EQ(other.material[1], bit.material[1]);
            if (other.layout() == bit.layout()) {
                EXPECT_EQ(other.hashKey, bit.hashKey);
            }
            // Every combination of flags lists the same moves with the same
            // scores; the bit board in an order of its own.
            for (int flags = 0; flags < 8; ++flags) {
                const bool capturesOnly = flags & 1, pseudoLegal = flags & 2, withScores = flags & 4;
                EXPECT_EQ(sorted(listed(generator(i), capturesOnly, pseudoLegal, withScores)),
                    sorted(listed(generator(0), capturesOnly, pseudoLegal, withScores)))
                    << "flags " << flags;
            }
            if (withDump) {
                std::vector<std::string> expected = dumpLines(bit), actual = dumpLines(other);
                ASSERT_EQ(actual.size(), expected.size());
                for (size_t line = 0; line < expected.size(); ++line) {
                    // The extended board's keys are its own.
                    if (expected[line].rfind("hashCode ", 0) != 0 || other.layout() == bit.layout()) {
                        EXPECT_EQ(actual[line], expected[line]);
                    }
                }
            }
        }
        // The two mailboxes list even in the same order.
        for (int flags = 0; flags < 8; ++flags)
            EXPECT_EQ(listed(generator(2), flags & 1, flags & 2, flags & 4),
                listed(generator(1), flags & 1, flags & 2, flags & 4))
                << "ExtendedBoard against ClassicBoard, flags " << flags << " at " << where;
    }

    std::vector<std::string> names;
    std::vector<Board> boards;
};

// Picks the moves of a random game: now and then a move that takes back the
// mover's last one, so that positions repeat and the replay is put to work.
class RandomPlayer {
public:
    explicit RandomPlayer(unsigned seed)
        : random(seed)
    {
    }

    std::string choose(Position& position, MoveGenerator& generator)
    {
        MoveList legal;
        generator.generateMoves(legal, false, false, false);
        if (legal.empty())
            return {};
        std::vector<std::string> texts;
        for (const Move& move : legal)
            texts.push_back(move.toString());
        std::sort(texts.begin(), texts.end());
        const int plies = position.historySize();
        if (plies >= 2 && random() % 3 == 0) {
            const std::string earlier = position.history[plies - 2].toString();
            const std::string back = earlier.substr(2, 2) + earlier.substr(0, 2);
            if (std::find(texts.begin(), texts.end(), back) != texts.end())
                return back;
        }
        return texts[random() % texts.size()];
    }

private:
    std::mt19937 random;
};

std::vector<std::string> startPositions()
{
    std::vector<std::string> fens;
    for (const PerftCase& perftCase : perftCases())
        fens.push_back(perftCase.fen);
    // Endgames where the fifty-move rule and bare material come within reach.
    fens.push_back("8/8/2k5/8/8/4K3/8/3QR3 w - - 90 70");
    fens.push_back("4k3/8/8/8/8/8/1p6/4K2N w - - 0 1");
    return fens;
}

TEST(StructureAgreement, RandomGamesLookTheSameInEveryStructure)
{
    const std::vector<std::string> fens = startPositions();
    ASSERT_GT(fens.size(), 100u);
    SideBySide boards;
    RandomPlayer player(20240611);
    int draws[4] = {};
    for (size_t game = 0; game < fens.size(); ++game) {
        for (size_t i = 0; i < boards.size(); ++i)
            boards.position(i).setBoardFromFen(fens[game]);
        for (int ply = 0; ply < 60; ++ply) {
            const std::string where = fens[game] + " after " + std::to_string(ply) + " plies";
            boards.expectAgreement(where, ply % 20 == 0);
            if (testing::Test::HasFailure())
                return;
            const std::string text = player.choose(boards.position(0), boards.generator(0));
            if (text.empty())
                break;
            for (size_t i = 0; i < boards.size(); ++i) {
                std::optional<Move> move = boards.generator(i).findMove(text);
                ASSERT_TRUE(move.has_value()) << boards.names[i] << " " << text << " at " << where;
                boards.position(i).makeMove(*move);
            }
        }
        boards.expectAgreement(fens[game] + " at the end", true);
        draws[boards.position(0).drawn ? boards.position(0).drawReason : 0]++;
    }
    // The games reach every draw rule, so that the agreement covers them.
    EXPECT_GT(draws[1], 0);
    EXPECT_GT(draws[2], 0);
    EXPECT_GT(draws[3], 0);
}

// Plays a random game forward and takes it back to the start, checking the
// position from scratch after every make and unmake and its FEN and key
// against those it had on the way forward.
TEST(StructureAgreement, RandomGamesTakeBackExactlyOnEveryStructure)
{
    for (const BoardStructure& structure : boardStructures()) {
        SCOPED_TRACE(structure.name);
        Board board = structure.make(testConfig());
        Position& position = *board.position;
        RandomPlayer player(7);
        for (const std::string& fen : startPositions()) {
            position.setBoardFromFen(fen);
            std::vector<std::string> fens { position.toFen() };
            std::vector<uint64_t> keys { position.hashKey };
            std::vector<int> drawStates { position.drawn ? position.drawReason : 0 };
            for (int ply = 0; ply < 120; ++ply) {
                const std::string text = player.choose(position, *board.generator);
                if (text.empty())
                    break;
                position.makeMove(*board.generator->findMove(text));
                ASSERT_EQ(position.consistencyProblem(), "") << "after " << text << " in " << fens.back();
                fens.push_back(position.toFen());
                keys.push_back(position.hashKey);
                drawStates.push_back(position.drawn ? position.drawReason : 0);
            }
            while (position.historySize() > 0) {
                position.unmakeMove();
                fens.pop_back();
                keys.pop_back();
                drawStates.pop_back();
                ASSERT_EQ(position.consistencyProblem(), "") << "taking back to " << fens.back();
                ASSERT_EQ(position.toFen(), fens.back());
                ASSERT_EQ(position.hashKey, keys.back()) << fens.back();
                ASSERT_EQ(position.drawn ? position.drawReason : 0, drawStates.back()) << fens.back();
            }
        }
    }
}

TEST(StructureAgreement, GameFilesAreTheSameFromEveryStructure)
{
    testsupport::WorkDir dir;
    SideBySide boards;
    RandomPlayer player(99);
    const std::vector<std::string> fens = { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 3 17" };
    for (const std::string& fen : fens) {
        for (size_t i = 0; i < boards.size(); ++i) {
            if (fen.rfind("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 0) == 0)
                boards.position(i).newGame(false);
            else
                boards.position(i).setBoardFromFen(fen);
        }
        for (int ply = 0; ply < 41; ++ply) {
            const std::string text = player.choose(boards.position(0), boards.generator(0));
            if (text.empty())
                break;
            for (size_t i = 0; i < boards.size(); ++i)
                boards.position(i).makeMove(*boards.generator(i).findMove(text));
        }
        const std::vector<std::string> comments = { "a comment" };
        std::vector<std::string> files;
        for (size_t i = 0; i < boards.size(); ++i) {
            const std::string name = dir.file(boards.names[i] + ".pgn");
            boards.position(i).saveGame(name, true, false, &comments);
            files.push_back(dir.read(boards.names[i] + ".pgn"));
        }
        for (size_t i = 1; i < boards.size(); ++i)
            EXPECT_EQ(files[i], files[0]) << boards.names[i];

        // Each structure reads every structure's file back to the same game.
        const std::string expected = boards.position(0).toFen();
        const int plies = boards.position(0).historySize();
        for (size_t i = 0; i < boards.size(); ++i) {
            boards.position(i).newGame(false);
            const std::string name = dir.file(boards.names[(i + 1) % boards.size()] + ".pgn");
            EXPECT_EQ(boards.position(i).loadGame(name, boards.generator(i)), comments);
            EXPECT_EQ(boards.position(i).toFen(), expected) << boards.names[i];
            EXPECT_EQ(boards.position(i).historySize(), plies) << boards.names[i];
        }
    }
}

} // namespace
