// The split search's speed-up: the search positions to a fixed depth with
// 1, 2, 4 and 8 workers, the opening book off and the table cleared before
// each position; time, nodes and speed-up against one worker. The machine
// may be shared: each count runs several times and the fastest run counts.
//
//   parallel_bench [--depth N] [--runs N] [--structure NAME] [--positions FILE] [--workers N,N,...]
#include "BenchSupport.h"
#include "ConfigFile.h"
#include "Game.h"
#include "Main.h"
#include "SearchEngine.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Copies the shipped settings as text without the two keys under test, then appends each of them
// once, so the result cannot hold two values for either. Everything else stays as shipped, which
// leaves the structure and the worker count as the only differences.
ConfigFile configFor(const ConfigFile& shipped, const std::string& structure, int workers)
{
    std::string text;
    for (const auto& [key, value] : shipped.entries())
        if (key != "BoardStructure" && key != "LogicalProcessorsCount")
            text += key + " = " + value + "\n";
    text += "BoardStructure = " + structure + "\nLogicalProcessorsCount = " + std::to_string(workers) + "\n";
    return ConfigFile::fromText(text);
}

std::vector<int> parseCounts(const std::string& text)
{
    // "1,2,4" becomes { 1, 2, 4 }. The order is kept and matters, because main takes its baseline
    // from the first count. std::stoi throws on an item that does not start with a number.
    std::vector<int> counts;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        counts.push_back(std::stoi(item));
    return counts;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string source = MORVAIN_SOURCE_DIR;
    std::string positionsFile = source + "/tests/data/search-positions.fen";
    std::string structure = "BitBoard";
    int depth = 9;
    int runs = 3;
    std::vector<int> counts = { 1, 2, 4, 8 };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option is accepted only with a value after it, so an option left alone at the end
        // of the line falls through to the usage text.
        if (arg == "--depth" && i + 1 < argc)
            depth = std::stoi(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::stoi(argv[++i]));
        else if (arg == "--structure" && i + 1 < argc)
            structure = argv[++i];
        else if (arg == "--positions" && i + 1 < argc)
            positionsFile = argv[++i];
        else if (arg == "--workers" && i + 1 < argc)
            counts = parseCounts(argv[++i]);
        else {
            std::cerr << "usage: parallel_bench [--depth N] [--runs N] [--structure NAME] [--positions FILE] "
                         "[--workers N,N,...]\n";
            return 2;
        }
    }
    const ConfigFile shipped(source + "/Morvain.config");
    // Read before the scratch directory is entered, so that a relative --positions path refers to
    // the directory the bench was started in.
    const std::vector<std::string> fens = bench::readPositions(positionsFile);

    const std::filesystem::path work = bench::enterScratchDirectory("morvain-parallel-bench");

    std::printf("%s, depth %d over %zu positions, fastest of %d runs, %u processors\n", structure.c_str(), depth,
        fens.size(), runs, std::thread::hardware_concurrency());
    double baseline = 0;
    for (int workers : counts) {
        // The worker count reaches the engine through its configuration, so every count gets a
        // Game of its own.
        Game game(configFor(shipped, structure, workers));
        SearchEngine& engine = game.getEngine();
        engine.setUseOpeningBook(false);
        uint64_t nodes = 0;
        double seconds = 0;
        for (int run = 0; run < runs; ++run) {
            uint64_t runNodes = 0;
            double runSeconds = 0;
            for (const std::string& fen : fens) {
                game.setBoardFromFen(fen);
                engine.clearTranspositionTable();
                engine.setLevelMode(LevelMode::DEPTH);
                engine.setDepthLimit(depth);
                // The clock covers think() alone; setting up the board and clearing the table stay
                // outside it.
                const auto start = Clock::now();
                engine.think();
                runSeconds += std::chrono::duration<double>(Clock::now() - start).count();
                runNodes += engine.totalNodes();
            }
            // Time and nodes are taken from the same run, which keeps nodes per second consistent.
            // The first run is taken unconditionally because seconds starts at 0 and no run could
            // beat that.
            if (run == 0 || runSeconds < seconds) {
                seconds = runSeconds;
                nodes = runNodes;
            }
        }
        // Set once, by the first count in the list. With a baseline of 8.0 s, a later count that
        // needs 2.5 s prints a speed-up of 3.20.
        if (baseline == 0)
            baseline = seconds;
        std::printf("%2d workers %8.3f s %12llu nodes %12.0f nodes/s  speed-up %5.2f\n", workers, seconds,
            static_cast<unsigned long long>(nodes), static_cast<double>(nodes) / seconds, baseline / seconds);
        std::fflush(stdout);
    }

    // Steps out of the scratch directory before deleting it. The error-code overloads keep a
    // failed clean-up from throwing after the results are printed.
    std::error_code ignored;
    std::filesystem::current_path(source, ignored);
    std::filesystem::remove_all(work, ignored);
    return 0;
}
