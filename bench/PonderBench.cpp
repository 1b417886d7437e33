// How long a user's move waits for the pondering search to stop: from the
// stop request until the thread is idle, over the search positions, after
// the search has pondered a while.
//
//   ponder_bench [--config FILE] [--positions FILE] [--ponder MS] [--rounds N]

#include "BenchSupport.h"
#include "ConfigFile.h"
#include "Game.h"
#include "Main.h"
#include "Position.h"
#include "SearchEngine.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

int main(int argc, char** argv)
{
    std::string configFile = std::string(MORVAIN_SOURCE_DIR) + "/Morvain.config";
    std::string positionsFile = std::string(MORVAIN_SOURCE_DIR) + "/tests/data/search-positions.fen";
    int ponderMs = 300;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the option's value and moves i past it, so that the loop does not read the value
        // as another option. An option at the end of the line throws instead.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--config")
            configFile = next();
        else if (arg == "--positions")
            positionsFile = next();
        else if (arg == "--ponder")
            ponderMs = std::stoi(next());
        else if (arg == "--rounds")
            rounds = std::stoi(next());
        else {
            std::cerr << "usage: ponder_bench [--config FILE] [--positions FILE] [--ponder MS] [--rounds N]\n";
            return 2;
        }
    }

    // Positions and configuration are read before the scratch directory is entered, so relative
    // paths refer to the starting directory.
    std::vector<std::string> fens = bench::readPositions(positionsFile);
    ConfigFile config(configFile);
    const std::filesystem::path work = bench::enterScratchDirectory("morvain-ponder-bench");
    Game game(config);
    SearchEngine& engine = game.getEngine();
    engine.setUseOpeningBook(false);
    engine.setPondering(true);
    // Pondering waits for a searched move.
    engine.setLevelMode(LevelMode::DEPTH);
    // Depth 1 keeps this preparatory search short; it is not part of the measurement.
    engine.setDepthLimit(1);
    engine.think();

    std::vector<double> delays;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& fen : fens) {
            game.setBoardFromFen(fen);
            engine.startPondering();
            std::this_thread::sleep_for(std::chrono::milliseconds(ponderMs));
            // Read before the stop request. A search that had already ended by itself would give a
            // delay that measures no stop, so such samples are left out below.
            bool stillPondering = engine.ponderState() != 0;
            auto start = Clock::now();
            engine.stopPondering();
            double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            if (stillPondering)
                delays.push_back(us);
        }
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(work);

    // The percentiles need at least one sample: front() and back() are undefined on an empty
    // vector, and size() - 1 would wrap around.
    if (delays.empty()) {
        std::printf("no pondering search was still running after %d ms\n", ponderMs);
        return 0;
    }
    std::sort(delays.begin(), delays.end());
    // Picks a sample by rank, rounded down, from the sorted delays. With 30 of them, 0.5 gives 0.5
    // * 29 = 14.5, index 14, and 0.9 gives 26.1, index 26. Any q from 0 to 1 stays in range.
    auto at = [&](double q) { return delays[static_cast<size_t>(q * static_cast<double>(delays.size() - 1))]; };
    std::printf("stop request to idle, %zu stops after %d ms of pondering (%d workers):\n", delays.size(), ponderMs,
        game.workerCount());
    std::printf("  min    %8.1f us\n  median %8.1f us\n  p90    %8.1f us\n  max    %8.1f us\n", delays.front(), at(0.5),
        at(0.9), delays.back());
    return 0;
}
