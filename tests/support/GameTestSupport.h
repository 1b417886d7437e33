#pragma once

// In-process helpers for tests that drive a Game directly: a private working
// directory (for "Morvain.log" and game files) and games built from the
// shipped configuration with some keys changed.
#include "ConfigFile.h"
#include "Game.h"
#include "MorvainProcess.h"
#include "MoveGenerator.h"
#include "Position.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace gametest {

using testsupport::InWorkDir;

// A small transposition table keeps the positions' repetition tables small.
inline std::unique_ptr<Game> makeGame(int workers, std::map<std::string, std::string> values = {})
{
    values.emplace("LogicalProcessorsCount", std::to_string(workers));
    values.emplace("TranspositionTableMemory(MB)", "1");
    return std::make_unique<Game>(ConfigFile::fromText(testsupport::configWith(values)));
}

// Every worker position equals position 0: key, FEN, history and draw state.
inline testing::AssertionResult workersInStep(Game& game)
{
    Position& first = game.getPosition(0);
    for (int i = 1; i < game.workerCount(); ++i) {
        Position& other = game.workerPosition(i);
        if (other.hashKey != first.hashKey || other.toFen() != first.toFen()
            || other.historySize() != first.historySize() || other.drawn != first.drawn
            || other.fromStartPosition != first.fromStartPosition)
            return testing::AssertionFailure()
                << "worker " << i << " has " << other.toFen() << " (hash " << other.hashKey << "), worker 0 "
                << first.toFen() << " (hash " << first.hashKey << ")";
    }
    return testing::AssertionSuccess();
}

// Plays coordinate moves on every worker through the Game.
inline void play(Game& game, std::initializer_list<const char*> moves)
{
    for (const char* text : moves) {
        std::optional<Move> move = game.getMoveGenerator(0).findMove(text);
        ASSERT_TRUE(move.has_value()) << text;
        game.makeMove(*move);
    }
}

} // namespace gametest
