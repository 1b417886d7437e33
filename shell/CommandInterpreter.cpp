#include "CommandInterpreter.h"

#include "ConfigFile.h"
#include "Evaluator.h"
#include "Game.h"
#include "Main.h"
#include "MoveGenerator.h"
#include "OpeningBook.h"
#include "Position.h"
#include "SearchEngine.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <stdexcept>

namespace {

// A decimal integer argument: an optional minus sign and digits only.
int integerArgument(const std::string& text)
{
    int value = 0;
    if (!ConfigFile::parseInt(text, value))
        throw std::invalid_argument("not a number: " + Main::echoed(text));
    return value;
}

// The ranges of the clock's arguments, in the units they are typed in: any
// clock value the engine can keep.
constexpr int64_t MAX_SECONDS = SearchEngine::MAX_CLOCK_MS / 1000;
constexpr int64_t MAX_MINUTES = SearchEngine::MAX_CLOCK_MS / 60000;
constexpr int64_t MAX_CENTISECONDS = SearchEngine::MAX_CLOCK_MS / 10;

[[noreturn]] void outsideRange(
    const std::string& what, int64_t min, int64_t max, const std::string& unit, const std::string& text)
{
    throw std::invalid_argument(
        what + " outside " + std::to_string(min) + ".." + std::to_string(max) + unit + ": " + Main::echoed(text));
}

bool allDigits(const std::string& text)
{
    return text.find_first_not_of("0123456789") == std::string::npos;
}

// The value of a text of digits; nothing when it has more than 18 places,
// which is more than any range here allows.
std::optional<int64_t> digitsValue(const std::string& digits)
{
    const size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    if (digits.size() - first > 18)
        return std::nullopt;
    int64_t value = 0;
    for (size_t i = first; i < digits.size(); ++i)
        value = value * 10 + (digits[i] - '0');
    return value;
}

// A decimal integer within min..max: an optional minus sign and digits only.
// A value outside is refused with its range before anything is worked out
// with it.
int64_t rangedArgument(
    const std::string& text, int64_t min, int64_t max, const std::string& what, const std::string& unit = "")
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || !allDigits(digits))
        throw std::invalid_argument("not a number: " + Main::echoed(text));
    std::optional<int64_t> magnitude = digitsValue(digits);
    if (!magnitude)
        outsideRange(what, min, max, unit, text);
    const int64_t value = negative ? -*magnitude : *magnitude;
    if (value < min || value > max)
        outsideRange(what, min, max, unit, text);
    return value;
}

// Seconds, possibly signed and with a decimal fraction (outside GUIs send
// "0.1"), in milliseconds; digits beyond the millisecond are dropped. A
// magnitude beyond MAX_SECONDS comes back as one second more. Throws when
// the text is no such number.
int64_t secondsValue(const std::string& text)
{
    const size_t point = text.find('.');
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0, point == std::string::npos ? point : point - negative);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (point == std::string::npos && (digits.empty() || !allDigits(digits)))
        throw std::invalid_argument("not a number: " + Main::echoed(text));
    if (point != std::string::npos && (fraction.empty() || !allDigits(fraction) || !allDigits(digits)))
        throw std::invalid_argument("not a number of seconds: " + Main::echoed(text));
    const int64_t seconds = std::min(digitsValue(digits).value_or(MAX_SECONDS + 1), MAX_SECONDS + 1);
    const int64_t ms = seconds * 1000 + (fraction.empty() ? 0 : std::stoi((fraction + "00").substr(0, 3)));
    return negative ? -ms : ms;
}

// Seconds within 0..MAX_SECONDS, in milliseconds.
int64_t secondsArgument(const std::string& text, const std::string& what)
{
    const int64_t ms = secondsValue(text);
    if (ms < 0 || ms > MAX_SECONDS * 1000)
        outsideRange(what, 0, MAX_SECONDS, " seconds", text);
    return ms;
}

// A time control's base: minutes, or minutes and seconds joined by ":"; an
// empty seconds part is none. In milliseconds, within 0..MAX_MINUTES minutes.
int64_t baseTimeArgument(const std::string& text)
{
    const std::string what = "level time";
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return rangedArgument(text, 0, MAX_MINUTES, what, " minutes") * 60000;
    const int64_t minutes = rangedArgument(text.substr(0, colon), 0, MAX_MINUTES, what, " minutes");
    const std::string seconds = text.substr(colon + 1);
    const int64_t secondsMs = seconds.empty() ? 0 : secondsValue(seconds);
    if (secondsMs < 0 || minutes * 60000 + secondsMs > MAX_MINUTES * 60000)
        outsideRange(what, 0, MAX_MINUTES, " minutes", text);
    return minutes * 60000 + secondsMs;
}

// Coordinate text of any letter case: e2e4, e7e8q.
bool looksLikeMove(const std::string& word)
{
    if (word.size() != 4 && word.size() != 5)
        return false;
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    for (size_t i : { 0, 2 }) {
        if (lower(word[i]) < 'a' || lower(word[i]) > 'h' || word[i + 1] < '1' || word[i + 1] > '8')
            return false;
    }
    return word.size() == 4 || std::string("qrbn").find(lower(word[4])) != std::string::npos;
}

bool isSilent(const CommandInterpreter::Tokens& tokens)
{
    return tokens.size() > 1 && tokens[1] == "silent";
}

} // namespace

CommandInterpreter::CommandInterpreter(Game& driven)
    : game(driven)
    , board(driven.getPosition(0))
    , generator(driven.getMoveGenerator(0))
    , evaluator(driven.getEvaluator(0))
    , engine(driven.getEngine())
    , startLevelMode(engine.levelMode())
    , startDepthLimit(engine.depthLimit())
{
}

bool CommandInterpreter::execute(const Tokens& tokens)
{
    // Step 1. Protocol commands run while the engine may still ponder.
    if (executeProtocolCommand(tokens))
        return true;

    // Step 2. From here on no search runs.
    stopPondering();

    // Step 3. Console commands
    if (executeCommand(tokens))
        return true;

    try {
        // Step 4. Leaving saves the game
        const std::string& word = tokens.at(0);
        if (word == "exit" || word == "quit") {
            saveGame("LastGame.pgn");
            return false;
        }

        // Step 5. Move entry
        std::optional<Move> found;
        if (canPlay())
            found = generator.findMove(word);
        if (!found) {
            // An XBoard GUI must learn that its move was refused, or the two
            // boards fall out of step.
            if (Main::interfaceMode() == InterfaceMode::XBOARD && looksLikeMove(word))
                Main::writeLine("Illegal move: " + word);
            else
                Main::writeLine("Unknown command");
            return true;
        }

        // Step 6. The user's move
        Main::log(word, false, false);
        Main::log("", false, false);
        game.makeMove(*found);
        if (!isSilent(tokens))
            printBoard();
        if (game.checkGameEnd(false, true))
            return true;
        game.clearDrawn();
        if (session.forceMode)
            return true;
        answerUserMove(tokens);
    } catch (const std::exception& error) {
        Main::reportException(error);
    }
    return true;
}

// Stops the engine's pondering thread and waits until it is idle, so that
// every command and move below changes the positions with no search running.
void CommandInterpreter::stopPondering()
{
    engine.stopPondering();
}

// The engine's answer to a user move (and the work of "go"): think, log and
// play the reply on every worker, print the board unless silent, check the
// end of the game with draws claimed, and restart pondering.
void CommandInterpreter::answerUserMove(const Tokens& tokens)
{
    session.engineSide = board.sideToMove;
    // Without a legal move, or where no mate can arise, the game is over:
    // say how, rather than search or resign.
    if (canPlay()) {
        MoveList legal;
        generator.generateMoves(legal, false, false, false);
        if (legal.empty() || Game::noMatePossible(board)) {
            game.checkGameEnd(true, true);
            return;
        }
    }
    // A GUI that quits while the engine searches kills it soon after "quit",
    // which is read only once the move is made: in XBoard mode the game so
    // far is saved first, without a copy in the log at every move. A failure
    // is left to "quit" to report.
    if (Main::interfaceMode() == InterfaceMode::XBOARD) {
        try {
            board.writeGame("LastGame.pgn", session.engineSide == 0, session.engineSide != 0, nullptr, false);
        } catch (const std::exception&) {
        }
    }
    std::optional<Move> reply = engine.think();
    if (!reply) {
        Main::log("resign", true, false);
        return;
    }
    Main::log("move " + reply->toString(), true, false);
    Main::log("", true, false);
    game.makeMove(*reply);
    if (!isSilent(tokens))
        printBoard();
    // A reply that ended the game leaves nothing to ponder on.
    if (!game.checkGameEnd(true, true))
        engine.startPondering();
}

bool CommandInterpreter::executeProtocolCommand(const Tokens& tokens)
{
    try {
        const std::string& word = tokens.at(0);
        if (word == "time" && tokens.size() >= 2) {
            engine.setTimeLeft(
                rangedArgument(tokens[1], -MAX_CENTISECONDS, MAX_CENTISECONDS, "clock", " centiseconds") * 10);
            return true;
        }
        // The file and book commands read the positions a pondering search moves on.
        if (word == "savegame" && tokens.size() >= 2) {
            stopPondering();
            saveGame(tokens[1] + ".pgn");
            return true;
        }
        if ((word == "createopenbook" || word == "createfullbook") && tokens.size() >= 2) {
            stopPondering();
            engine.openingBook().createBook(tokens[1], word == "createfullbook");
            return true;
        }
        if (word == "bookproduct" && tokens.size() >= 2) {
            stopPondering();
            OpeningBook::bookProduct(tokens[1]);
            return true;
        }
        if (word == "protover") {
            Main::writeLine("feature myname=\"" + Main::title + "\"");
            Main::writeLine("feature setboard=1");
            Main::writeLine("feature time=1");
            Main::writeLine("feature analyze=0");
            // The mode ignores both signals; a GUI that sends them would only wait.
            Main::writeLine("feature sigint=0");
            Main::writeLine("feature sigterm=0");
            Main::writeLine("feature done=1");
            return true;
        }
        if (word == "xboard") {
            Main::setInterfaceMode(InterfaceMode::XBOARD);
            return true;
        }
        // A game that is over leaves nothing to ponder on.
        if (word == "result") {
            stopPondering();
            return true;
        }
        if (word == "post" || word == "nopost") {
            engine.setShowThinking(word == "post");
            return true;
        }
        static const char* const ignored[]
            = { "accepted", "rejected", "random", "?", "name", "rating", "computer", "otim" };
        for (const char* w : ignored)
            if (word == w)
                return true;
    } catch (const std::exception& error) {
        Main::reportException(error);
    }
    return false;
}

bool CommandInterpreter::executeCommand(const Tokens& tokens)
{
    try {
        tokens.at(0);
    } catch (const std::exception& error) {
        Main::reportException(error);
        return false;
    }
    // Set-up, file and timing commands drop their failures without a word;
    // the line then ends as "Unknown command".
    try {
        if (setupCommand(tokens) || fileCommand(tokens) || pathCommand(tokens) || selfTestCommand(tokens))
            return true;
    } catch (const std::exception&) {
        return false;
    }
    try {
        return generalCommand(tokens) || engineCommand(tokens);
    } catch (const std::exception& error) {
        Main::reportException(error);
        return false;
    }
}

bool CommandInterpreter::setupCommand(const Tokens& tokens)
{
    const std::string& word = tokens[0];
    bool hasArgument = tokens.size() >= 2;
    if (word == "clearboard") {
        game.clear();
        game.setSideToMove(0);
        game.setCastlingFlags(0);
        game.setEnPassantFile(-1);
        printBoard();
        return true;
    }
    if (word == "setplayer" && hasArgument && !tokens[1].empty() && (tokens[1][0] == 'w' || tokens[1][0] == 'b')) {
        game.setSideToMove(tokens[1][0] == 'w' ? 0 : 1);
        return true;
    }
    if (word == "setcastlingflags" && hasArgument) {
        game.setCastlingFlags(integerArgument(tokens[1]));
        return true;
    }
    if (word == "setenpassant" && hasArgument) {
        game.setEnPassantFile(integerArgument(tokens[1]));
        return true;
    }
    if (word == "setfield" && hasArgument) {
        const std::string& field = tokens[1];
        if (field.size() < 3)
            throw std::invalid_argument("setfield needs file, rank and piece");
        game.setField(field[0] - 'a', field[1] - '1', field[2]);
        printBoard();
        return true;
    }
    return false;
}

bool CommandInterpreter::fileCommand(const Tokens& tokens)
{
    const std::string& word = tokens[0];
    if (word == "setboard" && tokens.size() >= 2) {
        std::string fen;
        for (size_t i = 1; i < tokens.size(); ++i)
            fen += tokens[i] + " ";
        try {
            game.setBoardFromFen(fen);
        } catch (const std::invalid_argument&) {
            if (Main::interfaceMode() != InterfaceMode::XBOARD)
                throw;
            // A GUI shows this to its user; the old position stays.
            Main::writeLine("tellusererror Illegal position");
            return true;
        }
        printBoard();
        return true;
    }
    if (word == "loadgame" && tokens.size() >= 2) {
        game.loadGame(tokens[1] + ".pgn");
        printBoard();
        return true;
    }
    if (word == "loadboard" && tokens.size() >= 2) {
        bool named = tokens.size() >= 3;
        int index = integerArgument(named ? tokens[2] : tokens[1]);
        game.loadBoard(named ? tokens[1] : "Morvain.bench", index);
        printBoard();
        return true;
    }
    return false;
}

bool CommandInterpreter::pathCommand(const Tokens& tokens)
{
    if (tokens[0] != "debugpath" || tokens.size() < 2)
        return false;
    Main::writeLine("debug path: " + engine.gamePath(std::nullopt, integerArgument(tokens[1])));
    return true;
}

bool CommandInterpreter::selfTestCommand(const Tokens& tokens)
{
    const std::string& word = tokens[0];
    if (tokens.size() < 2)
        return false;
    if (word == "generatortest") {
        timeGeneratorTest(integerArgument(tokens[1]));
        return true;
    }
    if (word == "treetest" || word == "perftest") {
        timePerft(integerArgument(tokens[1]));
        return true;
    }
    return false;
}

bool CommandInterpreter::generalCommand(const Tokens& tokens)
{
    const std::string& word = tokens[0];
    if (word == "epdtest" && tokens.size() >= 2) {
        epdTest(tokens[1] + ".epd");
        return true;
    }
    if (word == "newgame" || word == "new") {
        // A GUI's next game is to be answered, whatever mode the last one
        // ended in, and a depth limit "sd" set for the last one is gone: the
        // level mode and depth are those the program started with.
        if (Main::interfaceMode() == InterfaceMode::XBOARD) {
            session.forceMode = false;
            engine.setLevelMode(startLevelMode);
            engine.setDepthLimit(startDepthLimit);
        }
        game.newGame();
        engine.resetClock();
        printBoard();
        return true;
    }
    if (word == "takeback" || word == "undo") {
        if (board.historySize() < 1)
            throw std::invalid_argument("no move to take back");
        Main::log("takeback", false, false);
        Main::log("", false, false);
        game.unmakeMove();
        printBoard();
        return true;
    }
    if (word == "remove") {
        if (board.historySize() < 2)
            throw std::invalid_argument("fewer than two moves to take back");
        Main::log("remove", false, false);
        Main::log("", false, false);
        game.unmakeMove();
        game.unmakeMove();
        printBoard();
        return true;
    }
    if (word == "print") {
        printBoard();
        return true;
    }
    if (word == "eval") {
        if (!canPlay())
            throw std::invalid_argument("no position to evaluate: " + board.playabilityProblem());
        Main::showMessage("Score = " + Evaluator::formatScore(evaluator.evaluateFullWindow()), true);
        Main::showMessage("", false);
        return true;
    }
    if (word == "force") {
        session.forceMode = true;
        return true;
    }
    if (word == "ping" && tokens.size() >= 2) {
        Main::writeLine("pong " + std::to_string(integerArgument(tokens[1])));
        return true;
    }
    return false;
}

bool CommandInterpreter::engineCommand(const Tokens& tokens)
{
    const std::string& word = tokens[0];
    bool hasArgument = tokens.size() >= 2;
    const std::string argument = hasArgument ? tokens[1] : "";
    if (word == "tableinfo") {
        Main::writeLine("transposition table used space: " + std::to_string(engine.usedTranspositionEntries()) + " of "
            + std::to_string(engine.transpositionTableSize()));
        return true;
    }
    if (word == "hint") {
        std::optional<std::string> hint = engine.analyse(std::nullopt, hasArgument);
        Main::print("Hint: " + hint.value_or(""));
        return true;
    }
    if (word == "draw") {
        if (engine.isStaticEvalAtLeastPawn())
            Main::writeLine("offer draw");
        return true;
    }
    if (word == "quiescencesearch" && (argument == "on" || argument == "off")) {
        engine.setUseQuiescence(argument == "on");
        return true;
    }
    if (word == "usebook" && (argument == "on" || argument == "off")) {
        engine.setUseOpeningBook(argument == "on");
        return true;
    }
    if (word == "easy") {
        engine.setPondering(false);
        return true;
    }
    if (word == "hard") {
        engine.setPondering(true);
        return true;
    }
    if ((word == "depth" || word == "sd") && hasArgument) {
        engine.setDepthLimit(static_cast<int>(rangedArgument(argument, 1, INT_MAX, "search depth")));
        if (engine.levelMode() == LevelMode::TIME)
            engine.setLevelMode(LevelMode::TIME_AND_DEPTH);
        return true;
    }
    // "level" and "st" with three arguments: moves, base, increment. "st"
    // with one argument is the protocol's fixed time per move in seconds.
    if ((word == "level" || word == "st") && tokens.size() >= 4) {
        int moves = static_cast<int>(rangedArgument(tokens[1], 0, INT_MAX, "moves per control"));
        int64_t base = baseTimeArgument(tokens[2]);
        int64_t increment = secondsArgument(tokens[3], "increment");
        engine.setLevel(moves, base, increment);
        if (engine.levelMode() == LevelMode::DEPTH)
            engine.setLevelMode(LevelMode::TIME_AND_DEPTH);
        return true;
    }
    if (word == "st" && hasArgument) {
        engine.setMoveTime(secondsArgument(argument, "move time"));
        if (engine.levelMode() == LevelMode::DEPTH)
            engine.setLevelMode(LevelMode::TIME_AND_DEPTH);
        return true;
    }
    if (word == "levelmode" && (argument == "depth" || argument == "time" || argument == "time&depth")) {
        engine.setLevelMode(argument == "depth" ? LevelMode::DEPTH
                : argument == "time"            ? LevelMode::TIME
                                                : LevelMode::TIME_AND_DEPTH);
        return true;
    }
    if (word == "go") {
        session.forceMode = false;
        answerUserMove(tokens);
        return true;
    }
    return false;
}

void CommandInterpreter::printBoard()
{
    board.dump();
    Main::showMessage("", false);
}

void CommandInterpreter::saveGame(const std::string& fileName)
{
    board.saveGame(fileName, session.engineSide == 0, session.engineSide != 0, nullptr);
}

bool CommandInterpreter::canPlay() const
{
    return board.playabilityProblem().empty();
}
