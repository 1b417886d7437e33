/*
 * Writes small books to disk, loads them through OpeningBook and checks which continuation a list
 * of played moves draws. The fixture supplies the working directory, a config built from empty
 * text and storage for the loaded books. Since a reply is drawn at random among matching lines,
 * the tests repeat the draw and compare counts with wide margins. Files that cannot be read are
 * checked through the console, the dialog callback and the log, and a last test covers the line
 * order by itself.
 */
#include "OpeningBook.h"

#include "ConfigFile.h"
#include "Main.h"
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace {

// Runs each test in a directory of its own, where the book and the log live,
// without console messages.
class OpeningBookTest : public ::testing::Test {
protected:
    // The book stays in the fixture, so the returned reference holds until the test ends, even
    // when a later call adds another book.
    OpeningBook& loaded(const std::string& content)
    {
        dir.write("Morvain.book", content);
        books.push_back(std::make_unique<OpeningBook>(config));
        books.back()->loadBook("Morvain.book");
        return *books.back();
    }

    // A draw without a move is counted under "none". The map is returned by value, so a test can
    // index a reply that never came up and read 0.
    std::map<std::string, int> tally(OpeningBook& book, const std::vector<std::string>& played, int draws = 400)
    {
        std::map<std::string, int> counts;
        for (int i = 0; i < draws; ++i)
            counts[book.bookMove(played).value_or("none")] += 1;
        return counts;
    }

    Main::QuietScope quiet;
    testsupport::InWorkDir cwd;
    // Bound to the directory inside cwd, so cwd has to be declared first.
    const testsupport::WorkDir& dir = cwd.workDir();
    ConfigFile config = ConfigFile::fromText("");
    // Held by pointer because a growing vector moves its elements, which would break references
    // handed out by loaded().
    std::vector<std::unique_ptr<OpeningBook>> books;
};

TEST_F(OpeningBookTest, LinesAreSortedAndCounted)
{
    // The two e2e4 lines are deliberately not adjacent. After d2d4 a single line matches, so all
    // 400 draws must agree.
    OpeningBook& book = loaded("e2e4 e7e5 \nd2d4 d7d5 \ne2e4 c7c5 g1f3 \n");
    EXPECT_EQ(book.lineCount(), 3u);
    EXPECT_EQ(book.maxPlies(), 3);
    EXPECT_EQ(tally(book, { "d2d4" })["d7d5"], 400);
}

TEST_F(OpeningBookTest, ContinuationsAreDrawnAmongMatchingLines)
{
    OpeningBook& book = loaded("e2e4 e7e5 \ne2e4 c7c5 \n");
    EXPECT_EQ(tally(book, {})["e2e4"], 400);
    auto replies = tally(book, { "e2e4" });
    EXPECT_EQ(replies["e7e5"] + replies["c7c5"], 400);
    // Two equally likely lines give about 200 draws each, with a standard deviation of 10. The
    // bound of 120 lies eight deviations below, so chance practically never fails the test.
    EXPECT_GT(replies["e7e5"], 120);
    EXPECT_GT(replies["c7c5"], 120);
    EXPECT_EQ(tally(book, { "e2e4", "e7e5" })["none"], 400) << "the line ends there";
}

TEST_F(OpeningBookTest, ALineThatEndsWithThePlayedMovesGivesNothing)
{
    OpeningBook& book = loaded("d2d4 \nd2d4 d7d5 \n");
    auto replies = tally(book, { "d2d4" });
    // The line that is already used up still takes part in the draw, so about half of the 400
    // results are empty.
    EXPECT_GT(replies["none"], 120);
    EXPECT_GT(replies["d7d5"], 120);
}

TEST_F(OpeningBookTest, RepeatedLinesWeighMore)
{
    OpeningBook& book = loaded("g1f3 d7d5 \ng1f3 d7d5 \ng1f3 d7d5 \ng1f3 g8f6 \nc2c4 e7e5 \n");
    auto replies = tally(book, { "g1f3" }, 800);
    EXPECT_EQ(replies["d7d5"] + replies["g8f6"], 800);
    // Three lines against one give about 600 to 200 of the 800 draws. Asking for more than double,
    // not triple, leaves room for chance. The c2c4 line must not show up at all.
    EXPECT_GT(replies["d7d5"], 2 * replies["g8f6"]);
}

TEST_F(OpeningBookTest, UnknownMovesUpperCaseAndLongHistoriesGiveNothing)
{
    OpeningBook& book = loaded("E2E4 E7E5 \nd2d4 d7d5 g1f3 g8f6 c2c4 e7e6 b1c3 f8e7 c1g5 e8g8 \n");
    EXPECT_EQ(book.maxPlies(), 10);
    // The upper-case line is in the book but does not match the lower-case move.
    EXPECT_FALSE(book.bookMove(std::vector<std::string> { "e2e4" }));
    EXPECT_FALSE(book.bookMove(std::vector<std::string> { "a2a3" }));
    EXPECT_EQ(book.bookMove(std::vector<std::string> { "d2d4", "d7d5" }), "g1f3");
    // As many moves as the longest line has, so nothing can follow.
    std::vector<std::string> ten { "d2d4", "d7d5", "g1f3", "g8f6", "c2c4", "e7e6", "b1c3", "f8e7", "c1g5", "e8g8" };
    EXPECT_FALSE(book.bookMove(ten));
}

// A book that cannot be read gives no moves and says why on the line after
// the failure: two lines on the console, one box in the window, both lines
// in the log.
TEST_F(OpeningBookTest, UnreadableFileGivesNoMovesAndTheReason)
{
    namespace fs = std::filesystem;
    // One way for the load to fail: make puts the obstacle in the book's place, and reason is the
    // exact second line of the message.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string reason;
        bool needsPermissions = false; // root reads through file permissions
    };
    const Case cases[] = {
        { "missing", [] {}, "cannot open Morvain.book: No such file or directory" },
        { "folder", [] { fs::create_directory("Morvain.book"); }, "Morvain.book is not a regular file" },
        { "FIFO", [] { ::mkfifo("Morvain.book", 0644); }, "Morvain.book is not a regular file" },
        { "dangling link", [] { fs::create_symlink("books/main.book", "Morvain.book"); },
            "cannot open Morvain.book: a link to books/main.book, which does not exist" },
        { "unreadable",
            [this] {
                dir.write("Morvain.book", "e2e4 \n");
                ::chmod("Morvain.book", 0);
            },
            "cannot open Morvain.book: Permission denied", true },
    };
    for (const Case& c : cases) {
        if (c.needsPermissions && ::geteuid() == 0)
            continue;
        for (InterfaceMode mode : { InterfaceMode::TEXT, InterfaceMode::GRAPHIC }) {
            SCOPED_TRACE(std::string(c.name) + (mode == InterfaceMode::TEXT ? " on the console" : " in the window"));
            // Clears what the previous round made. A leftover would make create_symlink throw, and
            // a file without permissions could not be written again.
            fs::remove_all("Morvain.book");
            c.make();
            cwd.clearLog();
            std::vector<std::string> dialogs;
            // The callback refers to a vector that lives for one round, so it has to be taken out
            // again before the round ends.
            Main::setErrorDialog([&dialogs](const std::string& text) { dialogs.push_back(text); });
            Main::setInterfaceMode(mode);
            testing::internal::CaptureStdout();
            // Built directly because loaded() would write a book file over the obstacle.
            OpeningBook book(config);
            book.loadBook("Morvain.book");
            const std::string out = testing::internal::GetCapturedStdout();
            // Mode and dialog are global state and are put back before the checks, so a failing
            // check leaves nothing behind for later tests.
            Main::setInterfaceMode(InterfaceMode::GRAPHIC);
            Main::setErrorDialog(nullptr);

            EXPECT_FALSE(book.bookMove(std::vector<std::string> {}));
            EXPECT_EQ(cwd.log(), "Loading book FAILED\n" + c.reason + "\n\n");
            if (mode == InterfaceMode::TEXT) {
                EXPECT_EQ(out, "Loading book FAILED\n" + c.reason + "\n\n");
                EXPECT_TRUE(dialogs.empty());
            } else {
                EXPECT_EQ(out, "");
                // The box gets the same two lines without the newlines that end the console and
                // log text.
                EXPECT_EQ(dialogs, std::vector<std::string> { "Loading book FAILED\n" + c.reason });
            }
        }
    }
}

TEST_F(OpeningBookTest, EmptyFileGivesNoMoves)
{
    // Unlike a missing file, an empty one is a valid book with zero lines.
    OpeningBook& empty = loaded("");
    EXPECT_EQ(empty.lineCount(), 0u);
    EXPECT_FALSE(empty.bookMove(std::vector<std::string> {}));
}

TEST(BookLine, OrderIsPairwiseWithPrefixesFirst)
{
    // ab and ac differ in the second move, where c7c5 sorts before e7e5. The text form ends each
    // move with a space, like the lines of the book files above.
    BookLine a({ "e2e4" }), ab({ "e2e4", "e7e5" }), ac({ "e2e4", "c7c5" }), d({ "d2d4" });
    EXPECT_LT(a.compareTo(ab), 0);
    EXPECT_GT(ab.compareTo(a), 0);
    EXPECT_GT(ab.compareTo(ac), 0);
    EXPECT_LT(d.compareTo(a), 0);
    EXPECT_EQ(ab.compareTo(BookLine({ "e2e4", "e7e5" })), 0);
    EXPECT_EQ(ab.text(), "e2e4 e7e5 ");
}

} // namespace
