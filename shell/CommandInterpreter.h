#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Evaluator;
class Game;
class MoveGenerator;
class Position;
class SearchEngine;

// The console and XBoard interpreter over one Game: protocol words first,
// then the console commands, then moves in coordinate text.
class CommandInterpreter {
public:
    using Tokens = std::vector<std::string>;

    explicit CommandInterpreter(Game& game);
    CommandInterpreter(const CommandInterpreter&) = delete;
    CommandInterpreter& operator=(const CommandInterpreter&) = delete;

    // One line; false only for "exit" and "quit".
    bool execute(const Tokens& tokens);
    // True when the line was a protocol command (or an ignored word) and was carried out.
    bool executeProtocolCommand(const Tokens& tokens);
    // True when the line was a console command and was carried out.
    bool executeCommand(const Tokens& tokens);
    // The board dump and an empty line, in the text console only.
    void printBoard();

    // Self-tests. generatorTest generates the board's moves n times as the
    // search does; perft counts the nodes of the legal move tree below the
    // board into perftNodes, every inner node and the root included, leaving
    // out moves into positions drawn by rule.
    void generatorTest(int n);
    void perft(int depth);
    // Runs the suite of an EPD file through the engine and scores its choices
    // against the best moves; the records go to the results file "epdtest".
    void epdTest(const std::string& fileName);

private:
    // Each returns true when the command was carried out; a group's errors are
    // handled by its caller.
    bool setupCommand(const Tokens& tokens); // dropped silently when they fail
    bool fileCommand(const Tokens& tokens); // dropped silently when they fail
    bool pathCommand(const Tokens& tokens); // dropped silently when it fails
    bool generalCommand(const Tokens& tokens); // reported when they fail
    bool engineCommand(const Tokens& tokens); // reported when they fail
    bool selfTestCommand(const Tokens& tokens); // dropped silently when they fail
    // The "generatortest" and "perftest" commands: run, print the board and
    // the time. A perft depth outside 0..SearchEngine::MAX_DEPTH is refused
    // with a message and changes nothing.
    void timeGeneratorTest(int n);
    void timePerft(int depth);

    void stopPondering();
    void answerUserMove(const Tokens& tokens);
    void saveGame(const std::string& fileName);
    // Legal moves may be looked for only on a board both kings can play on.
    bool canPlay() const;

    Game& game;
    Position& board;
    MoveGenerator& generator;
    Evaluator& evaluator;
    SearchEngine& engine;
    // 64 bits: deep trees count far beyond an int.
    uint64_t perftNodes = 0;
    // The engine's level mode and depth as the configuration set them; the
    // protocol's "new" brings them back.
    const int startLevelMode;
    const int startDepthLimit;
    // The side the engine plays, set whenever it is asked to move, and
    // whether it only follows the moves ("force" until "go").
    struct Session {
        int engineSide = 1;
        bool forceMode = false;
    };
    Session session;
};
