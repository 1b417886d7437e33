// Speed of the search: nodes per second of one worker over the search
// positions, next to what other engines report for the same positions at the
// same fixed time; then the time each clock level lets a move use.
//
//   morvain_bench [--config FILE] [--positions FILE] [--movetime MS] [--depth N] [--no-peers]

#include "BenchSupport.h"
#include "ConfigFile.h"
#include "Game.h"
#include "Main.h"
#include "Position.h"
#include "SearchEngine.h"
#include "UciPeer.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The cast cuts off fractions, so 1.9 ms counts as 1.
int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct Totals {
    uint64_t nodes = 0;
    int64_t ms = 0;
    // 500000 nodes in 250 ms give 1000 * 500000 / 250 = 2000000 per second. A total of 0 ms,
    // possible with very short searches, gives 0 instead of a division by zero.
    double nps() const { return ms > 0 ? 1000.0 * static_cast<double>(nodes) / static_cast<double>(ms) : 0; }
};

void report(const std::string& name, const Totals& totals)
{
    std::printf("%-22s %12llu nodes %8lld ms %10.0f nodes/s\n", name.c_str(),
        static_cast<unsigned long long>(totals.nodes), static_cast<long long>(totals.ms), totals.nps());
    std::fflush(stdout);
}

// One search per position with a cleared table; level set by prepare.
Totals searchAll(Game& game, const std::vector<std::string>& fens, const std::function<void(SearchEngine&)>& prepare)
{
    SearchEngine& engine = game.getEngine();
    Totals totals;
    for (const std::string& fen : fens) {
        game.setBoardFromFen(fen);
        engine.clearTranspositionTable();
        // Runs for every position, after the board is set and before the clock starts, so the
        // level is in force for each search and costs no measured time.
        prepare(engine);
        auto start = Clock::now();
        engine.think();
        totals.ms += msSince(start);
        totals.nodes += engine.totalNodes();
    }
    return totals;
}

// Time a move takes under a level, against the hard limit the level sets.
void measureLevel(Game& game, const std::string& fen, const std::string& name,
    const std::function<void(SearchEngine&)> level, int64_t limitMs)
{
    SearchEngine& engine = game.getEngine();
    game.setBoardFromFen(fen);
    // Cleared once for the whole series, not between the moves.
    engine.clearTranspositionTable();
    engine.setLevelMode(LevelMode::TIME);
    level(engine);
    int64_t longest = 0;
    int64_t total = 0;
    const int moves = 5;
    for (int i = 0; i < moves; ++i) {
        auto start = Clock::now();
        engine.think();
        int64_t spent = msSince(start);
        longest = std::max(longest, spent);
        total += spent;
        // Sets the level again outside the measured time, so that each move starts from the same
        // clock whatever the one before it used. The call after the last move has no search to
        // serve.
        level(engine);
    }
    // limitMs is only printed next to the results, not checked against them. The mean is a
    // whole-number division: 1203 ms over 5 moves prints 240.
    std::printf("%-34s limit %6lld ms  longest %6lld ms  mean %6lld ms\n", name.c_str(),
        static_cast<long long>(limitMs), static_cast<long long>(longest), static_cast<long long>(total / moves));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::string source = MORVAIN_SOURCE_DIR;
    std::string configFile = source + "/Morvain.config";
    std::string positionsFile = source + "/tests/data/search-positions.fen";
    int movetime = 1000;
    int depth = 7;
    bool peers = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--config")
            configFile = next();
        else if (arg == "--positions")
            positionsFile = next();
        else if (arg == "--movetime")
            movetime = std::stoi(next());
        else if (arg == "--depth")
            depth = std::stoi(next());
        else if (arg == "--no-peers")
            peers = false;
        else {
            std::cerr << "usage: morvain_bench [--config FILE] [--positions FILE] [--movetime MS] [--depth N] "
                         "[--no-peers]\n";
            return 2;
        }
    }

    // Both files are read before the scratch directory is entered, so relative paths on the
    // command line refer to the starting directory.
    std::vector<std::string> fens = bench::readPositions(positionsFile);
    ConfigFile config(configFile);
    const std::filesystem::path work = bench::enterScratchDirectory("morvain-search-bench");
    Game game(config);
    SearchEngine& engine = game.getEngine();
    engine.setUseOpeningBook(false);

    std::printf("%zu positions, one worker\n\n", fens.size());
    // Two views of the same positions: first a fixed depth, where the time varies, then a fixed
    // time, where the depth varies. Both use the same Game, so each callback sets the mode as well
    // as its limit.
    report("Morvain depth " + std::to_string(depth), searchAll(game, fens, [depth](SearchEngine& e) {
        e.setLevelMode(LevelMode::DEPTH);
        e.setDepthLimit(depth);
    }));
    report("Morvain " + std::to_string(movetime) + " ms", searchAll(game, fens, [movetime](SearchEngine& e) {
        e.setLevelMode(LevelMode::TIME);
        e.setMoveTime(movetime);
    }));

    if (peers) {
        struct Peer {
            std::string name;
            std::vector<std::string> command;
        };
        const Peer list[] = {
            { "glaurung", { "/usr/games/glaurung" } },
            { "gnuchess -u", { "/usr/games/gnuchess", "-u" } },
            { "toga2", { "/usr/games/toga2" } },
            { "stockfish", { "/usr/games/stockfish" } },
        };
        for (const Peer& peer : list) {
            // A peer that is not installed, or stops answering, makes UciPeer throw. Catching
            // inside the loop costs only that peer its row, and its partial totals are dropped
            // because report() comes last.
            try {
                UciPeer uci(peer.command);
                Totals totals;
                for (const std::string& fen : fens) {
                    // Nodes and time both come from the peer's own report, so delays on the pipes
                    // do not enter its rate.
                    UciPeer::Result result = uci.searchFor(fen, movetime);
                    totals.nodes += result.nodes;
                    totals.ms += result.ms;
                }
                report(peer.name + " " + std::to_string(movetime) + " ms", totals);
            } catch (const std::exception& e) {
                std::printf("%-22s not measured: %s\n", peer.name.c_str(), e.what());
            }
        }
    }

    std::printf("\nTime per move under the clock levels (5 moves each from one position)\n");
    // The fifth position if there are that many, otherwise the first. All levels use the same one,
    // so their times can be compared.
    const std::string fen = fens.size() > 4 ? fens[4] : fens[0];
    measureLevel(
        game, fen, "st 1", [](SearchEngine& e) { e.setMoveTime(1000); }, 1000);
    // The label is written as xboard commands, where time counts hundredths of a second: "time
    // 1000" is the 10000 ms passed to setTimeLeft. The limit shown is an eighth of that, 1250 ms.
    measureLevel(
        game, fen, "level 0 0:10 0.1, time 1000",
        [](SearchEngine& e) {
            e.setLevel(0, 10000, 100);
            e.setTimeLeft(10000);
        },
        10000 / 8);
    // A one-minute clock with only 5 s left: the limit follows the remaining time, 5000 / 8 = 625
    // ms, not the full minute.
    measureLevel(
        game, fen, "level 40 1 0, time 500",
        [](SearchEngine& e) {
            e.setLevel(40, 60000, 0);
            e.setTimeLeft(5000);
        },
        5000 / 8);
    // No remaining time is given here, so the limit is worked out from the full minute: 60000 / 8
    // = 7500 ms.
    measureLevel(
        game, fen, "level 0 1 0, fresh clock", [](SearchEngine& e) { e.setLevel(0, 60000, 0); }, 60000 / 8);
    // The working directory is moved away before the scratch directory is deleted, and errors are
    // ignored because the results are already out.
    std::error_code ignored;
    std::filesystem::current_path(source, ignored);
    std::filesystem::remove_all(work, ignored);
    return 0;
}
