// The book builder: "createfullbook", "createopenbook" and "bookproduct"
// through the real program, and the prefix search of the filter.
#include "MorvainProcess.h"
#include "OpeningBook.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using testsupport::lines;
using testsupport::RunResult;
using testsupport::WorkDir;

namespace {

using Lines = std::vector<std::string>;

class BookBuilder : public testing::Test {
protected:
    void SetUp() override { dir.write("Morvain.config", testsupport::sessionConfig()); }

    RunResult session(const std::string& input, const std::string& mode = "xboard")
    {
        RunResult r = dir.run({ mode }, input);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }

    Lines bookLines() const { return lines(dir.read("Morvain.book")); }

    // Files left in the working directory other than the program's own and
    // the games and filters the test wrote.
    Lines strayFiles() const
    {
        Lines stray;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            std::string name = entry.path().filename().string();
            bool own
                = name == "Morvain.config" || name == "Morvain.book" || name == "Morvain.log" || name == "LastGame.pgn";
            if (!own && !entry.is_directory() && !name.ends_with(".pgn") && !name.ends_with(".book"))
                stray.push_back(name);
        }
        return stray;
    }

    WorkDir dir;
};

bool contains(const Lines& all, const std::string& line)
{
    return std::find(all.begin(), all.end(), line) != all.end();
}

// Tags, comment lines, a game over two lines, results, a game ending on a
// move number, a mate and a one-move game.
const char* const games = "[Event \"one\"]\n"
                          "[Result \"1-0\"]\n"
                          "\n"
                          "1. e4 e5 2. Nf3 Nc6 1-0\n"
                          "\n"
                          "{ a comment between games }\n"
                          "1. d4 d5 2. c4 e6 3. Nc3\n"
                          "Nf6 1/2-1/2\n"
                          "\n"
                          "1. e4 c5 2.\n"
                          "\n"
                          "1. f3 e5 2. g4 Qh4# 0-1\n"
                          "\n"
                          "1. e4 1-0\n"
                          "\n"
                          "1. e4 e5 2. Nf3 Qh4 3. Nxh4 1-0\n"
                          "\n"
                          "1. e4 e5 2. Nf3 Nc6 1/2-1/2\n";

TEST_F(BookBuilder, FullBookKeepsEveryGameSortedWithTheMateMarkCut)
{
    dir.write("games.pgn", games);
    RunResult r = session("createfullbook games.pgn\nquit\n", "textmode");
    EXPECT_TRUE(contains(lines(r.out), "7 entries loaded and 0 skipped")) << r.out;
    EXPECT_EQ(bookLines(),
        (Lines { "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 ", "e2e4 ", "e2e4 c7c5 ", "e2e4 e7e5 g1f3 b8c6 ",
            "e2e4 e7e5 g1f3 b8c6 ", "e2e4 e7e5 g1f3 d8h4 f3h4 ", "f2f3 e7e5 g2g4 d8h4 " }));
    EXPECT_EQ(strayFiles(), Lines {});

    // The next start loads it.
    RunResult next = session("quit\n", "textmode");
    EXPECT_TRUE(contains(lines(next.out), "7 entries loaded")) << next.out;
}

// The open book skips the mate, the one-move game and the game that ends a
// queen up, and counts them.
TEST_F(BookBuilder, OpenBookKeepsOnlyBalancedGamesOfMoreThanOneMove)
{
    dir.write("games.pgn", games);
    RunResult r = session("createopenbook games.pgn\nquit\n", "textmode");
    EXPECT_TRUE(contains(lines(r.out), "4 entries loaded and 3 skipped")) << r.out;
    EXPECT_EQ(bookLines(),
        (Lines { "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 ", "e2e4 c7c5 ", "e2e4 e7e5 g1f3 b8c6 ", "e2e4 e7e5 g1f3 b8c6 " }));
}

// The built lines replace the engine's book at once: a book of one opening
// makes the engine play its first move.
TEST_F(BookBuilder, EnginePlaysFromTheNewBookAtOnce)
{
    dir.write("Morvain.book", "d2d4 d7d5 \n");
    dir.write("games.pgn", "1. c4 e5 2. Nc3 Nf6 1-0\n");
    RunResult r = session("createopenbook games.pgn\ngo\nquit\n");
    EXPECT_TRUE(contains(lines(r.out), "move c2c4")) << r.out;
}

// An unreadable move ends the build, not the program: the report names the
// word, the file and the game; the book file and the lines in memory stay.
TEST_F(BookBuilder, UnreadableMoveEndsOnlyTheBuild)
{
    struct Case {
        const char* gameText;
        const char* word;
    };
    const Case cases[] = {
        { "1. e4 *", "*" },
        // Without a space after the numbers, e5 stands where White's move is read.
        { "1.e4 e5 2.Nf3 Nc6", "e5" },
        { "1. e4 e5 2. Ke3 Nc6", "Ke3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameText);
        dir.write("Morvain.book", "d2d4 d7d5 \n");
        dir.write("games.pgn", std::string("1. e4 e5 0-1\n\n") + c.gameText + "\n");
        RunResult r = session("createfullbook games.pgn\ngo\nping 7\nquit\n");
        Lines out = lines(r.out);
        EXPECT_TRUE(contains(out, std::string("Parsing book FAILED at word ") + c.word)) << r.out;
        EXPECT_TRUE(contains(out, std::string("games.pgn game 2: ") + c.gameText)) << r.out;
        EXPECT_TRUE(contains(out, "move d2d4")) << r.out;
        EXPECT_TRUE(contains(out, "pong 7")) << r.out;
        EXPECT_EQ(dir.read("Morvain.book"), "d2d4 d7d5 \n");
        Lines log = lines(r.log);
        EXPECT_TRUE(contains(log, std::string("games.pgn game 2: ") + c.gameText)) << r.log;
    }
}

// Files other programs wrote may begin with a UTF-8 byte-order mark.
TEST_F(BookBuilder, GameFileWithAByteOrderMarkBuilds)
{
    dir.write("marked.pgn", "\xEF\xBB\xBF[Event \"marked\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n");
    RunResult r = session("createfullbook marked.pgn\nquit\n");
    EXPECT_EQ(bookLines(), Lines { "e2e4 e7e5 g1f3 b8c6 " }) << r.out;
}

TEST_F(BookBuilder, MissingGameFileIsReportedOnStandardError)
{
    dir.write("Morvain.book", "d2d4 d7d5 \n");
    RunResult r = session("createopenbook absent.pgn\nping 1\nquit\n");
    EXPECT_NE(r.err.find("absent.pgn"), std::string::npos) << r.err;
    EXPECT_TRUE(contains(lines(r.out), "pong 1"));
    EXPECT_EQ(dir.read("Morvain.book"), "d2d4 d7d5 \n");
}

// Progress every hundred lines, in every mode; the summary only on the text console.
TEST_F(BookBuilder, CountsItsProgressInHundreds)
{
    std::string many;
    for (int i = 0; i < 250; ++i)
        many += "1. e4 e5 2. Nf3 Nc6 1-0\n\n";
    many += "1. e4 1-0\n";
    dir.write("games.pgn", many);

    Lines xboard = lines(session("createopenbook games.pgn\nquit\n").out);
    auto hundred = std::find(xboard.begin(), xboard.end(), "100");
    ASSERT_NE(hundred, xboard.end());
    ASSERT_NE(hundred + 1, xboard.end());
    EXPECT_EQ(*(hundred + 1), "200");
    EXPECT_FALSE(contains(xboard, "250 entries loaded and 1 skipped"));

    Lines text = lines(session("createopenbook games.pgn\nquit\n", "textmode").out);
    hundred = std::find(text.begin(), text.end(), "100");
    ASSERT_NE(hundred, text.end());
    ASSERT_GE(text.end() - hundred, 3);
    EXPECT_EQ(*(hundred + 1), "200");
    EXPECT_EQ(*(hundred + 2), "250 entries loaded and 1 skipped");
    EXPECT_EQ(bookLines().size(), 250u);
}

TEST_F(BookBuilder, ProductKeepsTheLinesThatBeginAFilterLine)
{
    dir.write("Morvain.book", "e2e4 \ne2e4 c7c5 \ne2e4 e7e5 \ne2e4 e7e5 g1f3 \ne2e4 e7e5 g1f3 b8c6 \n");
    dir.write("filter.book", "d2d4 d7d5 \ne2e4 e7e5 g1f3 \n");
    Lines out = lines(session("bookproduct filter.book\nquit\n").out);
    EXPECT_TRUE(contains(out, "0/5"));
    EXPECT_TRUE(contains(out, "Passed 3"));
    EXPECT_EQ(bookLines(), (Lines { "e2e4 ", "e2e4 e7e5 ", "e2e4 e7e5 g1f3 " }));
    EXPECT_EQ(strayFiles(), Lines {});
}

// A build or a filter that would leave no line keeps the old book, on file
// and in memory, and says so.
TEST_F(BookBuilder, NothingToWriteKeepsTheOldBook)
{
    struct Case {
        const char* name;
        std::string command;
    };
    dir.write("tags.pgn", "[Event \"only tags\"]\n\n{ and a comment }\n\n1.\n");
    dir.write("unbalanced.pgn", "1. e4 1-0\n\n1. e4 e5 2. Nf3 Qh4 3. Nxh4 1-0\n");
    dir.write("empty.book", "");
    dir.write("other.book", "g1f3 \n");
    for (const Case& c : { Case { "full book of no game", "createfullbook tags.pgn" },
             Case { "open book of skipped games", "createopenbook unbalanced.pgn" },
             Case { "empty filter", "bookproduct empty.book" },
             Case { "filter matching nothing", "bookproduct other.book" } }) {
        dir.write("Morvain.book", "d2d4 d7d5 \n");
        RunResult r = session(c.command + "\ngo\nquit\n");
        EXPECT_TRUE(contains(lines(r.out), "Nothing to write: Morvain.book is kept")) << c.name << "\n" << r.out;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(dir.read("Morvain.book"), "d2d4 d7d5 \n") << c.name;
        EXPECT_TRUE(contains(lines(r.out), "move d2d4")) << c.name << "\n" << r.out;
        EXPECT_EQ(strayFiles(), Lines {}) << c.name;
    }
}

// The book is written where its name leads: through a link to the file it
// names, keeping that file's mode; a new book gets the umask's mode.
TEST_F(BookBuilder, WritesThroughALinkAndKeepsTheMode)
{
    namespace fs = std::filesystem;
    dir.write("games.pgn", "1. e4 e5 2. Nf3 Nc6 1-0\n");
    dir.write("filter.book", "e2e4 e7e5 \n");
    mode_t saved = ::umask(027);
    session("createfullbook games.pgn\nquit\n");
    ::umask(saved);
    EXPECT_EQ(fs::status(dir.file("Morvain.book")).permissions(), fs::perms(0640));

    fs::create_directory(dir.file("shared"));
    fs::rename(dir.file("Morvain.book"), dir.file("shared/Morvain.book"));
    fs::permissions(dir.file("shared/Morvain.book"), fs::perms(0600));
    fs::create_symlink("shared/Morvain.book", dir.file("Morvain.book"));
    struct Case {
        const char* command;
        std::string written;
    };
    for (const Case& c : { Case { "createfullbook games.pgn", "e2e4 e7e5 g1f3 b8c6 \n" },
             Case { "bookproduct filter.book", "e2e4 \n" } }) {
        SCOPED_TRACE(c.command);
        dir.write("shared/Morvain.book", "d2d4 \ne2e4 \n");
        RunResult r = session(std::string(c.command) + "\nquit\n");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::is_symlink(dir.file("Morvain.book")));
        EXPECT_EQ(dir.read("shared/Morvain.book"), c.written);
        EXPECT_EQ(fs::status(dir.file("shared/Morvain.book")).permissions(), fs::perms(0600));
        EXPECT_EQ(strayFiles(), Lines {});
    }
}

TEST_F(BookBuilder, ProductWithoutItsFilterLeavesTheBook)
{
    dir.write("Morvain.book", "e2e4 \n");
    RunResult r = session("bookproduct absent.book\nquit\n");
    EXPECT_NE(r.err.find("absent.book"), std::string::npos) << r.err;
    EXPECT_FALSE(contains(lines(r.out), "Passed 0"));
    EXPECT_EQ(dir.read("Morvain.book"), "e2e4 \n");
}

TEST(FindPrefixLine, FindsALineThatBeginsWithTheKey)
{
    const Lines sorted = { "a ", "b c ", "b d ", "b d e ", "f " };
    struct Case {
        std::string key;
        int lo, hi;
        std::vector<int> answers; // any of these
    };
    const Case cases[] = {
        { "a ", 0, 4, { 0 } }, { "f ", 0, 4, { 4 } }, { "b ", 0, 4, { 1, 2, 3 } }, { "b d ", 0, 4, { 2, 3 } },
        { "b d e ", 0, 4, { 3 } }, { "b d e f ", 0, 4, {} }, // longer than every line
        { "c ", 0, 4, {} }, { "", 0, 4, { 0, 1, 2, 3, 4 } }, { "f ", 0, 3, {} }, // outside the range
    };
    for (const Case& c : cases) {
        int found = OpeningBook::findPrefixLine(sorted, c.key, c.lo, c.hi);
        if (c.answers.empty())
            EXPECT_EQ(found, -1) << c.key;
        else
            EXPECT_NE(std::find(c.answers.begin(), c.answers.end(), found), c.answers.end()) << c.key << " " << found;
    }
    EXPECT_EQ(OpeningBook::findPrefixLine({}, "e2e4 ", 0, -1), -1);
    EXPECT_EQ(OpeningBook::findPrefixLine({ "e2e4 " }, "e2e4 ", 0, 0), 0);
}

// The shipped book, as scripts/build-book.sh made it: in text order, every
// line playable from the start, loaded whole at start, and the engine's
// first move comes from it without a search.
TEST_F(BookBuilder, ShippedBookLoadsAndEveryLineIsPlayable)
{
    std::ifstream in(testsupport::sourceDir() + "/Morvain.book");
    std::stringstream text;
    text << in.rdbuf();
    Lines book = lines(text.str());
    ASSERT_GT(book.size(), 100u);
    EXPECT_TRUE(std::is_sorted(book.begin(), book.end()));
    dir.write("Morvain.book", text.str());

    std::string input = "force\n";
    for (const std::string& line : book) {
        std::istringstream moves(line);
        std::string move;
        while (moves >> move)
            input += move + " silent\n";
        input += "new\nforce\n";
    }
    RunResult played = session(input + "quit\n");
    EXPECT_EQ(played.out.find("Unknown command"), std::string::npos);

    RunResult loaded = session("quit\n", "textmode");
    EXPECT_TRUE(contains(lines(loaded.out), std::to_string(book.size()) + " entries loaded")) << loaded.out;

    Lines answer = lines(session("go\nquit\n").out);
    auto move
        = std::find_if(answer.begin(), answer.end(), [](const std::string& l) { return l.rfind("move ", 0) == 0; });
    ASSERT_NE(move, answer.end());
    std::string first = move->substr(5) + " ";
    EXPECT_TRUE(std::any_of(book.begin(), book.end(), [&](const std::string& l) { return l.rfind(first, 0) == 0; }));
    EXPECT_FALSE(contains(answer, "ply  score  time     nodes  pv"));
}

} // namespace
