// Random and mutated input for the interpreter, in-process: command lines,
// FENs, game files and bench files. Nothing may crash or hang, and after every
// line each worker position still equals position 0.
#include "GameTestSupport.h"

#include "CommandInterpreter.h"
#include "Main.h"
#include "MoveGenerator.h"
#include "SearchEngine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>

namespace {

// Standard output goes to /dev/null while the interpreter talks: the quiet
// scope stops the console messages, the file descriptor the lines written
// straight out. The fuzzed "xboard" command changes the mode; it is put back.
class QuietOutput {
public:
    // Members initialise in declaration order before the body runs: the real output is duplicated
    // first, then the mode is noted, then the quiet scope begins. Only after that does the body
    // point descriptor 1 elsewhere.
    QuietOutput()
        : saved(::dup(1))
        , mode(Main::interfaceMode())
    {
        // Text still in the stdio buffer belongs to the real output. Unflushed, it would follow
        // descriptor 1 to /dev/null.
        std::fflush(stdout);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietOutput()
    {
        // The flush comes before the descriptor is restored, so what the session left in the
        // buffer is discarded rather than printed.
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        Main::setInterfaceMode(mode);
    }
    // A copy would restore and close the same saved descriptor a second time.
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int saved;
    InterfaceMode mode;
    Main::QuietScope quiet;
};

const char* const commandWords[] = {
    "clearboard",
    "setplayer",
    "setcastlingflags",
    "setenpassant",
    "setfield",
    "setboard",
    "loadgame",
    "loadboard",
    "newgame",
    "new",
    "takeback",
    "undo",
    "remove",
    "print",
    "eval",
    "force",
    "ping",
    "protover",
    "xboard",
    "savegame",
    "accepted",
    "result",
    "otim",
    "exit",
    "quit",
    "go",
    "level",
    "draw",
    "easy",
    "hard",
    "",
};

// line() draws from this table with a literal bound of 6, so a new entry is reached only when that
// bound grows too. The entries include White in check from a pawn on d2, pawns one step from
// promotion and a half-move clock at 99.
const char* const seedFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R b KQkq - 4 17",
    "4k3/8/8/8/8/8/3p4/3BK3 w - - 0 1",
    "7k/5K1b/3B4/4n3/8/8/8/8 w - - 0 1",
    "k7/1P6/8/8/8/8/6p1/K7 w - - 99 80",
    "8/8/8/8/8/8/8/8 w - - 0 1",
};

// Starts from a FEN header, castles on both sides and ends with rook moves, one of them a capture,
// so mutations hit headers, comment and moves alike.
const std::string seedGame = "[]\n[Black \"Morvain v1.51\"]\n[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\"]\n\n"
                             "{comment}\n\n1. e1g1 e8c8\n2. f1f8 d8f8\n3. a1a8 \n";

// Two heading lines, then two records of eleven lines: eight ranks, the castling flags and two
// more.
const std::string seedBench = "bench\nfile\n"
                              "r . . . k . . r\np p p . . p p p\n. . . . . . . .\n. . . p P . . .\n"
                              ". . . . . . . .\n. . . . . . . .\nP P P . . P P P\nR . . . K . . R\nKQkq\nx\nx\n"
                              ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
                              ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . K . . Q\n-\nx\nx\n";

// One generator feeds every choice, so adding, removing or reordering a draw changes all the lines
// that follow. The standard leaves the distribution's algorithm open, so another library may give
// other lines from the same seed.
class Fuzzer {
public:
    explicit Fuzzer(uint32_t seed)
        : random(seed)
    {
    }

    // Gives 0 to n - 1. n must be at least 1, so callers check for empty strings and lists first.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    std::string mutate(std::string text)
    {
        static const std::string alphabet = " /\n\r{}[]\"-0123456789abcdefghKQRBNPkqrbnpwWx=+#.";
        int edits = 1 + below(4);
        for (int i = 0; i < edits; ++i) {
            // An earlier edit may have erased everything. Position 0 is then still valid for the
            // inserting cases, and the erasing and overwriting ones skip themselves.
            int at = text.empty() ? 0 : below(static_cast<int>(text.size()));
            switch (below(5)) {
            case 0:
                // erase stops at the end of the string, so a count that reaches past it is
                // harmless.
                if (!text.empty())
                    text.erase(static_cast<size_t>(at), 1 + static_cast<size_t>(below(8)));
                break;
            case 1:
                text.insert(static_cast<size_t>(at), 1,
                    alphabet[static_cast<size_t>(below(static_cast<int>(alphabet.size())))]);
                break;
            case 2:
                // Any byte value, including zero and those above 127.
                if (!text.empty())
                    text[static_cast<size_t>(at)] = static_cast<char>(below(256));
                break;
            case 3:
                if (!text.empty())
                    text[static_cast<size_t>(at)]
                        = alphabet[static_cast<size_t>(below(static_cast<int>(alphabet.size())))];
                break;
            default:
                // Repeats up to 11 characters in place: "w KQkq" at 2 with length 2 becomes "w
                // KQKQkq".
                text.insert(
                    static_cast<size_t>(at), text.substr(static_cast<size_t>(at), static_cast<size_t>(below(12))));
                break;
            }
        }
        return text;
    }

    std::string number()
    {
        static const char* const edges[] = { "-2", "-1", "0", "1", "7", "8", "15", "16", "2147483647", "-2147483648",
            "2147483648", "+1", "1x", "", "00" };
        // Two times in three a number from -3 to 16, otherwise an edge such as one past the
        // largest 32-bit int or digits with a letter behind.
        return below(3) ? std::to_string(below(20) - 3) : edges[below(15)];
    }

    std::string randomWord()
    {
        std::string word;
        int length = below(6);
        for (int i = 0; i < length; ++i)
            word += "abcdefgh12345678KQRBNPkqrbnp-+=x#?!"[below(35)];
        return word;
    }

    // Three lines in ten aim at a legal move and two at a command word with random arguments. The
    // file cases write their input before returning the command that loads it, so the result must
    // be executed before the next call.
    std::string line(Game& game, const testsupport::WorkDir& dir)
    {
        Position& board = game.getPosition(0);
        switch (below(10)) {
        case 0:
        case 1:
        case 2: {
            // A legal move in any case, sometimes silent, so that games go on.
            if (!board.playabilityProblem().empty())
                return "newgame";
            MoveList moves;
            game.getMoveGenerator(0).generateMoves(moves, false, false, false);
            // Without a move there is nothing to draw from, so the game is taken back or
            // restarted.
            if (moves.empty())
                return below(2) ? "takeback" : "newgame";
            std::string text = moves[below(moves.size())].toString();
            if (below(4) == 0)
                for (char& c : text)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return below(5) == 0 ? text + " silent" : text;
        }
        case 3: {
            std::string fen = seedFens[below(6)];
            return "setboard " + (below(3) ? mutate(fen) : fen);
        }
        case 4:
            dir.write("fuzz.pgn", below(4) ? mutate(seedGame) : seedGame);
            return "loadgame fuzz";
        case 5:
            dir.write("fuzz.bench", below(4) ? mutate(seedBench) : seedBench);
            return "loadboard fuzz.bench " + number();
        case 6:
            return below(2) ? "savegame saved" : "loadgame saved";
        case 7: {
            // Up to 29 characters, two thirds of them printable ASCII (32 to 126) and the rest any
            // byte.
            std::string text;
            int length = below(30);
            for (int i = 0; i < length; ++i)
                text += static_cast<char>(below(3) ? 32 + below(95) : below(256));
            return text;
        }
        default: {
            std::string word = commandWords[below(static_cast<int>(std::size(commandWords)))];
            int arguments = below(4);
            for (int i = 0; i < arguments; ++i) {
                word += ' ';
                switch (below(4)) {
                case 0:
                    word += number();
                    break;
                case 1:
                    // A square and a piece letter, sometimes off the board.
                    word += static_cast<char>('a' + below(10));
                    // Files run from a to j and ranks from 0 to 9, so 64 of the 100 squares are on
                    // the board.
                    word += static_cast<char>('0' + below(10));
                    word += "KQRBNPkqrbnp.x"[below(14)];
                    break;
                case 2:
                    word += randomWord();
                    break;
                // Adds no word, which leaves a doubled or trailing blank.
                default:
                    break;
                }
            }
            return word;
        }
        }
    }

private:
    std::mt19937 random;
};

TEST(InterpreterFuzz, BadInputLeavesEveryWorkerInStep)
{
    // Declared before the game, so the directory outlives it.
    gametest::InWorkDir cwd;
    // The engine answers the moves: one ply each keeps the run short.
    std::unique_ptr<Game> game = gametest::makeGame(4,
        { { "<OptionalValue>Algorithm.Level.Mode.Default", "Depth" },
            { "<OptionalValue>Algorithm.Level.Depth.Default", "1" } });
    ASSERT_EQ(game->workerCount(), 4);
    Fuzzer fuzzer(20240611);
    int lines = 0;
    // Counts lines after which position 0 has another hash key. A move and the engine's reply
    // count once.
    int changed = 0;
    {
        // Declared before the interpreter, so output stays silenced until the interpreter is gone.
        QuietOutput quiet;
        CommandInterpreter interpreter(*game);
        for (; lines < 20000; ++lines) {
            std::string line = fuzzer.line(*game, cwd.workDir());
            uint64_t before = game->getPosition(0).hashKey;
            interpreter.execute(Main::splitTokens(line));
            // The engine may ponder after its reply: the positions are looked at once it stopped.
            game->getEngine().stopPondering();
            changed += game->getPosition(0).hashKey != before;
            testing::AssertionResult inStep = gametest::workersInStep(*game);
            std::string problem = game->getPosition(0).consistencyProblem();
            if (!inStep || !problem.empty()) {
                ADD_FAILURE() << "after line " << lines << " \"" << line << "\": " << inStep.message() << problem;
                break;
            }
            // Keep the log small: it is appended to on every line.
            if (lines % 200 == 0)
                cwd.clearLog();
        }
    }
    // After a break this shows the index of the failing line. The bound below is 4000 for a full
    // run, against about 6000 lines meant as moves or restarts.
    EXPECT_EQ(lines, 20000);
    // Most lines are refused, but enough get through for games to go on.
    EXPECT_GT(changed, lines / 5);
}

} // namespace
