#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ConfigFile;
class Evaluator;
class GameRecord;
class MoveGenerator;
class Position;
class SearchEngine;
struct Move;

// One engine configuration: for every worker (search thread) an evaluator, a
// position and a move generator of the configured board structure. Position 0
// is the game's own; every change goes through a broadcast here, which applies
// it to all workers in order, 0 first, so that every copy stays identical.
//
// Broadcasts are all or nothing: each one checks its change before the first
// worker is touched and throws std::invalid_argument (or std::runtime_error
// for files) when it refuses, leaving every worker as it was. A damaged game
// file is the exception: what comes before the fault is loaded on all alike.
class Game {
public:
    // The factory: reads "LogicalProcessorsCount" and "BoardStructure" and
    // builds the worker sets, echoing their settings in the text console.
    explicit Game(const ConfigFile& config);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    static constexpr int MAX_WORKERS = 256;

    // The memory the tables of a Game built from config ask for: the
    // megabytes configured for them, or what the transposition table and
    // every position's repetition counters (the probe's included) take when
    // that is more. Nothing when a setting they are sized from is missing or
    // refused; building the Game reports it.
    static std::optional<uint64_t> tableMemory(const ConfigFile& config);

    Position& getPosition(int ignored = 0);
    MoveGenerator& getMoveGenerator(int ignored = 0);
    Evaluator& getEvaluator(int worker);
    int workerCount() const { return static_cast<int>(positions.size()); }
    SearchEngine& getEngine() { return *engine; }
    bool hasEngine() const { return engine != nullptr; }

    Position& workerPosition(int worker) { return *positions.at(worker); }

    // Broadcasts.
    void clear(int ignored = 0);
    void newGame(int ignored = 0);
    void setField(int file, int rank, char piece, bool ignored = true); // file, rank 0..7
    void setEnPassantFile(int file); // -1..7
    void setCastlingFlags(int bits); // 0..15
    void setSideToMove(int side); // 0 or 1
    void setBoardFromFen(const std::string& fen);
    // A failing file is reported here and changes nothing.
    void loadBoard(const std::string& fileName, int index);
    // Reads the file and applies it as below. A file that cannot be read, or
    // of which nothing can be taken, is reported and changes nothing; a
    // damaged one is loaded up to the line at fault and its problem reported.
    // Returns the comment lines applied.
    std::vector<std::string> loadGame(const std::string& fileName);
    // The part of the record that loadGame applies: the set-ups and moves up
    // to the first line or move that cannot be taken, found on a set of its
    // own while the workers stay as they are. Throws std::runtime_error when
    // that part sets nothing up and plays no move (GameRecord::refusal).
    GameRecord loadablePart(const GameRecord& record);
    // Applies the loadable part of the record to every worker; comments
    // receives the comment lines of that part. Returns the record's problem,
    // empty when it applied whole; nothing is reported here. Throws as
    // loadablePart does, with every worker as it was.
    std::string loadGame(const GameRecord& record, std::vector<std::string>& comments);
    void makeMove(const Move& move);
    void unmakeMove();
    void clearDrawn();

    // Whether the game on position 0 is over; announce sends the result text
    // to the user and the log. claimDraws makes the fifty-move and repetition
    // draws count; a position no mate can arise from is drawn either way.
    bool checkGameEnd(bool claimDraws, bool announce);
    // No sequence of moves can mate: kings alone, one minor piece, or bishops
    // on one colour only.
    static bool noMatePossible(const Position& position);

    // The coordinate text of the legal move that a SAN text names, or none;
    // play makes it on that one position. Throws std::invalid_argument when
    // the text is too short to read.
    static std::optional<std::string> parseSan(
        Position& position, MoveGenerator& generator, const std::string& san, bool play);

private:
    void buildWorkerSet(const ConfigFile& config, const std::string& structure, int workers, bool isFirstWorker,
        std::unique_ptr<Evaluator>& evaluator, std::unique_ptr<Position>& position,
        std::unique_ptr<MoveGenerator>& generator);

    std::vector<std::unique_ptr<Evaluator>> evaluators;
    std::vector<std::unique_ptr<Position>> positions;
    std::vector<std::unique_ptr<MoveGenerator>> moveGenerators;
    // A silent extra set of the same structure on which a game file is tried
    // before any worker changes.
    std::unique_ptr<Evaluator> probeEvaluator;
    std::unique_ptr<Position> probePosition;
    std::unique_ptr<MoveGenerator> probeGenerator;
    // Declared last so that it goes first: it searches on the sets above.
    std::unique_ptr<SearchEngine> engine;
};
