#pragma once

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

    bool isForceMode() const { return forceMode; }
    int getEngineSide() const { return engineSide; }

private:
    // Each returns true when the command was carried out; a group's errors are
    // handled by its caller.
    bool setupCommand(const Tokens& tokens); // dropped silently when they fail
    bool fileCommand(const Tokens& tokens); // dropped silently when they fail
    bool generalCommand(const Tokens& tokens); // reported when they fail
    bool engineCommand(const Tokens& tokens); // reported when they fail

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
    int engineSide = 1;
    bool forceMode = false;
};
