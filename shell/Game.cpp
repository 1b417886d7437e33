#include "Game.h"

#include "BitBoardEvaluator.h"
#include "BitBoardMoveGenerator.h"
#include "BitBoardPosition.h"
#include "ClassicBoardEvaluator.h"
#include "ClassicBoardMoveGenerator.h"
#include "ClassicBoardPosition.h"
#include "ConfigFile.h"
#include "ExtendedBoardEvaluator.h"
#include "ExtendedBoardMoveGenerator.h"
#include "ExtendedBoardPosition.h"
#include "GameFile.h"
#include "Main.h"
#include "MoveGenerator.h"
#include "Position.h"
#include "SearchEngine.h"
#include "TableSizing.h"
#include "TranspositionTable.h"

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

int availableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

// A worker count is read up to this, and then cut to MAX_WORKERS.
constexpr int MAX_CONFIGURED_WORKERS = 4 * Game::MAX_WORKERS;

using BuildSet = void (*)(const ConfigFile&, int, bool, std::unique_ptr<Evaluator>&, std::unique_ptr<Position>&,
    std::unique_ptr<MoveGenerator>&);

// One worker set of a structure: the evaluator, a position on its tables and
// the position's generator.
template<class E, class P, class G>
void buildStructure(const ConfigFile& config, int workers, bool isFirstWorker, std::unique_ptr<Evaluator>& evaluator,
    std::unique_ptr<Position>& position, std::unique_ptr<MoveGenerator>& generator)
{
    auto structureEvaluator = std::make_unique<E>(config);
    auto structurePosition = std::make_unique<P>(structureEvaluator->positionTables(), config, workers, isFirstWorker);
    structureEvaluator->setPosition(*structurePosition);
    generator = std::make_unique<G>(*structurePosition);
    evaluator = std::move(structureEvaluator);
    position = std::move(structurePosition);
}

} // namespace

Game::Game(const ConfigFile& config)
{
    // Step 1. Worker count
    int n;
    if (config.getString("LogicalProcessorsCount") == "Auto")
        n = availableProcessors();
    else
        n = config.getInt("LogicalProcessorsCount", 1, MAX_CONFIGURED_WORKERS);
    n = std::min(n, MAX_WORKERS);

    // Step 2. The count is shown
    Main::showMessage("ProcessorsCount = " + std::to_string(n), false);

    // Step 3. Board structure
    std::string structure = config.getString("BoardStructure");

    // Step 4. The worker sets, 0 first, and the probe set; only complete
    // sets are kept.
    try {
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<Evaluator> evaluator;
            std::unique_ptr<Position> position;
            std::unique_ptr<MoveGenerator> generator;
            buildWorkerSet(config, structure, n, i == 0, evaluator, position, generator);
            evaluators.push_back(std::move(evaluator));
            positions.push_back(std::move(position));
            moveGenerators.push_back(std::move(generator));
        }
        // The probe needs no repetition memory, so its table is sized as
        // for the largest worker count. Its messages stay off the console:
        // it is no worker.
        Main::QuietScope quiet;
        buildWorkerSet(config, structure, MAX_WORKERS, false, probeEvaluator, probePosition, probeGenerator);
    } catch (const std::bad_alloc&) {
        // The repetition tables grow with the transposition table.
        transpositionTableMemoryUnavailable(config);
    } catch (const std::exception& error) {
        Main::reportException(error);
    }

    // Step 5. The search engine over all worker sets.
    try {
        std::vector<Position*> workerPositions;
        std::vector<MoveGenerator*> workerGenerators;
        std::vector<Evaluator*> workerEvaluators;
        for (size_t i = 0; i < positions.size(); ++i) {
            workerPositions.push_back(positions[i].get());
            workerGenerators.push_back(moveGenerators[i].get());
            workerEvaluators.push_back(evaluators[i].get());
        }
        engine = std::make_unique<SearchEngine>(workerPositions, workerGenerators, workerEvaluators, config);
    } catch (const std::bad_alloc&) {
        transpositionTableMemoryUnavailable(config);
    } catch (const std::exception& error) {
        Main::reportException(error);
    }

    // Step 6. Banner
    for (int i = 0; i < 4; ++i)
        Main::showMessage("", false);
    Main::showMessage(Main::title, false);
    Main::showMessage("", false);
}

Game::~Game() = default;

std::optional<uint64_t> Game::tableMemory(const ConfigFile& config)
{
    auto count = config.entries().find("LogicalProcessorsCount");
    if (count == config.entries().end())
        return std::nullopt;
    int n = 0;
    if (count->second == "Auto")
        n = availableProcessors();
    else if (!ConfigFile::parseInt(count->second, n) || n < 1 || n > MAX_CONFIGURED_WORKERS)
        return std::nullopt;
    n = std::min(n, MAX_WORKERS);
    std::optional<int> megabytes = configuredTableMegabytes(config);
    std::optional<int> entries = configuredTableEntries(config);
    if (!megabytes || !entries)
        return std::nullopt;
    const uint64_t tableEntries = static_cast<uint64_t>(*entries);
    const uint64_t taken = TranspositionTable::bytesFor(*entries)
        + static_cast<uint64_t>(n) * repetitionTableLength(tableEntries, n)
        + repetitionTableLength(tableEntries, MAX_WORKERS);
    return std::max(static_cast<uint64_t>(*megabytes) << 20, taken);
}

void Game::buildWorkerSet(const ConfigFile& config, const std::string& structure, int workers, bool isFirstWorker,
    std::unique_ptr<Evaluator>& evaluator, std::unique_ptr<Position>& position,
    std::unique_ptr<MoveGenerator>& generator)
{
    BuildSet build = nullptr;
    if (structure == "BitBoard")
        build = buildStructure<BitBoardEvaluator, BitBoardPosition, BitBoardMoveGenerator>;
    else if (structure == "ClassicBoard")
        build = buildStructure<ClassicBoardEvaluator, ClassicBoardPosition, ClassicBoardMoveGenerator>;
    else if (structure == "ExtendedBoard")
        build = buildStructure<ExtendedBoardEvaluator, ExtendedBoardPosition, ExtendedBoardMoveGenerator>;
    if (!build) {
        Main::log("Error in config file. BoardStructure not set properly.", true, true);
        Main::log("", true, false);
        Main::exitProcess(-1);
    }
    Main::showMessage("Structure " + structure, false);
    Main::showMessage("", false);
    build(config, workers, isFirstWorker, evaluator, position, generator);
}

Position& Game::getPosition(int)
{
    return *positions.at(0);
}

MoveGenerator& Game::getMoveGenerator(int)
{
    return *moveGenerators.at(0);
}

Evaluator& Game::getEvaluator(int worker)
{
    return *evaluators.at(worker);
}

void Game::clear(int)
{
    for (auto& position : positions)
        position->clear(true);
}

void Game::newGame(int)
{
    for (auto& position : positions)
        position->newGame(true);
}

void Game::setField(int file, int rank, char piece, bool)
{
    if (file < 0 || file > 7 || rank < 0 || rank > 7)
        throw std::invalid_argument("no square at file " + std::to_string(file) + ", rank " + std::to_string(rank));
    for (auto& position : positions)
        position->setField(file, rank, piece, true);
}

void Game::setEnPassantFile(int file)
{
    if (file < -1 || file > 7)
        throw std::invalid_argument("no en-passant file " + std::to_string(file));
    for (auto& position : positions)
        position->setEnPassantFile(file);
}

void Game::setCastlingFlags(int bits)
{
    if (bits < 0 || bits > 15)
        throw std::invalid_argument("no castling rights " + std::to_string(bits));
    for (auto& position : positions)
        position->setCastlingFlags(bits);
}

void Game::setSideToMove(int side)
{
    if (side != 0 && side != 1)
        throw std::invalid_argument("no side " + std::to_string(side));
    for (auto& position : positions)
        position->setSideToMove(side);
}

void Game::setBoardFromFen(const std::string& fen)
{
    std::string problem = Position::fenProblem(fen);
    if (!problem.empty())
        throw std::invalid_argument(problem);
    for (auto& position : positions)
        position->setBoardFromFen(fen);
}

void Game::loadBoard(const std::string& fileName, int index)
{
    BenchRecord record;
    try {
        record = BenchRecord::read(fileName, index);
    } catch (const std::exception& error) {
        Main::log("loadboard " + Main::echoed(fileName), false, false);
        Main::log("", false, false);
        Main::reportException(error);
        return;
    }
    for (auto& position : positions) {
        Main::log("loadboard " + Main::echoed(fileName), false, false);
        Main::log("", false, false);
        record.applyTo(*position);
    }
}

std::vector<std::string> Game::loadGame(const std::string& fileName)
{
    std::vector<std::string> comments;
    std::string problem;
    try {
        problem = loadGame(GameRecord::read(fileName), comments);
    } catch (const std::runtime_error& error) {
        Main::log("loadgame" + Main::echoed(fileName), false, false);
        Main::log("", false, false);
        Main::reportException(error);
        return {};
    }
    if (!problem.empty())
        Main::log(problem, true, true);
    return comments;
}

GameRecord Game::loadablePart(const GameRecord& record)
{
    // The record is played on the probe to find how far it is good; exactly
    // that part is applied to every worker, so that all stay alike. Without a
    // probe (a start that failed part-way) worker 0 stands in.
    std::vector<std::string> ignored;
    GameRecord good = record;
    if (probePosition)
        good = record.applyTo(*probePosition, *probeGenerator, ignored);
    else if (!positions.empty())
        good = record.applyTo(*positions[0], *moveGenerators[0], ignored);
    if (std::string refusal = good.refusal(); !refusal.empty())
        throw std::runtime_error(refusal);
    return good;
}

std::string Game::loadGame(const GameRecord& record, std::vector<std::string>& comments)
{
    GameRecord good = loadablePart(record);
    comments.clear();
    for (int i = 0; i < workerCount(); ++i) {
        Main::log("loadgame" + Main::echoed(record.fileName()), false, false);
        Main::log("", false, false);
        comments.clear();
        good.applyTo(*positions[i], *moveGenerators[i], comments);
    }
    return good.problem();
}

void Game::makeMove(const Move& move)
{
    for (auto& position : positions)
        position->makeMove(move);
}

void Game::unmakeMove()
{
    if (positions.empty() || positions[0]->historySize() == 0)
        throw std::invalid_argument("no move to take back");
    for (auto& position : positions)
        position->unmakeMove();
}

void Game::clearDrawn()
{
    for (auto& position : positions)
        position->clearDrawn();
}

bool Game::noMatePossible(const Position& position)
{
    // Dead by material: kings alone, a single minor piece, or bishops only,
    // all on squares of one colour.
    int minors = 0;
    int others = 0;
    int bishopColours = 0; // bit 0 light, bit 1 dark
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            char piece = static_cast<char>(std::tolower(static_cast<unsigned char>(position.pieceCharAt(file, rank))));
            if (piece == 'b') {
                ++minors;
                bishopColours |= (file + rank) % 2 == 0 ? 2 : 1;
            } else if (piece == 'n') {
                ++minors;
                ++others;
            } else if (piece != 'k' && piece != '.') {
                return false;
            }
        }
    }
    return minors <= 1 || (others == 0 && bishopColours != 3);
}

bool Game::checkGameEnd(bool claimDraws, bool announce)
{
    Position& position = getPosition(0);
    // A board that cannot be played (an edit in progress) has no end to find.
    if (!position.playabilityProblem().empty())
        return false;
    MoveList moves;
    getMoveGenerator(0).generateMoves(moves, false, false, false);
    bool inCheck = position.isAttacked(position.kingSquares[position.sideToMove]);

    // A mate stands even where a draw rule would call the position drawn.
    if (moves.empty() && inCheck) {
        if (announce)
            Main::log(position.sideToMove == 1 ? "1-0 {White mates}" : "0-1 {Black mates}", true, true);
        return true;
    }
    // The search scores every pawnless ending with at most a minor piece a
    // side as drawn, but only one where no mate can arise ends the game: a
    // knight against a bishop can still be mated, and a GUI refuses the claim.
    // Such a position ends it however it came about, by a capture or set up.
    const bool dead = noMatePossible(position);
    if (dead || (position.drawn && position.drawReason != DrawReason::INSUFFICIENT_MATERIAL)) {
        int reason = dead ? DrawReason::INSUFFICIENT_MATERIAL : position.drawReason;
        if (claimDraws || reason == DrawReason::INSUFFICIENT_MATERIAL) {
            if (announce) {
                if (reason == DrawReason::INSUFFICIENT_MATERIAL)
                    Main::log("1/2-1/2 {Draw by insufficient material}", true, true);
                else if (reason == DrawReason::FIFTY_MOVES)
                    Main::log("1/2-1/2 {Draw by 50 move rule}", true, true);
                else if (reason == DrawReason::REPETITION)
                    Main::log("1/2-1/2 {Draw by triple repetition}", true, true);
            }
            Main::log("", true, false);
            return true;
        }
    }
    if (!moves.empty())
        return false;
    if (announce)
        Main::log("1/2-1/2 {Stalemate}", true, true);
    return true;
}

std::optional<std::string> Game::parseSan(
    Position& position, MoveGenerator& generator, const std::string& san, bool play)
{
    return MoveGenerator::parseSan(position, generator, san, play);
}
