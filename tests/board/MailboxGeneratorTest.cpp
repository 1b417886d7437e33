// The mailbox generators' own list order and their exchange, and the
// generator rules every structure shares (castling conditions, ordering and
// exchange scores).
#include "BoardStructures.h"
#include "ClassicBoardMoveGenerator.h"
#include "ClassicBoardPosition.h"
#include "ExtendedBoardMoveGenerator.h"
#include "ExtendedBoardPosition.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace boardtest;

namespace {

struct Flags {
    bool capturesOnly = false;
    bool pseudoLegal = false;
    bool withScores = false;
};

// The coordinate texts of the listed moves that start on from ("" any), in list order.
std::string texts(MoveGenerator& generator, Flags flags, const std::string& from = "")
{
    MoveList list;
    generator.generateMoves(list, flags.capturesOnly, flags.pseudoLegal, flags.withScores);
    std::string result;
    for (const Move& move : list)
        if (from.empty() || move.toString().compare(0, 2, from) == 0) {
            if (!result.empty())
                result += ' ';
            result += move.toString();
        }
    return result;
}

std::optional<Move> listedMove(MoveGenerator& generator, Flags flags, const std::string& text)
{
    MoveList list;
    generator.generateMoves(list, flags.capturesOnly, flags.pseudoLegal, flags.withScores);
    for (const Move& move : list)
        if (move.toString() == text)
            return move;
    return std::nullopt;
}

class MailboxGenerator : public StructureTest { };

struct OrderCase {
    const char* fen;
    Flags flags;
    const char* from;
    const char* expected;
};

TEST_P(MailboxGenerator, ListsSquareBySquareInTheStepOrder)
{
    const OrderCase cases[] = {
        // Every pawn move at its pawn's square, the single push first.
        { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}, "",
            "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4" },
        { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", {}, "",
            "a7a6 a7a5 b7b6 b7b5 c7c6 c7c5 d7d6 d7d5 e7e6 e7e5 f7f6 f7f5 g7g6 g7g5 h7h6 h7h5 b8a6 b8c6 g8f6 g8h6" },
        // Nearest square first, the capture last.
        { "7k/8/n7/8/8/8/8/RN5K w - - 0 1", {}, "a1", "a1a2 a1a3 a1a4 a1a5 a1a6" },
        { "7k/8/8/8/3N4/8/8/K7 w - - 0 1", {}, "d4", "d4f3 d4f5 d4b3 d4b5 d4c6 d4e6 d4c2 d4e2" },
        { "7k/8/8/8/8/8/8/N6K w - - 0 1", {}, "a1", "a1c2 a1b3" },
        { "7k/8/8/8/8/8/8/K7 w - - 0 1", {}, "", "a1b1 a1a2 a1b2" },
        // Promotions to queen, knight, rook, bishop: the push, then the captures.
        { "6r1/7P/8/8/8/8/8/K6k w - - 0 1", {}, "h7", "h7h8q h7h8n h7h8r h7h8b h7g8q h7g8n h7g8r h7g8b" },
        { "7k/8/8/8/8/8/1p6/R1N4K b - - 0 1", {}, "b2",
            "b2b1q b2b1n b2b1r b2b1b b2a1q b2a1n b2a1r b2a1b b2c1q b2c1n b2c1r b2c1b" },
        // En passant from the lower file first.
        { "4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1", { true, false, false }, "", "d5e6 f5e6" },
        { "4k3/8/8/8/2pPp3/8/8/4K3 b - d3 0 1", { true, false, false }, "", "c4d3 e4d3" },
        // Only captures and promotions, quiet promotions included.
        { "7k/8/4p3/8/3N4/8/8/K7 w - - 0 1", { true, false, false }, "", "d4e6" },
        { "7k/4P3/8/8/8/8/8/K7 w - - 0 1", { true, false, false }, "", "e7e8q e7e8n e7e8r e7e8b" },
        // King side first, both after the king's steps.
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {}, "e1", "e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1" },
    };
    for (const OrderCase& c : cases) {
        position.setBoardFromFen(c.fen);
        EXPECT_EQ(texts(generator, c.flags, c.from), c.expected) << c.fen;
    }
}

TEST_P(MailboxGenerator, CarriesTheStructuresOwnSquaresAndCodes)
{
    const bool extended = position.layout() == SquareLayout::SIXTEEN_BY_TWELVE;
    position.newGame(false);
    std::optional<Move> push = generator.findMove("e2e4");
    ASSERT_TRUE(push);
    EXPECT_EQ(push->fromSquare, extended ? 56 : 12);
    EXPECT_EQ(push->toSquare, extended ? 88 : 28);

    position.setBoardFromFen("4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1");
    EXPECT_EQ(position.epFile, extended ? 8 : 4);
    std::optional<Move> enPassant = generator.findMove("d5e6");
    ASSERT_TRUE(enPassant);
    EXPECT_EQ(enPassant->captured, 0x21); // the Black pawn on e5
    EXPECT_EQ(enPassant->epFileBefore, position.epFile);

    position.setBoardFromFen("3r3k/4P3/8/8/8/8/8/K7 w - - 0 1");
    std::optional<Move> promotion = generator.findMove("e7d8n");
    ASSERT_TRUE(promotion);
    EXPECT_EQ(promotion->promotion, 0x12);
    EXPECT_EQ(promotion->captured, 0x24);
}

// Every structure keeps the configured ordering values whole, also where a
// capture that promotes adds two of them, at the ends of their range.
TEST(OrderingScores, KeepConfiguredValuesWholeInEveryStructure)
{
    const ConfigFile config
        = ConfigFile::fromText(configText({ { "MoveOrdering.PawnTakes", "{200, 19, 29, 1000, -1000}" },
            { "MoveOrdering.KnightTakes", "{130, 18, 28, 38, 48}" },
            { "MoveOrdering.PawnNomination", "{0, -1000, 1, 2, 1000}" }, { "TranspositionTableMemory(MB)", "1" } }));
    struct Case {
        const char* fen;
        const char* move;
        int score;
    };
    const Case cases[] = {
        { "4k3/8/8/3p4/4P1N1/8/8/4K3 w - - 0 1", "e4d5", 200 },
        { "4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 130 },
        { "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 200 },
        { "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", 0 },
        { "r1q1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 2000 },
        { "r1q1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7c8n", -2000 },
        { "r1q1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8n", 0 },
        { "r1q1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 1000 },
        { "r1q1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", -1000 },
    };
    for (const BoardStructure& structure : boardStructures()) {
        Board board = structure.make(config);
        for (const Case& c : cases) {
            board.position->setBoardFromFen(c.fen);
            for (bool pseudoLegal : { false, true }) {
                std::optional<Move> move = listedMove(*board.generator, { false, pseudoLegal, false }, c.move);
                ASSERT_TRUE(move) << structure.name << " " << c.move;
                EXPECT_EQ(move->orderingScore, c.score) << structure.name << " " << c.fen << " " << c.move;
            }
        }
    }
}

// Of two knights, the exchange takes first the one met first in the order of
// the knight steps, not the one on the lower square as the bit board does.
TEST(MailboxExchange, TakesKnightsInTheOrderOfTheKnightSteps)
{
    for (const BoardStructure& structure : mailboxStructures()) {
        const std::string& name = structure.name;
        Board board = structure.make(testConfig());
        Position& position = *board.position;
        position.setBoardFromFen("4k3/8/8/4pN2/3p4/1N6/8/4K3 w - - 0 1");
        const int d4 = position.squareOf(3, 3);
        int type = 0;
        int from = -1;
        if (auto* classic = dynamic_cast<ClassicBoardMoveGenerator*>(board.generator.get()))
            from = classic->leastValuableAttacker(d4, 0, type);
        else if (auto* extended = dynamic_cast<ExtendedBoardMoveGenerator*>(board.generator.get()))
            from = extended->leastValuableAttacker(d4, 0, type);
        // From d4 the steps run f3, f5, b3, ...: f5 comes before b3.
        EXPECT_EQ(from, position.squareOf(5, 4)) << name;
        EXPECT_EQ(type, 2) << name;
        // Nf5xd4 exd4 Nb3xd4: a knight for two pawns.
        EXPECT_EQ(listedMove(*board.generator, { false, false, true }, "f5d4")->orderingScore, -1) << name;
    }
}

class EveryGenerator : public StructureTest { };

struct ScoreCase {
    const char* fen;
    const char* move;
    int score; // with the exchange
};

TEST_P(EveryGenerator, ScoresByTheStaticExchange)
{
    const ScoreCase cases[] = {
        // The king never recaptures.
        { "4k3/4p3/8/8/8/8/8/4QK2 w - - 0 1", "e1e7", 1 },
        // The rook on d1 joins through the square its neighbour left.
        { "3r3k/8/8/3p4/8/8/3R4/3R3K w - - 0 1", "d2d5", 1 },
        { "3r3k/8/8/3p4/8/8/3R4/7K w - - 0 1", "d2d5", -4 },
        // A king's step onto a square a pawn guards costs the king.
        { "4k3/8/8/8/8/3p4/8/4K3 w - - 0 1", "e1e2", -120 },
        // A promotion gains, a safe quiet move scores 0.
        { "7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", 8 },
        { "7k/4P3/8/8/8/8/8/K7 w - - 0 1", "a1b1", 0 },
        // The pawn, not the queen, stands on the square in the exchange.
        { "3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", 8 - 1 },
        // En passant onto a square a pawn guards.
        { "4k3/5p2/8/3Pp3/8/8/8/4K3 w - e6 0 1", "d5e6", 0 },
    };
    for (const ScoreCase& c : cases) {
        position.setBoardFromFen(c.fen);
        std::optional<Move> move = listedMove(generator, { false, true, true }, c.move);
        ASSERT_TRUE(move) << c.fen << " " << c.move;
        EXPECT_EQ(move->orderingScore, c.score) << c.fen << " " << c.move;
        EXPECT_EQ(position.toFen(), c.fen);
    }
}

TEST_P(EveryGenerator, CastlesOnlyThroughSafeEmptySquaresWithKingAndRookAtHome)
{
    struct CastlingCase {
        const char* fen;
        bool pseudoLegal;
        const char* expected; // castling moves listed
    };
    const CastlingCase cases[] = {
        { "4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, "e1g1" },
        { "4kr2/8/8/8/8/8/8/4K2R w K - 0 1", true, "" }, // f1 attacked
        { "4k3/8/8/8/8/8/8/r3K2R w K - 0 1", true, "" }, // in check
        { "4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", true, "e1g1" }, // g1 attacked: for the search to refuse
        { "4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", false, "" },
        { "1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", false, "e1c1" }, // b1 may be attacked
        { "4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", true, "" }, // b1 must be empty
        { "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", false, "e8g8 e8c8" },
        { "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", true, "e8g8 e8c8" },
    };
    for (const CastlingCase& c : cases) {
        position.setBoardFromFen(c.fen);
        std::string castlings;
        for (const char* from : { "e1", "e8" }) {
            std::istringstream moves(texts(generator, { false, c.pseudoLegal, false }, from));
            std::string text;
            while (moves >> text)
                if (text == "e1g1" || text == "e1c1" || text == "e8g8" || text == "e8c8") {
                    if (!castlings.empty())
                        castlings += ' ';
                    castlings += text;
                }
        }
        EXPECT_EQ(castlings, c.expected) << c.fen << (c.pseudoLegal ? " pseudo-legal" : " legal");
    }
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, MailboxGenerator, testing::ValuesIn(mailboxStructures()), structureName);
INSTANTIATE_TEST_SUITE_P(Structures, EveryGenerator, testing::ValuesIn(boardStructures()), structureName);

} // namespace
