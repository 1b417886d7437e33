#pragma once

#include "ConfigFile.h"
#include "Evaluator.h"
#include "FenList.h"
#include "Game.h"
#include "Main.h"
#include "MorvainProcess.h"
#include "MoveGenerator.h"
#include "MoveList.h"
#include "Position.h"
#include "SearchEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// A Game built from the shipped configuration with some keys changed, in a
// working directory of its own (the log and the book live there). The window
// mode keeps every echo and log line off the test's output.
class EngineFixture : public ::testing::Test {
protected:
    // No random terms, a small table, one worker.
    static std::map<std::string, std::string> quietSettings()
    {
        return { { "Evaluator.MaxRandomValue", "0" }, { "Algorithm.RandomMistakesPercent", "0" },
            { "TranspositionTableMemory(MB)", "16" }, { "LogicalProcessorsCount", "1" } };
    }

    void SetUp() override { Main::setInterfaceMode(InterfaceMode::GRAPHIC); }
    // The engine's threads end before the working directory goes.
    void TearDown() override { game.reset(); }

    void build(std::map<std::string, std::string> changes = {}, const std::vector<std::string>& removed = {})
    {
        std::map<std::string, std::string> settings = quietSettings();
        for (const auto& [key, value] : changes)
            settings[key] = value;
        config = std::make_unique<ConfigFile>(ConfigFile::fromText(testsupport::configWith(settings, removed)));
        game = std::make_unique<Game>(*config);
    }

    Position& position() { return game->getPosition(0); }
    SearchEngine& engine() { return game->getEngine(); }

    void setFen(const std::string& fen) { game->setBoardFromFen(fen); }

    // The legal move of position 0 with the given coordinate text.
    Move legalMove(const std::string& text)
    {
        std::optional<Move> move = game->getMoveGenerator(0).findMove(text);
        if (!move)
            throw std::runtime_error("no legal move " + text);
        return *move;
    }

    static std::vector<std::string> searchPositions() { return fenlist::read(fenlist::searchPositionsFile()); }

    testsupport::InWorkDir cwd;
    const testsupport::WorkDir& dir = cwd.workDir();
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<Game> game;
};
