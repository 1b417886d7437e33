// Games saved and loaded with the window's state, the save and load
// dialogs, the appearance file and leaving the program.
#include "BitBoardEvaluator.h"
#include "ChessBoarPanel.h"
#include "Evaluator.h"
#include "GuiTestSupport.h"
#include "MainWindow.h"
#include "MoveGenerator.h"
#include "Position.h"

#include <QAction>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Drives the main window through its menu items and scripted dialogs, then checks the files it
// leaves in the test's own directory. The usual path is to play moves, save, call build() for a
// new game, controller and window over the same directory, and load, so that what is checked
// afterwards came from the file. Dialog answers and file names must be scripted before the action
// that opens the dialog; a question without an answer counts as No. exitStatus stays empty until
// the window really leaves.
class GameFilesTest : public guitest::MainWindowFixture {
protected:
    // Two workers, so that a load has to bring a second position along; workersInStep() checks
    // this after a load.
    GameFilesTest()
        : MainWindowFixture(2)
    {
    }
    std::string read(const std::string& name) { return dir.workDir().read(name); }
    std::vector<std::string> comments(const std::string& name)
    {
        // Picks the lines that begin with a brace and cuts off their first and last characters, so
        // each must end in its closing brace. Spaces before it are kept: "{WindowData 8 8 2 2 }"
        // becomes "WindowData 8 8 2 2 ", with the space at the end.
        std::vector<std::string> result;
        for (const std::string& line : testsupport::lines(read(name)))
            if (!line.empty() && line.front() == '{')
                result.push_back(line.substr(1, line.size() - 2));
        return result;
    }
};

TEST_F(GameFilesTest, SavingAndLoadingBringsBackEveryStateLine)
{
    // Two humans, clock 2 counting up, a depth level (clock 1 becomes a stopwatch), three moves.
    window->actionPerformed(window->playerItem(PlayersMenuItem::TWO_HUMANS));
    window->actionPerformed(window->clockItem(1, guitest::STOPER_ITEM));
    window->actionPerformed(window->clockItem(0, 2));
    window->actionPerformed(window->levelItem(LevelMenuItem::LEVEL_3));
    play("e2e4");
    play("e7e5");
    play("g1f3");
    controller->takeBack();
    play("g1f3");
    // Three half-moves are on the board, so Black is to move and the time goes to clock 1 alone.
    // The state line therefore has 0 for clock 0 and 4321 for clock 1.
    controller->tickClocks(4321);
    SearchEngine& engine = game->getEngine();
    engine.setThreadCount(1);
    controller->saveGame("game.pgn", false, window->windowData());

    std::vector<std::string> lines = comments("game.pgn");
    ASSERT_EQ(lines.size(), 5u);
    // The start times are read from the controller rather than written out here. The last number
    // is the computer's side, which is kept although two humans play and comes back as 1 after the
    // load.
    EXPECT_EQ(lines[0],
        "GameLogic true true true 1 1 0 4321 " + std::to_string(controller->clockStartMillis(0)) + " "
            + std::to_string(controller->clockStartMillis(1)) + " 1");
    EXPECT_EQ(lines[1], "WindowData 8 8 2 2 ");
    EXPECT_EQ(lines[2].rfind("ComputerLevel 2 ", 0), 0u) << lines[2];
    // The take-back above, made between two humans, is not counted.
    EXPECT_EQ(lines[3], "TakeBacksUsed 0");
    EXPECT_EQ(lines[4], "HintsUsed 0");

    // A fresh window loads it back.
    build();
    controller->loadGame("game.pgn", window.get());
    EXPECT_TRUE(controller->twoHumans());
    EXPECT_EQ(controller->clockDirection(0), 1);
    EXPECT_EQ(controller->clockDirection(1), 1);
    EXPECT_EQ(controller->clockMillis(0), 0);
    EXPECT_EQ(controller->clockMillis(1), 4321);
    EXPECT_EQ(controller->computerSide(), 1);
    EXPECT_EQ(window->windowData(), (WindowData { 8, 8, 2, 2 }));
    EXPECT_TRUE(window->clockItem(0, 8)->isChecked());
    EXPECT_TRUE(window->playerItem(PlayersMenuItem::TWO_HUMANS)->isChecked());
    EXPECT_TRUE(window->levelItem(LevelMenuItem::LEVEL_3)->isChecked());
    SearchEngine& loaded = game->getEngine();
    EXPECT_EQ(loaded.levelMode(), LevelMode::DEPTH);
    EXPECT_EQ(loaded.depthLimit(), 4);
    EXPECT_FALSE(loaded.useQuiescence());
    EXPECT_EQ(loaded.randomMistakesPercent(), 3);
    EXPECT_EQ(loaded.threadCount(), 1);
    // Each worker has an evaluator of its own, and the level's evaluator settings must reach them
    // all, not just the first one.
    for (int i = 0; i < game->workerCount(); ++i) {
        EXPECT_EQ(game->getEvaluator(i).maxRandomValue(), 200);
        EXPECT_FALSE(game->getEvaluator(i).isLazyEval());
    }
    EXPECT_EQ(game->getPosition(0).historySize(), 3);
    EXPECT_TRUE(gametest::workersInStep(*game));
    // Black to move between two humans: the board shows Black at the bottom.
    EXPECT_EQ(controller->guiSideToMove(), 1);
    EXPECT_TRUE(window->getBoardPanel().isReversed());
    // Files and ranks count from 0, so (5, 2) is f3, where g1f3 put the white knight; upper case
    // is White.
    EXPECT_EQ(controller->pieceAt(5, 2), 'N');
}

TEST_F(GameFilesTest, TheCountersAndTheComputersClockComeBack)
{
    SearchEngine& engine = game->getEngine();
    engine.setLevelMode(LevelMode::TIME);
    engine.setLevel(0, 250000, 0);
    window->actionPerformed(window->playerItem(PlayersMenuItem::COMPUTER_PLAYS_WHITE));
    controller->requestExit(); // no game loop here: thinking stays as it is
    build();
    // Written by hand, so the expected values stand here in plain sight. The 0 that ends the
    // GameLogic line makes White the computer's side, and the counters 3 and 7 differ from the 0
    // that a new game has.
    std::ofstream("counted.pgn") << "[]\n[]\n\n{GameLogic false true true -1 -1 300000 300000 300000 300000 0}\n"
                                    "{WindowData 1 1 10 0 }\n"
                                    "{ComputerLevel 1 250000 4 true true true true true true true 0 0 1}\n"
                                    "{TakeBacksUsed 3}\n{HintsUsed 7}\n\n1. e2e4 e7e5\n";
    controller->loadGame("counted.pgn", window.get());
    EXPECT_EQ(controller->takeBacksUsed(), 3);
    EXPECT_EQ(controller->hintsUsed(), 7);
    EXPECT_EQ(controller->computerSide(), 0);
    EXPECT_EQ(game->getEngine().timePerControl(), 250000);
    EXPECT_EQ(game->getEngine().movesPerControl(), 0);
    EXPECT_EQ(game->getEngine().incrementPerMove(), 0);
    // The whole control time is available again after the load.
    EXPECT_EQ(game->getEngine().timeLeft(), 250000);
    EXPECT_FALSE(window->getBoardPanel().isReversed());
    // Saved with the computer playing White: its tag carries the title.
    controller->saveGame("white.pgn", false, window->windowData());
    std::vector<std::string> lines = testsupport::lines(read("white.pgn"));
    EXPECT_EQ(lines[0], "[White \"Morvain v1.51\"]");
    EXPECT_EQ(lines[1], "[]");
}

TEST_F(GameFilesTest, ADamagedStateLineChangesNothingButTheMovesLoad)
{
    // Item 5 differs from the 1 in the damaged WindowData line, so a line taken in part would show
    // in windowData() below.
    window->actionPerformed(window->clockItem(0, 5));
    int depth = game->getEngine().depthLimit();
    // Nearly every state line here has a fault of its own kind: too few fields, a clock direction
    // of 2, a word in place of a number, "yes" for a truth value, a negative counter. Several
    // begin with good fields, so the checks below also show that a line is applied whole or not at
    // all. The first GameLogic line starts with true, for example, yet twoHumans() stays false.
    std::ofstream("damaged.pgn") << "[]\n[]\n\n{GameLogic true true}\n{GameLogic true true true 2 -1 1 2 3 4 1}\n"
                                    "{WindowData null}\n{WindowData 1 1 x 1 }\n"
                                    "{ComputerLevel 2 1000 7 true true true true true true true 0 0}\n"
                                    "{ComputerLevel 2 1000 x true true true true true true true 0 0 1}\n"
                                    "{ComputerLevel 2 1000 7 yes true true true true true true 0 0 1}\n"
                                    "{TakeBacksUsed -1}\n{HintsUsed many}\n{GameLogic}\n\n1. d2d4 d7d5\n";
    controller->loadGame("damaged.pgn", window.get());
    EXPECT_EQ(game->getPosition(0).historySize(), 2);
    EXPECT_FALSE(controller->twoHumans());
    EXPECT_EQ(controller->clockDirection(0), -1);
    EXPECT_EQ(game->getEngine().depthLimit(), depth);
    EXPECT_EQ(window->windowData()[0], 5);
    EXPECT_EQ(controller->takeBacksUsed(), 0);
    EXPECT_EQ(controller->hintsUsed(), 0);
    EXPECT_EQ(controller->guiSideToMove(), 0);
    // (3, 4) is d5, reached by d7d5, the last move of the file; the damaged lines before it did
    // not stop the reading.
    EXPECT_EQ(controller->pieceAt(3, 4), 'p');
}

TEST_F(GameFilesTest, ADamagedGameKeepsWhatCameBeforeTheLineAtFault)
{
    window->actionPerformed(window->playerItem(PlayersMenuItem::TWO_HUMANS));
    window->actionPerformed(window->clockItem(1, 8));
    play("e2e4");
    controller->saveGame("good.pgn", false, window->windowData());
    std::string good = read("good.pgn");
    std::string damaged = good.substr(0, good.rfind("1. ")) + "1. e2e4 e7e5\n2. g1f3 b8c\n3. f1c4 g8f6\n";
    dir.workDir().write("damaged.pgn", damaged);

    build();
    dialogs.chooseFile(dir.workDir().file("damaged.pgn"));
    window->actionPerformed(window->fileItem(FileMenuItem::LOAD_GAME));
    // e2e4, e7e5 and g1f3 are taken. The line with the fault counts up to the bad move, and the
    // line after it is not read.
    EXPECT_EQ(game->getPosition(0).historySize(), 3);
    EXPECT_EQ(controller->pieceAt(5, 2), 'N');
    EXPECT_TRUE(gametest::workersInStep(*game));
    // The state lines before the fault are applied.
    EXPECT_TRUE(controller->twoHumans());
    EXPECT_EQ(controller->clockDirection(1), 1);
    EXPECT_EQ(window->windowData()[1], 8);
    std::vector<std::string> errors = dialogs.texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("line 11"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("b8c"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("The moves before it were loaded."), std::string::npos) << errors[0];

    // Moves in algebraic notation: the message says how moves are written.
    dir.workDir().write("algebraic.pgn", "[]\n[]\n\n\n1. e2e4 e7e5\n2. Nf3 Nc6\n");
    dialogs.clear();
    dialogs.chooseFile(dir.workDir().file("algebraic.pgn"));
    window->actionPerformed(window->fileItem(FileMenuItem::LOAD_GAME));
    errors = dialogs.texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Moves are read in coordinate form (e2e4)."), std::string::npos) << errors[0];
    // The two moves of the first line replace the three from the load before; Nf3 ends the
    // reading.
    EXPECT_EQ(game->getPosition(0).historySize(), 2);
}

// A file that cannot be read, or of which nothing can be taken, is refused
// with the reason, nothing waits on it, and the game in the window stays as
// it was.
TEST_F(GameFilesTest, AFileThatCannotBeReadLeavesTheGameAsItWas)
{
    // make puts the strange thing at the path it is given, and reason is a part of the error text
    // that must appear.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    // The inner function keeps its own copy of the content, because it runs long after holding()
    // has returned. Binary mode writes the bytes unchanged.
    auto holding = [](std::string content) {
        return [content](const std::string& path) { std::ofstream(path, std::ios::binary) << content; };
    };
    for (FileMenuItem item : { FileMenuItem::LOAD_GAME, FileMenuItem::LOAD_REPLAY, FileMenuItem::ANALYSE_GAME }) {
        for (const Case& c : {
                 // A plain open of a FIFO for reading blocks until a writer comes, so a loader
                 // that tried it would hang the test here. The binary case passes its length of
                 // 16, since the zero bytes would otherwise end the string early. In the opening
                 // book's line the first word stands where a move number belongs, so c7c5 is tried
                 // as White's first move and is refused.
                 Case { "a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
                     "is not a regular file" },
                 Case { "a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
                     "is not a regular file" },
                 Case { "a missing file", [](const std::string&) {}, "No such file or directory" },
                 Case { "an empty file", holding(""), "strange.pgn holds no game." },
                 Case { "binary", holding(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
                     "line 1: no move after the move number in \"\x89PNG\". Nothing was loaded." },
                 Case { "a bad FEN tag", holding("[]\n[]\n[FEN \"nonsense\"]\n\n{TakeBacksUsed 3}\n\n1. e2e4\n"),
                     "line 3: bad FEN: " },
                 Case { "the opening book", holding("c2c4 c7c5 g1f3\ne2e4 e7e5 g1f3 b8c6 f1b5\n"),
                     "line 1: \"c7c5\" is not a legal move here. Nothing was loaded." },
                 Case { "a bad first move line", holding("[]\n[]\n\n\n1. e4 e5\n"),
                     "line 5: \"e4\" is not a legal move here. Nothing was loaded. Moves are read" },
             }) {
            SCOPED_TRACE(c.what);
            // Every round starts from a new window with two moves and a clock that has run.
            // Anything a refused load reset or replaced would then differ from this state.
            build();
            play("e2e4");
            play("e7e5");
            controller->tickClocks(1500);
            const int clock = controller->clockMillis(0);
            std::string path = dir.workDir().file("strange.pgn");
            // All rounds share one directory and one file name. What the last round left must go
            // first: mkfifo fails on a path that exists, and the missing file has to be missing.
            // remove_all takes folders as well as files.
            std::filesystem::remove_all(path);
            c.make(path);
            dialogs.chooseFile(path);
            window->actionPerformed(window->fileItem(item));
            EXPECT_EQ(game->getPosition(0).historySize(), 2);
            EXPECT_EQ(controller->pieceAt(4, 4), 'p');
            EXPECT_EQ(controller->clockMillis(0), clock);
            // The replay and analyse items must not change the mode or the menu bar before the
            // file has been accepted.
            EXPECT_EQ(controller->mode(), ControllerMode::GAME);
            EXPECT_EQ(barTitles().front(), "File");
            std::vector<std::string> errors = dialogs.texts("error");
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
            // The next dialog does not start at the refused file.
            dialogs.clear();
            window->actionPerformed(window->fileItem(item));
            EXPECT_EQ(dialogs.texts("open"), std::vector<std::string>({ "" }));
        }
    }
}

TEST_F(GameFilesTest, ConsoleAndWindowGamesLoadInEachOther)
{
    // A console save has no state lines: New Game's settings stay.
    play("e2e4");
    play("c7c5");
    game->getPosition(0).saveGame("console.pgn", false, true, nullptr);
    window->actionPerformed(window->clockItem(0, 4));
    controller->loadGame("console.pgn", window.get());
    EXPECT_EQ(game->getPosition(0).historySize(), 2);
    EXPECT_EQ(window->windowData()[0], 4);
    EXPECT_EQ(controller->clockDirection(0), -1);

    // A window save loads in the console's loader: the state lines are comments.
    controller->saveGame("window.pgn", false, window->windowData());
    // A separate game with one worker and no window, which has to reach the same position from the
    // file alone.
    std::unique_ptr<Game> console = depthOneGame(1);
    // The loader returns the comment lines it met, here the five state lines. From here on the
    // local name hides the fixture's read().
    std::vector<std::string> read = console->loadGame("window.pgn");
    EXPECT_EQ(read.size(), 5u);
    EXPECT_EQ(console->getPosition(0).toFen(), game->getPosition(0).toFen());
}

TEST_F(GameFilesTest, TheSaveDialogAddsTheEndingAndAsksBeforeReplacing)
{
    play("e2e4");
    struct Case {
        const char* chosen;
        const char* written;
    };
    // The ending is compared with its case: "game.PGN" does not count as having it and becomes
    // "game.PGN.pgn", while "my.game.pgn" is left alone. None of the three names exists yet, so no
    // question comes up.
    for (const Case& c :
        { Case { "game", "game.pgn" }, Case { "game.PGN", "game.PGN.pgn" }, Case { "my.game.pgn", "my.game.pgn" } }) {
        dialogs.chooseFile(dir.workDir().file(c.chosen));
        window->actionPerformed(window->fileItem(FileMenuItem::SAVE_GAME));
        EXPECT_TRUE(dir.workDir().exists(c.written)) << c.chosen;
    }
    // The next dialog starts at the name as it was chosen.
    dialogs.clear();
    dialogs.chooseFile(dir.workDir().file("game"));
    // One more move makes the new text differ from the file on disk, so it can be seen whether the
    // file was replaced.
    play("e7e5");
    window->actionPerformed(window->fileItem(FileMenuItem::SAVE_GAME));
    EXPECT_EQ(dialogs.texts("save"), std::vector<std::string>({ dir.workDir().file("my.game.pgn") }));
    // The file exists: the question, answered No (or closed), keeps the old game.
    EXPECT_EQ(
        dialogs.texts("question"), std::vector<std::string>({ "File already exists. Do you want to replace it?" }));
    // A line that ends after White's move keeps a space at its end; with Black's answer, as below,
    // there is none.
    EXPECT_EQ(testsupport::lines(read("game.pgn")).back(), "1. e2e4 ");
    dialogs.answer(Dialogs::Answer::YES);
    dialogs.chooseFile(dir.workDir().file("game"));
    window->actionPerformed(window->fileItem(FileMenuItem::SAVE_GAME));
    EXPECT_EQ(testsupport::lines(read("game.pgn")).back(), "1. e2e4 e7e5");
}

TEST_F(GameFilesTest, LoadingStartsTheComputerOnlyWhenItIsToMove)
{
    // play() only applies the move and does not start the computer, so the file is saved with
    // Black, the computer's side, still to move. The second file holds the same position but with
    // two humans.
    play("e2e4");
    controller->saveGame("black-to-move.pgn", false, window->windowData());
    window->actionPerformed(window->playerItem(PlayersMenuItem::TWO_HUMANS));
    controller->saveGame("humans.pgn", false, window->windowData());

    build();
    dialogs.chooseFile(dir.workDir().file("humans.pgn"));
    window->actionPerformed(window->fileItem(FileMenuItem::LOAD_GAME));
    EXPECT_TRUE(controller->twoHumans());
    EXPECT_FALSE(controller->isThinking());

    build();
    dialogs.chooseFile(dir.workDir().file("black-to-move.pgn"));
    window->actionPerformed(window->fileItem(FileMenuItem::LOAD_GAME));
    EXPECT_TRUE(controller->isThinking());
    // The next load dialog opens at that file.
    controller->requestExit();
    dialogs.chooseFile(std::nullopt);
}

TEST_F(GameFilesTest, TheAppearanceFileKeepsTheChoices)
{
    // No file: the defaults, and no file is written until a choice is made.
    EXPECT_FALSE(dir.workDir().exists(MainWindow::APPEARANCE_FILE));
    window->actionPerformed(window->appearanceItem(AppearanceMenuItem::WOODEN_BOARD1));
    // One choice writes all five settings, a byte each: board, piece set, image detail, bilinear
    // filtering and antialiasing. The length is passed so that the bytes are compared by count and
    // not as text that a zero would end.
    EXPECT_EQ(read(MainWindow::APPEARANCE_FILE), std::string("\x01\x03\x01\x01\x01", 5));
    build();
    EXPECT_EQ(window->getBoardPanel().boardKind(), BOARD_WOODEN1);
    EXPECT_TRUE(window->appearanceItem(AppearanceMenuItem::WOODEN_BOARD1)->isChecked());

    // A board of -1 means that the board is not checked for that case.
    struct Case {
        std::string bytes;
        int board;
        int pieces;
        int detail;
        bool bilinear;
        bool antialiasing;
    };
    // Reading stops at the first byte that is missing or out of range, and the settings from there
    // on keep their defaults. In 00 05 00 00 00 the board 0 is taken, but piece set 5 does not
    // exist, so the medium pieces stay and the three zeros after it are not used: detail is 1 and
    // both filters are on. Three bytes set just the first three settings, and bytes after the
    // fifth are ignored.
    for (const Case& c : {
             Case { std::string("\x02\x04\x00\x00\x00", 5), BOARD_WOODEN2, PIECES_3D_BIG, 0, false, false },
             Case { std::string("\x01\x00\x01", 3), BOARD_WOODEN1, PIECES_CLASSIC1, 1, true, true },
             Case { std::string("\x02\x01\x00\x01\x00\x07\x07", 7), BOARD_WOODEN2, PIECES_CLASSIC2, 0, true, false },
             Case { std::string("\x00\x05\x00\x00\x00", 5), BOARD_STONE, PIECES_3D_MEDIUM, 1, true, true },
             Case { "01001", -1, PIECES_3D_MEDIUM, 1, true, true }, // digits are out of range
             Case { "", -1, PIECES_3D_MEDIUM, 1, true, true },
         }) {
        dir.workDir().write(MainWindow::APPEARANCE_FILE, c.bytes);
        build();
        ChessBoarPanel& panel = window->getBoardPanel();
        if (c.board >= 0) {
            EXPECT_EQ(panel.boardKind(), c.board);
        }
        EXPECT_EQ(panel.pieceSet(), c.pieces);
        EXPECT_EQ(panel.imageDetail(), c.detail);
        EXPECT_EQ(panel.isBilinearFiltering(), c.bilinear);
        EXPECT_EQ(panel.isAntialiasing(), c.antialiasing);
        // The menu items for the piece sets start at value 3 and follow the order of the sets, so
        // 3 + pieceSet() is the item that must be checked. A new piece set or menu item has to
        // keep the two in step.
        EXPECT_TRUE(window->appearanceItem(static_cast<AppearanceMenuItem>(3 + panel.pieceSet()))->isChecked());
    }
}

// The appearance file goes in place whole: a write that fails (here at a
// file-size limit, as on a full disk) leaves the old settings.
TEST_F(GameFilesTest, AFailedAppearanceWriteKeepsTheOldFile)
{
    window->actionPerformed(window->appearanceItem(AppearanceMenuItem::WOODEN_BOARD2));
    const std::string before = read(MainWindow::APPEARANCE_FILE);
    {
        // Exceeding the file-size limit raises SIGXFSZ, which ends the process by default. When it
        // is ignored, the write fails with an error that the program can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Two bytes are fewer than the five of the file, so it cannot be written in full. Only the
        // soft limit is lowered; the hard limit stays, which allows the old value to be set again.
        small.rlim_cur = 2;
        setrlimit(RLIMIT_FSIZE, &small);
        window->actionPerformed(window->appearanceItem(AppearanceMenuItem::BIG_PIECES));
        // Restored at once, because the limit holds for every file that the test process writes.
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    EXPECT_EQ(read(MainWindow::APPEARANCE_FILE), before);
    // The choice still takes effect in the window, although it could not be stored.
    EXPECT_EQ(window->getBoardPanel().pieceSet(), PIECES_3D_BIG);
    // Nothing is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir.workDir().file("."))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == MainWindow::APPEARANCE_FILE || name == "Morvain.log" || name == "Morvain.config") << name;
    }
}

// A linked appearance file is written where the link leads and keeps its mode.
TEST_F(GameFilesTest, TheAppearanceFileIsWrittenThroughALink)
{
    namespace fs = std::filesystem;
    fs::create_directory(dir.workDir().file("settings"));
    // The explicit length is needed: from the bare literal the string would end at its first zero
    // byte and be empty.
    dir.workDir().write("settings/appearance", std::string("\x00\x00\x00\x00\x00", 5));
    fs::permissions(dir.workDir().file("settings/appearance"), fs::perms(0600));
    // The target is relative to the folder that holds the link, so it leads to settings/appearance
    // in the test's directory.
    fs::create_symlink("settings/appearance", dir.workDir().file(MainWindow::APPEARANCE_FILE));
    window->actionPerformed(window->appearanceItem(AppearanceMenuItem::WOODEN_BOARD2));
    // Renaming a new file over the link's own name would leave a regular file here and the old
    // bytes in the settings folder. The mode check below likewise catches a replacement file
    // created with default permissions.
    EXPECT_TRUE(fs::is_symlink(dir.workDir().file(MainWindow::APPEARANCE_FILE)));
    EXPECT_EQ(read("settings/appearance")[0], '\x02');
    EXPECT_EQ(fs::status(dir.workDir().file("settings/appearance")).permissions(), fs::perms(0600));
}

// An appearance file that is no regular file is not waited on: the defaults stay.
TEST_F(GameFilesTest, AnAppearanceFifoIsNotWaitedOn)
{
    // It has to exist before build(), which creates the window that reads it. With no writer at
    // the other end, a blocking open would never return.
    ASSERT_EQ(::mkfifo(dir.workDir().file(MainWindow::APPEARANCE_FILE).c_str(), 0644), 0);
    build();
    EXPECT_EQ(window->getBoardPanel().pieceSet(), PIECES_3D_MEDIUM);
}

TEST_F(GameFilesTest, LeavingAsksOnlyWhenThereIsAGameAndSavesIt)
{
    // Right after the start: no question, no save, an older last game stays.
    dir.workDir().write("LastGame.pgn", "old");
    window->actionPerformed(window->fileItem(FileMenuItem::EXIT_GAME));
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(dialogs.texts("question").empty());
    EXPECT_EQ(read("LastGame.pgn"), "old");

    // After a move: the question; No keeps the window and the game.
    build();
    play("e2e4");
    // No answer is scripted, so the question counts as No and exitStatus must still be empty. The
    // next close asks again and finds the YES.
    window->close();
    EXPECT_FALSE(exitStatus);
    EXPECT_EQ(dialogs.texts("question"), std::vector<std::string>({ "Are you sure you want to quit?" }));
    EXPECT_TRUE(window->isVisible());
    dialogs.answer(Dialogs::Answer::YES);
    window->close();
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(testsupport::lines(read("LastGame.pgn")).back(), "1. e2e4 ");
    EXPECT_EQ(comments("LastGame.pgn").size(), 5u);

    // An edited position without moves is a game too.
    build();
    dialogs.answer(Dialogs::Answer::YES);
    window->actionPerformed(window->fileItem(FileMenuItem::EDIT_BOARD));
    controller->clearSquare(0, 0);
    window->actionPerformed(window->fileItem(FileMenuItem::EXIT_GAME));
    // Opening the editor on a game without moves asks nothing, so the single question is the one
    // about quitting, and it takes the YES scripted above.
    EXPECT_EQ(dialogs.texts("question").size(), 1u);
    // Clearing (0, 0) removes the rook on a1. The first rank becomes 1NBQKBNR, and White's
    // queen-side castling right goes with it, leaving Kkq.
    EXPECT_NE(read("LastGame.pgn").find("[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR w Kkq - 0 1\"]"),
        std::string::npos)
        << read("LastGame.pgn");
}

TEST_F(GameFilesTest, AClosePressedWhileAnInformationBoxIsOpenAsksOnceTheBoxIsClosed)
{
    for (ActionMenuItem item : { ActionMenuItem::HINT, ActionMenuItem::GAME_INFO }) {
        SCOPED_TRACE(static_cast<int>(item));
        build();
        play("e2e4");
        play("e7e5");
        size_t questionsInTheBox = 0;
        // Runs while a scripted box is open. close() is called inside it, and the number of
        // questions is taken before the box goes away, which shows that no second box opens on top
        // of the first.
        dialogs.whileOpen([&](const ScriptedDialogs::Call& call) {
            if (call.kind != "information")
                return;
            window->close();
            questionsInTheBox = dialogs.texts("question").size();
        });
        dialogs.answer(Dialogs::Answer::YES);
        window->actionPerformed(window->actionItem(item));
        // The callback refers to a local variable of this round and must not run for the question
        // that follows.
        dialogs.whileOpen(nullptr);
        EXPECT_EQ(questionsInTheBox, 0u);
        // The close is put off, not carried out when the box returns: the question comes once the
        // event loop runs, which waitFor() does.
        EXPECT_FALSE(exitStatus);
        ASSERT_TRUE(guitest::waitFor([&] { return exitStatus.has_value(); }, 5000));
        EXPECT_EQ(dialogs.texts("question"), std::vector<std::string>({ "Are you sure you want to quit?" }));
        EXPECT_EQ(testsupport::lines(read("LastGame.pgn")).back(), "1. e2e4 e7e5");
    }
}

// Leaving when LastGame.pgn cannot be written says why and asks; No returns
// to the game, which can then be saved elsewhere.
TEST_F(GameFilesTest, LeavingWhenTheLastGameCannotBeWrittenAsksFirst)
{
    // A folder with the name of the file makes the write fail for a reason the system can name.
    std::filesystem::create_directory(dir.workDir().file("LastGame.pgn"));
    play("e2e4");
    dialogs.answer(Dialogs::Answer::YES); // Are you sure you want to quit?
    window->actionPerformed(window->fileItem(FileMenuItem::EXIT_GAME));
    EXPECT_FALSE(exitStatus);
    std::vector<std::string> questions = dialogs.texts("question");
    // The scripted YES is used up by the first question; the second, about the failed save, has no
    // answer and counts as No.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].rfind("The game could not be saved: ", 0), 0u) << questions[1];
    EXPECT_NE(questions[1].find("LastGame.pgn: Is a directory"), std::string::npos) << questions[1];
    EXPECT_NE(questions[1].find("Quit anyway?"), std::string::npos) << questions[1];
    // After the No, no exit request may remain, or the game loop would end while the window is
    // still in use.
    EXPECT_FALSE(controller->isExitRequested());
    // The game goes on and is saved under another name.
    play("e7e5");
    dialogs.chooseFile(dir.workDir().file("kept"));
    window->actionPerformed(window->fileItem(FileMenuItem::SAVE_GAME));
    EXPECT_EQ(testsupport::lines(read("kept.pgn")).back(), "1. e2e4 e7e5");
    // Yes to both questions leaves without the save.
    dialogs.answer(Dialogs::Answer::YES);
    dialogs.answer(Dialogs::Answer::YES);
    window->actionPerformed(window->fileItem(FileMenuItem::EXIT_GAME));
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(controller->isExitRequested());
}

TEST_F(GameFilesTest, SaveErrorsNameTheSystemsReason)
{
    play("e2e4");
    dialogs.chooseFile(dir.workDir().file("no-such-folder/game"));
    window->actionPerformed(window->fileItem(FileMenuItem::SAVE_GAME));
    std::vector<std::string> errors = dialogs.texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("No such file or directory"), std::string::npos) << errors[0];
}

TEST_F(GameFilesTest, ABoardThatCannotBePlayedIsNotSavedOverTheLastGame)
{
    dir.workDir().write("LastGame.pgn", "old");
    // Both YES answers are used on leaving: neither opening the editor nor clearing the board asks
    // here. The questions are the one about quitting and the one about the position.
    dialogs.answer(Dialogs::Answer::YES);
    window->actionPerformed(window->fileItem(FileMenuItem::EDIT_BOARD));
    window->actionPerformed(window->editItem(EditMenuItem::CLEAR_BOARD));
    dialogs.answer(Dialogs::Answer::YES);
    window->close();
    EXPECT_EQ(exitStatus, 0);
    std::vector<std::string> questions = dialogs.texts("question");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1],
        "This position cannot be played (" + controller->playabilityProblem()
            + "), so it is not saved as LastGame.pgn.\nAre you sure you want to quit?");
    EXPECT_EQ(read("LastGame.pgn"), "old");
}

TEST_F(GameFilesTest, LeavingWhileTheComputerThinksStopsTheSearchAndSaves)
{
    SearchEngine& engine = game->getEngine();
    engine.setLevelMode(LevelMode::TIME);
    // An hour on the clock keeps the search going until the exit stops it.
    engine.setLevel(0, 3600000, 0);
    {
        // The loop lives in this block, so its destructor has joined the thread before the saved
        // file is read below.
        guitest::GameLoopThread loop(*controller);
        play("e2e4");
        controller->startComputerMove();
        // The search starts on the game loop's thread. Leaving before it runs would not test that
        // the exit stops it.
        ASSERT_TRUE(guitest::waitFor([&] { return engine.isSearching(); }));
        dialogs.answer(Dialogs::Answer::YES);
        window->actionPerformed(window->fileItem(FileMenuItem::EXIT_GAME));
        EXPECT_EQ(exitStatus, 0);
        EXPECT_FALSE(engine.isSearching());
        EXPECT_TRUE(loop.hasFinished() || controller->isExitRequested());
    }
    // Only the first eight characters are compared, so an answer by the computer after e2e4 makes
    // no difference.
    EXPECT_EQ(testsupport::lines(read("LastGame.pgn")).back().substr(0, 8), "1. e2e4 ");
}

} // namespace
