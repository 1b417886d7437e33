/*
 * Gives the board tests their shared tools for building a board, driving it and comparing its
 * states. A test picks a factory from the structure list, which builds tables, position and
 * generator in that order, as each is passed to the next. Moves then pass from the generator into
 * the position's makeMove. Snapshot copies a position's state into plain values, so that it can be
 * compared after the position has moved on, and perft walks the move tree through the same make
 * and unmake.
 */
#include "BoardStructures.h"

#include "BitBoardMoveGenerator.h"
#include "BitBoardPosition.h"
#include "ClassicBoardMoveGenerator.h"
#include "ClassicBoardPosition.h"
#include "ExtendedBoardMoveGenerator.h"
#include "ExtendedBoardPosition.h"
#include "Main.h"
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace boardtest {

namespace {

// Every board test process works in a directory of its own, so that the log
// lines of its set-ups leave nothing behind.
class ScratchEnvironment final : public testing::Environment {
public:
    void SetUp() override { directory = std::make_unique<testsupport::InWorkDir>(); }
    void TearDown() override { directory.reset(); }

private:
    std::unique_ptr<testsupport::InWorkDir> directory;
};

// googletest takes ownership of the environment. The variable is there to have the registration
// run during static initialization, before any test starts.
[[maybe_unused]] testing::Environment* const scratchEnvironment
    = testing::AddGlobalTestEnvironment(new ScratchEnvironment);

// A position of the structure on tables of its own size, and its generator.
template<class P, class G, int ROWS, int COLS> Board makeBoard(const ConfigFile& config, int workers)
{
    Board board;
    board.tables = distinctTables(ROWS, COLS);
    // Held by its concrete type until the generator is built, so that G's constructor receives a
    // P. Moving the pointer afterwards leaves the object where it is. Board's members are
    // destroyed in reverse order, the generator first and the tables last.
    auto position = std::make_unique<P>(*board.tables, config, workers, false);
    board.generator = std::make_unique<G>(*position);
    board.position = std::move(position);
    return board;
}

} // namespace

const std::vector<BoardStructure>& boardStructures()
{
    static const std::vector<BoardStructure> structures = {
        { "BitBoard", makeBoard<BitBoardPosition, BitBoardMoveGenerator, 8, 8> },
        { "ClassicBoard", makeBoard<ClassicBoardPosition, ClassicBoardMoveGenerator, 8, 8> },
        { "ExtendedBoard", makeBoard<ExtendedBoardPosition, ExtendedBoardMoveGenerator, 12, 16> },
    };
    return structures;
}

std::vector<BoardStructure> mailboxStructures()
{
    std::vector<BoardStructure> mailboxes;
    for (const BoardStructure& structure : boardStructures())
        if (structure.name != "BitBoard")
            mailboxes.push_back(structure);
    return mailboxes;
}

std::string structureName(const testing::TestParamInfo<BoardStructure>& test)
{
    return test.param.name;
}

std::string configText(const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::map<std::string, std::string> replaced;
    std::vector<std::string> removed;
    for (const auto& [key, value] : changes)
        replaced[key] = value;
    return testsupport::configWith(replaced, removed);
}

ConfigFile testConfig(int transpositionMegabytes)
{
    return ConfigFile::fromText(
        configText({ { "TranspositionTableMemory(MB)", std::to_string(transpositionMegabytes) } }));
}

std::unique_ptr<PieceSquareTables> distinctTables(int rows, int cols)
{
    auto tables = std::make_unique<PieceSquareTables>(rows, cols);
    // Centres the 8x8 real squares in the table. With 12 rows and 16 columns top is 2 and left is
    // 4, so rank 0, file 0 has index 2 * 16 + 4 = 36.
    const int top = (rows - 8) / 2, left = (cols - 8) / 2;
    // Values lie between -30 and 30. Side 1, piece 2, rank 3, file 4 gives 997 + 262 + 51 + 12 =
    // 1322, which is 41 modulo 61, hence 11. Border squares and piece 0 are not written.
    for (int side = 0; side < 2; ++side)
        for (int piece = 1; piece <= 7; ++piece)
            for (int rank = 0; rank < 8; ++rank)
                for (int file = 0; file < 8; ++file)
                    tables->at(side, piece, (top + rank) * cols + left + file)
                        = (side * 997 + piece * 131 + rank * 17 + file * 3) % 61 - 30;
    return tables;
}

Snapshot Snapshot::of(const Position& position)
{
    Snapshot s;
    s.fen = position.toFen();
    s.hashKey = position.hashKey;
    for (const Move& move : position.history)
        s.history.push_back(move.toString());
    s.plyBase = position.plyBase;
    s.setupFen = position.setupFen;
    s.sideToMove = position.sideToMove;
    s.castlingRights = position.castlingRights;
    s.epFile = position.epFile;
    s.halfMoveClock = position.halfMoveClock;
    s.reversiblePlies = position.reversiblePlies;
    s.drawReason = position.drawReason;
    s.drawn = position.drawn;
    s.whiteCastled = position.whiteCastled;
    s.blackCastled = position.blackCastled;
    s.fromStartPosition = position.fromStartPosition;
    for (int side = 0; side < 2; ++side) {
        s.kingSquares[side] = position.kingSquares[side];
        s.material[side] = position.material[side];
        s.pawnCount[side] = position.pawnCount[side];
        s.pieceSquareSum[side] = position.pieceSquareSum[side];
    }
    s.repetitions = position.repetitionCount(position.hashKey);
    s.consistency = position.consistencyProblem();
    return s;
}

bool Snapshot::operator==(const Snapshot& o) const
{
    auto pairs = [](const int a[2], const int b[2]) { return a[0] == b[0] && a[1] == b[1]; };
    // A field added to Snapshot has to be filled in of() and compared here, or a change in it
    // passes unnoticed.
    return fen == o.fen && hashKey == o.hashKey && history == o.history && plyBase == o.plyBase
        && setupFen == o.setupFen && sideToMove == o.sideToMove && castlingRights == o.castlingRights
        && epFile == o.epFile && halfMoveClock == o.halfMoveClock && reversiblePlies == o.reversiblePlies
        && drawReason == o.drawReason && drawn == o.drawn && whiteCastled == o.whiteCastled
        && blackCastled == o.blackCastled && fromStartPosition == o.fromStartPosition
        && pairs(kingSquares, o.kingSquares) && pairs(material, o.material) && pairs(pawnCount, o.pawnCount)
        && pairs(pieceSquareSum, o.pieceSquareSum) && repetitions == o.repetitions && consistency == o.consistency;
}

std::ostream& operator<<(std::ostream& out, const Snapshot& s)
{
    // googletest prints this when a comparison fails. Of the history only the length is shown, so
    // a difference in the moves alone is not visible here.
    out << s.fen << " key " << s.hashKey << " history " << s.history.size() << " plyBase " << s.plyBase << " setup "
        << s.setupFen.value_or("none") << " clocks " << s.halfMoveClock << "/" << s.reversiblePlies << " draw "
        << s.drawn << "/" << s.drawReason << " castled " << s.whiteCastled << s.blackCastled << " start "
        << s.fromStartPosition << " kings " << s.kingSquares[0] << "," << s.kingSquares[1] << " material "
        << s.material[0] << "," << s.material[1] << " pawns " << s.pawnCount[0] << "," << s.pawnCount[1] << " sums "
        << s.pieceSquareSum[0] << "," << s.pieceSquareSum[1] << " repetitions " << s.repetitions << " consistency '"
        << s.consistency << "'";
    return out;
}

bool play(Position& position, MoveGenerator& generator, const std::string& moves)
{
    std::istringstream in(moves);
    std::string text;
    // Each move is looked up in the position reached so far, so the generator must belong to this
    // position. When a lookup fails, the moves already played stay on the board.
    while (in >> text) {
        std::optional<Move> move = generator.findMove(text, 0);
        if (!move)
            return false;
        position.makeMove(*move);
    }
    return true;
}

std::vector<std::string> dumpLines(Position& position)
{
    ConsoleCapture console;
    position.dump();
    return testsupport::lines(console.text());
}

ConsoleCapture::ConsoleCapture()
    : saved(Main::interfaceMode())
{
    Main::setInterfaceMode(InterfaceMode::TEXT);
    testing::internal::CaptureStdout();
}

ConsoleCapture::~ConsoleCapture()
{
    // The capture is still open when text() was not called, for example as an exception unwinds.
    // Mode and stdout are then restored and the output dropped.
    if (capturing)
        text();
}

std::string ConsoleCapture::text()
{
    Main::setInterfaceMode(saved);
    capturing = false;
    return testing::internal::GetCapturedStdout();
}

std::vector<PerftCase> perftCases()
{
    std::ifstream in(std::string(MORVAIN_DATA_DIR) + "/perft.epd");
    if (!in)
        throw std::runtime_error("cannot read " MORVAIN_DATA_DIR "/perft.epd");
    std::vector<PerftCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        size_t semicolon = line.find(';');
        if (semicolon == std::string::npos)
            continue;
        PerftCase perftCase;
        perftCase.fen = line.substr(0, line.find_last_not_of(' ', semicolon - 1) + 1);
        std::istringstream rest(line.substr(semicolon));
        std::string field;
        uint64_t count = 0;
        // Reads pairs such as ";D1 20", where skipping two characters of the field leaves the
        // depth. From ";D1 20 ;D3 8902" the counts become 0, 20, 0, 8902, the resize filling the
        // gap at depth 2.
        while (rest >> field >> count) {
            int depth = std::stoi(field.substr(2));
            if (static_cast<int>(perftCase.counts.size()) <= depth)
                perftCase.counts.resize(depth + 1, 0);
            perftCase.counts[depth] = count;
        }
        cases.push_back(perftCase);
    }
    return cases;
}

namespace {

struct PerftRun {
    Position& position;
    MoveGenerator& generator;
    bool checkEveryNode;
    std::vector<MoveList> lists;

    // The ASSERT_ macros leave a function by a plain return, so this one is void and count() has
    // to ask for a fatal failure afterwards.
    void check(const std::string& fen, uint64_t key, const char* when, const Move& move)
    {
        std::string problem = position.consistencyProblem();
        ASSERT_EQ(problem, "") << when << " " << move.toString() << " from " << fen;
        ASSERT_EQ(position.toFen(), fen) << when << " " << move.toString();
        ASSERT_EQ(position.hashKey, key) << when << " " << move.toString() << " from " << fen;
    }

    uint64_t count(int depth)
    {
        // One list per depth: the recursion at depth - 1 fills its own list while this one is
        // still being walked.
        MoveList& list = lists[depth];
        // Taken before any move is made, as leavesKingAttacked is told whether the mover was in
        // check beforehand.
        const bool inCheck = position.isCheck(position.lastMove());
        generator.generateMoves(list, false, true, false);
        const std::string fen = checkEveryNode ? position.toFen() : std::string();
        const uint64_t key = position.hashKey;
        uint64_t leaves = 0;
        for (const Move& move : list) {
            position.makeMove(move);
            if (checkEveryNode) {
                std::string problem = position.consistencyProblem();
                EXPECT_EQ(problem, "") << "after " << move.toString() << " from " << fen;
                if (!problem.empty())
                    return 0;
            }
            // Legality is settled only after the move is made. A move that leaves the king
            // attacked adds nothing but is still taken back. At depth 1 the legal move itself is
            // the leaf, so no further list is generated.
            if (!position.leavesKingAttacked(move, inCheck))
                leaves += depth == 1 ? 1 : count(depth - 1);
            position.unmakeMove();
            if (checkEveryNode) {
                check(fen, key, "after taking back", move);
                if (testing::Test::HasFatalFailure())
                    return 0;
            }
        }
        return leaves;
    }
};

} // namespace

uint64_t perft(Position& position, MoveGenerator& generator, int depth, bool checkEveryNode)
{
    // The depth indexes the lists directly, so depth + 1 of them are needed and number 0 stays
    // unused. Depth 0 counts the root as its one leaf.
    PerftRun run { position, generator, checkEveryNode, std::vector<MoveList>(depth + 1) };
    return depth <= 0 ? 1 : run.count(depth);
}

} // namespace boardtest
