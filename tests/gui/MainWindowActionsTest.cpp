// Every menu entry of the four bars, triggered as the window's action
// handler receives it, with the state it leaves behind.
#include "BitBoardEvaluator.h"
#include "ChessBoarPanel.h"
#include "Evaluator.h"
#include "GuiTestSupport.h"
#include "LevelSettingsWindow.h"
#include "MainWindow.h"
#include "MoveGenerator.h"
#include "Position.h"

#include <QAction>
#include <QMenu>

namespace {

// The tests below need more than one worker: EditBoard reads workerPosition(1), and the level
// tests set the thread count to 1 and expect it to return to workerCount(), which would prove
// nothing if that were 1 too.
class MainWindowActionsTest : public guitest::MainWindowFixture {
protected:
    MainWindowActionsTest()
        : MainWindowFixture(2)
    {
    }
    // Every worker's evaluator satisfies the test.
    bool everyEvaluator(const std::function<bool(Evaluator&)>& test)
    {
        // Stops at the first evaluator that fails, so the caller learns that one failed but not
        // which. With no workers at all the answer would be true.
        for (int i = 0; i < game->workerCount(); ++i)
            if (!test(game->getEvaluator(i)))
                return false;
        return true;
    }
};

TEST_F(MainWindowActionsTest, PlayerChoices)
{
    // Computer Plays White with White to move starts the computer at once.
    trigger(window->playerItem(PlayersMenuItem::COMPUTER_PLAYS_WHITE));
    // Side 0 is White and side 1 is Black, the same numbering that getSideToMove() uses.
    EXPECT_EQ(controller->computerSide(), 0);
    EXPECT_TRUE(controller->isThinking());
    // windowData() holds four menu selections: slots 0 and 1 the two human clocks, slot 2 the
    // level and slot 3 the player choice, where 0 is Computer Plays White, 1 Computer Plays Black
    // and 2 Two Humans.
    EXPECT_EQ(window->windowData()[3], 0);
    EXPECT_EQ(window->playerMode(), 0);

    // With Black to move it only records the choice.
    build();
    // After e2e4 Black is to move while the computer takes White, so the human has the move and no
    // search may start.
    play("e2e4");
    trigger(window->playerItem(PlayersMenuItem::COMPUTER_PLAYS_WHITE));
    EXPECT_EQ(controller->computerSide(), 0);
    EXPECT_FALSE(controller->isThinking());

    // Computer Plays Black when it is the choice already does nothing, even with Black to move.
    build();
    play("e2e4");
    trigger(window->playerItem(PlayersMenuItem::COMPUTER_PLAYS_BLACK));
    EXPECT_FALSE(controller->isThinking());

    // Two Humans leaves the computer side; a later Computer Plays Black applies again.
    trigger(window->playerItem(PlayersMenuItem::TWO_HUMANS));
    // twoHumans() is kept apart from computerSide(): the side stays 1 while slot 3 of the window
    // data moves to 2. Because the stored choice is now 2 and no longer 1, the next Computer Plays
    // Black counts as a change, and with Black to move after e2e4 it starts the computer.
    EXPECT_TRUE(controller->twoHumans());
    EXPECT_EQ(controller->computerSide(), 1);
    EXPECT_EQ(window->windowData()[3], 2);
    trigger(window->playerItem(PlayersMenuItem::COMPUTER_PLAYS_BLACK));
    EXPECT_FALSE(controller->twoHumans());
    EXPECT_TRUE(controller->isThinking());
    EXPECT_EQ(window->windowData()[3], 1);
}

TEST_F(MainWindowActionsTest, RotateBoardFromEveryBar)
{
    // The watch, analyse and edit entries are triggered without entering their modes. The handler
    // gets the action itself, so its bar need not be the one on show.
    ChessBoarPanel& panel = window->getBoardPanel();
    trigger(window->playerItem(PlayersMenuItem::REVERSE_BOARD));
    EXPECT_TRUE(panel.isReversed());
    trigger(window->playerItem(PlayersMenuItem::REVERSE_BOARD));
    EXPECT_FALSE(panel.isReversed());
    for (QAction* rotate : { window->watchItem(WatchMenuItem::REVERSE_BOARD),
             window->analyseItem(AnalyseMenuItem::REVERSE_BOARD), window->editItem(EditMenuItem::REVERSE_BOARD) }) {
        // The state is read afresh in each round because the three entries toggle the same panel:
        // it goes from false to true, back to false and to true again.
        bool before = panel.isReversed();
        trigger(rotate);
        EXPECT_NE(panel.isReversed(), before);
    }
}

TEST_F(MainWindowActionsTest, HumanClockItems)
{
    // The clock items' times and directions, item by item.
    struct Item {
        // The millis are minutes times 60000, so "5 minutes" is 300000. Direction -1 runs down
        // from that time, 1 runs up from zero, and 0 goes with "clock off".
        const char* text;
        int millis;
        int direction;
    };
    const Item items[9] = { { "clock off", 0, 0 }, { "5 minutes", 300000, -1 }, { "10 minutes", 600000, -1 },
        { "15 minutes", 900000, -1 }, { "20 minutes", 1200000, -1 }, { "30 minutes", 1800000, -1 },
        { "45 minutes", 2700000, -1 }, { "60 minutes", 3600000, -1 }, { "Stoper", 0, 1 } };
    for (int clock = 0; clock < 2; ++clock) {
        for (int k = 0; k < 9; ++k) {
            // A time and direction that no row expects together are set first, so a handler that
            // left either value alone would be caught in the rows that differ from it, such as
            // 12345 against 300000.
            controller->setClock(clock, 12345, -1);
            EXPECT_EQ(window->clockItem(clock, k)->text().toStdString(), items[k].text);
            trigger(window->clockItem(clock, k));
            EXPECT_EQ(controller->clockMillis(clock), items[k].millis) << clock << " " << k;
            EXPECT_EQ(controller->clockDirection(clock), items[k].direction) << clock << " " << k;
            // The clock counts as running for every item, even "clock off": there it is the
            // direction 0 that holds it still, not the running flag.
            EXPECT_TRUE(controller->clockRunning(clock));
            EXPECT_EQ(window->windowData()[clock], k);
        }
    }

    // New Game starts the clocks the menus show (chosen as a click chooses them).
    window->clockItem(0, 2)->trigger();
    // QAction::trigger() also moves the check mark of a checkable action, as a mouse click does,
    // and the isChecked() expectation below relies on that. Item 8 is "Stoper".
    window->clockItem(1, 8)->trigger();
    play("e2e4");
    trigger(window->fileItem(FileMenuItem::NEW_GAME));
    EXPECT_TRUE(window->clockItem(0, 2)->isChecked());
    // Item 2 is "10 minutes", so New Game puts 10 * 60000 = 600000 ms on clock 0, shown as
    // "10:00". Clock 1 starts at zero and counts up, since its item is "Stoper".
    EXPECT_EQ(controller->clockMillis(0), 600000);
    EXPECT_EQ(controller->clockText(0), "10:00");
    EXPECT_EQ(controller->clockMillis(1), 0);
    EXPECT_EQ(controller->clockDirection(1), 1);
}

TEST_F(MainWindowActionsTest, DepthLevels)
{
    // What one depth level must leave in the engine, plus maxRandom, which is read from each
    // worker's evaluator instead of the engine.
    struct Expected {
        int depth;
        bool quiescence;
        int mistakes;
        int maxRandom;
        bool book;
    };
    // The rows stand in menu order, so the index is also the LevelMenuItem value. Only row 2 adds
    // random mistakes and a random evaluation term, and the opening book starts at row 4. Rows 0
    // and 3 share depth 1 and differ only in quiescence.
    const Expected table[7] = { { 1, false, 0, 0, false }, { 2, false, 0, 0, false }, { 4, false, 3, 200, false },
        { 1, true, 0, 0, false }, { 2, true, 0, 0, true }, { 3, true, 0, 0, true }, { 4, true, 0, 0, true } };
    SearchEngine& engine = game->getEngine();
    for (int i = 0; i < 7; ++i) {
        // Lowered before every level, so that the later comparison with workerCount() shows the
        // level itself brings all workers back.
        engine.setThreadCount(1);
        trigger(window->levelItem(static_cast<LevelMenuItem>(i)));
        const Expected& e = table[i];
        // Level mode 2 limits the search by depth; the clock levels in the next test expect mode
        // 1.
        EXPECT_EQ(engine.levelMode(), 2) << i;
        EXPECT_EQ(engine.depthLimit(), e.depth) << i;
        EXPECT_EQ(engine.useQuiescence(), e.quiescence) << i;
        EXPECT_EQ(engine.randomMistakesPercent(), e.mistakes) << i;
        EXPECT_EQ(engine.useOpeningBook(), e.book) << i;
        // The depth levels switch off all four of these search shortcuts, while the clock levels
        // switch all four on. A level therefore has to write each flag both ways, or the setting
        // of the level chosen before would linger.
        EXPECT_FALSE(engine.useNullMove() || engine.useLateMoveReductions() || engine.useSeeQuiescencePruning()
            || engine.useRazoring())
            << i;
        EXPECT_EQ(engine.threadCount(), game->workerCount()) << i;
        EXPECT_TRUE(everyEvaluator([&](Evaluator& ev) {
            // The cast gives null for an evaluator of another class. The null test stands before
            // the call through the pointer, so such an evaluator fails the expectation instead of
            // crashing the test.
            auto* bitBoard = dynamic_cast<BitBoardEvaluator*>(&ev);
            return ev.maxRandomValue() == e.maxRandom && ev.isPawnsAnalyse() && !ev.isLazyEval() && bitBoard
                && bitBoard->useAdvanceStrategyAnalyse();
        })) << i;
        // Choosing a depth level also turns human clock 0 into a stopwatch: zero time, counting
        // up, with the menu mark moved to match.
        EXPECT_EQ(controller->clockDirection(0), 1);
        EXPECT_EQ(controller->clockMillis(0), 0);
        EXPECT_TRUE(window->clockItem(0, guitest::STOPER_ITEM)->isChecked());
        // Slot 0 follows the clock to "Stoper" and slot 2 takes the level. Slot 1 keeps item 1, "5
        // minutes", and slot 3 keeps the computer on Black.
        EXPECT_EQ(window->windowData(), (WindowData { guitest::STOPER_ITEM, 1, i, 1 }));
    }
}

TEST_F(MainWindowActionsTest, ClockLevels)
{
    // The computer's whole clock of each clock level, in seconds.
    const int seconds[7] = { 1, 5, 15, 60, 300, 900, 3600 };
    SearchEngine& engine = game->getEngine();
    // Item 3 is "15 minutes", 900000 ms. It is picked before the loop so that the check inside has
    // a value a depth level would have replaced with zero.
    trigger(window->clockItem(0, 3));
    for (int i = 0; i < 7; ++i) {
        engine.setThreadCount(1);
        // The clock levels follow the seven depth levels in the enum, so i = 0 is entry 7 and i =
        // 6 is entry 13.
        trigger(window->levelItem(static_cast<LevelMenuItem>(7 + i)));
        EXPECT_EQ(engine.levelMode(), 1) << i;
        // The engine keeps milliseconds: the last level, 3600 seconds, must read 3600000. With no
        // moves per control and no increment, that is the time for the whole game.
        EXPECT_EQ(engine.timePerControl(), seconds[i] * 1000LL) << i;
        EXPECT_EQ(engine.movesPerControl(), 0);
        EXPECT_EQ(engine.incrementPerMove(), 0);
        EXPECT_EQ(engine.randomMistakesPercent(), 0);
        EXPECT_TRUE(engine.useQuiescence() && engine.useOpeningBook() && engine.useNullMove()
            && engine.useLateMoveReductions() && engine.useSeeQuiescencePruning() && engine.useRazoring());
        EXPECT_EQ(engine.threadCount(), game->workerCount());
        // Lazy evaluation must be on here, whereas the depth levels need it off; the other
        // evaluator settings are those of a depth level without randomness.
        EXPECT_TRUE(everyEvaluator([](Evaluator& ev) {
            auto* bitBoard = dynamic_cast<BitBoardEvaluator*>(&ev);
            return ev.maxRandomValue() == 0 && ev.isPawnsAnalyse() && ev.isLazyEval() && bitBoard
                && bitBoard->useAdvanceStrategyAnalyse();
        }));
        // The human clocks stay as they were.
        EXPECT_EQ(controller->clockMillis(0), 900000);
        EXPECT_EQ(window->windowData()[2], 7 + i);
    }
}

TEST_F(MainWindowActionsTest, CustomLevelOpensTheLevelWindowOverADisabledFrame)
{
    trigger(window->levelItem(LevelMenuItem::CUSTOM_LEVEL));
    // Entry 14 comes after seven depth levels (0 to 6) and seven clock levels (7 to 13).
    EXPECT_EQ(window->windowData()[2], 14);
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(window->levelSettingsWindow().isVisible());
    // The test calls restoreFrame() itself, so this covers the re-enabling of the frame and not
    // what leads to it when the level window closes.
    window->restoreFrame();
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(MainWindowActionsTest, ActionMenu)
{
    play("e2e4");
    play("e7e5");
    // One Take Back removes both half-moves, so the history goes from 2 to 0, yet it counts as a
    // single take-back.
    trigger(window->actionItem(ActionMenuItem::TAKE_BACK));
    EXPECT_EQ(game->getPosition(0).historySize(), 0);
    EXPECT_EQ(controller->takeBacksUsed(), 1);
    trigger(window->actionItem(ActionMenuItem::MOVES_AVALIBLE));
    trigger(window->actionItem(ActionMenuItem::HINT));
    trigger(window->actionItem(ActionMenuItem::GAME_INFO));
    std::vector<std::string> texts = dialogs.texts("information");
    // The texts arrive in the order of the three triggers: moves list, hint, game info. The count
    // is asserted because the lines below index into the vector.
    ASSERT_EQ(texts.size(), 3u);
    // With the board back at the start there are 16 pawn and 4 knight moves, hence 20. Only the
    // first 18 characters, the length of this sentence, are compared, as the list of moves
    // follows.
    EXPECT_EQ(texts[0].substr(0, 18), "20 moves avalible.");
    EXPECT_EQ(controller->hintsUsed(), 1);
    // The newline is part of the comparison so that a number such as 10 or 12 would not pass for
    // 1.
    EXPECT_EQ(texts[2].substr(0, 15), "Move number: 1\n");
}

TEST_F(MainWindowActionsTest, EditBoard)
{
    // With moves played the editor asks first; No changes nothing.
    play("e2e4");
    // No answer has been set for this question, and the expectations below show that the scripted
    // dialogs then decline it.
    trigger(window->fileItem(FileMenuItem::EDIT_BOARD));
    EXPECT_EQ(dialogs.texts("question"),
        std::vector<std::string>({ "Are you sure you want enter to edit mode and loose current game history?" }));
    EXPECT_EQ(controller->mode(), ControllerMode::GAME);
    EXPECT_EQ(barTitles().front(), "File");

    // An answer serves one question, which is why YES is given again before each later question
    // that must be accepted.
    dialogs.answer(Dialogs::Answer::YES);
    trigger(window->fileItem(FileMenuItem::EDIT_BOARD));
    EXPECT_EQ(controller->mode(), ControllerMode::EDIT_BOARD);
    EXPECT_EQ(window->getBoardPanel().mode(), PanelMode::EDIT_BOARD);
    EXPECT_EQ(barTitles().front(), "Edit");
    // The Edit bar takes its side from the position, and after e2e4 that is Black.
    EXPECT_TRUE(window->editItem(EditMenuItem::BLACK_PLAYER_TO_MOVE)->isChecked());
    EXPECT_TRUE(window->enPassantItem(0)->isChecked()); // no black pawn can take on e3

    Position& position = game->getPosition(0);
    // The key is taken with Black to move. Going to White and back must restore it exactly, which
    // shows that the side's share of the hash is put in and taken out evenly.
    uint64_t key = position.hashKey;
    trigger(window->editItem(EditMenuItem::WHITE_PLAYER_TO_MOVE));
    EXPECT_EQ(position.getSideToMove(), 0);
    trigger(window->editItem(EditMenuItem::BLACK_PLAYER_TO_MOVE));
    EXPECT_EQ(position.getSideToMove(), 1);
    EXPECT_EQ(position.hashKey, key);
    EXPECT_TRUE(gametest::workersInStep(*game));

    // Unchecking one castling box clears its bit only.
    QAction* longBlack = window->castlingBox(CastlingMenuItem::BLACK_LONG_CASTLE);
    // The box is unchecked by hand first because the handler reads its state. Black's long
    // castling is bit 8, so the rights drop from 15 to 15 - 8 = 7.
    longBlack->setChecked(false);
    trigger(longBlack);
    EXPECT_EQ(position.getCastlingRights(), 7);
    // The second worker is checked as well, since an edit has to reach every worker's position and
    // not just the one behind getPosition(0).
    EXPECT_EQ(game->workerPosition(1).getCastlingRights(), 7);

    window->enPassantItem(0)->setChecked(true);
    trigger(window->enPassantItem(0));
    // Item 0 means no file, which the position stores as -1. Item n stands for file n - 1, so item
    // 5, "E", must give 4.
    EXPECT_EQ(position.enPassantFile(), -1);
    window->enPassantItem(5)->setChecked(true);
    trigger(window->enPassantItem(5));
    EXPECT_EQ(position.enPassantFile(), 4);

    // Clear Board asks; Start Position asks and brings every right back.
    trigger(window->editItem(EditMenuItem::CLEAR_BOARD));
    // The first Clear Board has no YES waiting, so the piece on e1 must still be there.
    EXPECT_NE(position.pieceCharAt(4, 0), '.');
    dialogs.answer(Dialogs::Answer::YES);
    trigger(window->editItem(EditMenuItem::CLEAR_BOARD));
    EXPECT_EQ(controller->pieceAt(4, 0), '.');
    // Clearing resets more than the squares: White is on move again and the castling box is
    // unchecked.
    EXPECT_TRUE(window->editItem(EditMenuItem::WHITE_PLAYER_TO_MOVE)->isChecked());
    EXPECT_FALSE(window->castlingBox(CastlingMenuItem::WHITE_SHORT_CASTLE)->isChecked());
    dialogs.answer(Dialogs::Answer::YES);
    trigger(window->editItem(EditMenuItem::START_POSITION));
    EXPECT_EQ(controller->pieceAt(4, 0), 'K');
    EXPECT_EQ(position.getCastlingRights(), 15);
    EXPECT_TRUE(position.fromStartPosition);
    EXPECT_TRUE(window->castlingBox(CastlingMenuItem::BLACK_LONG_CASTLE)->isChecked());
    EXPECT_TRUE(window->enPassantItem(0)->isChecked());
    // The five questions are Edit Board declined and accepted, Clear Board declined and accepted,
    // and Start Position accepted.
    EXPECT_EQ(dialogs.texts("question").size(), 5u);
}

// The Edit menu shows what the board holds: a right or an en-passant file the
// pieces cannot support for a while comes back with them, and only Exit
// Editing drops what the final position cannot keep, saying which.
TEST_F(MainWindowActionsTest, EditingKeepsTheChosenRightsUntilExitEditing)
{
    // Black's d4 pawn can take e4 en passant on e3. The rights KQk are 1 + 2 + 4 = 7, leaving out
    // Black's long castling, which the test adds later.
    game->setBoardFromFen("4k2r/8/8/8/3pP3/8/8/R3K2R b KQk e3 0 1");
    controller->followPositionSideToMove();
    trigger(window->fileItem(FileMenuItem::EDIT_BOARD));
    Position& position = game->getPosition(0);
    QAction* fileE = window->enPassantItem(5);
    ASSERT_TRUE(fileE->isChecked());
    // Opens the moves list and looks for the move in it. Old dialogs are cleared first so that
    // exactly one information text can be demanded.
    auto listed = [&](const char* move) {
        dialogs.clear();
        trigger(window->editItem(EditMenuItem::MOVES_AVALIBLE));
        std::vector<std::string> texts = dialogs.texts("information");
        return texts.size() == 1 && texts[0].find(move) != std::string::npos;
    };
    ASSERT_TRUE(listed("d4e3"));
    // With White to move there is no capture on e3, so the file has no support for a moment.
    // Switching back to Black must bring it back without the user choosing it again.
    window->editItem(EditMenuItem::WHITE_PLAYER_TO_MOVE)->trigger();
    window->editItem(EditMenuItem::BLACK_PLAYER_TO_MOVE)->trigger();
    EXPECT_TRUE(fileE->isChecked());
    EXPECT_EQ(position.enPassantFile(), 4);
    EXPECT_TRUE(listed("d4e3"));

    // The h1 rook goes away and comes back: so does its right.
    QAction* whiteShort = window->castlingBox(CastlingMenuItem::WHITE_SHORT_CASTLE);
    ASSERT_TRUE(whiteShort->isChecked());
    controller->movePiece(7, 0, 7, 2);
    EXPECT_TRUE(whiteShort->isChecked());
    // Bit 1 is White's short castling. While the rook stands on h3 the position loses the bit but
    // the box stays checked, so the wish and the effective right are kept apart.
    EXPECT_EQ(position.getCastlingRights() & 1, 0);
    controller->movePiece(7, 2, 7, 0);
    EXPECT_EQ(position.getCastlingRights(), 7);
    EXPECT_TRUE(gametest::workersInStep(*game));

    // A box checked for a right the pieces do not allow waits for them too.
    QAction* blackLong = window->castlingBox(CastlingMenuItem::BLACK_LONG_CASTLE);
    blackLong->trigger();
    EXPECT_TRUE(blackLong->isChecked());
    EXPECT_EQ(position.getCastlingRights(), 7);
    // The black rook on a8 is what bit 8 was waiting for: the rights go from 7 to 7 + 8 = 15.
    controller->putPiece(0, 7, 'r');
    EXPECT_EQ(position.getCastlingRights(), 15);

    // Leaving with the a1 rook gone and White to move: both are dropped, and said.
    controller->clearSquare(0, 0);
    // The empty a1 undoes White's long castling, and with White to move nobody can take en passant
    // on e3.
    window->editItem(EditMenuItem::WHITE_PLAYER_TO_MOVE)->trigger();
    dialogs.clear();
    trigger(window->editItem(EditMenuItem::EXIT_EDITING));
    EXPECT_EQ(controller->mode(), ControllerMode::GAME);
    EXPECT_EQ(dialogs.texts("information"),
        std::vector<std::string>({ "The position cannot keep these, so they are dropped: Long white castling, en "
                                   "passant on file E." }));
    // Only bit 2, White's long castling, is lost: 15 - 2 = 13.
    EXPECT_EQ(position.getCastlingRights(), 13);
    EXPECT_EQ(position.enPassantFile(), -1);
}

TEST_F(MainWindowActionsTest, ExitEditingHandsTheFirstMoveToTheHuman)
{
    trigger(window->fileItem(FileMenuItem::EDIT_BOARD));
    controller->putPiece(4, 3, 'P');
    trigger(window->editItem(EditMenuItem::BLACK_PLAYER_TO_MOVE));
    // Only one worker gets a clock of 7. Leaving the editor must set the half-move clock to 0 in
    // all of them, so the loop at the end checks each worker.
    game->workerPosition(0).setHalfMoveClock(7);
    trigger(window->editItem(EditMenuItem::EXIT_EDITING));
    EXPECT_EQ(controller->mode(), ControllerMode::GAME);
    EXPECT_EQ(window->getBoardPanel().mode(), PanelMode::GAME);
    // Black is on move after the edit, so the computer is given White. That leaves the first move
    // to the human, and no search is running.
    EXPECT_EQ(controller->computerSide(), 0);
    EXPECT_TRUE(window->playerItem(PlayersMenuItem::COMPUTER_PLAYS_WHITE)->isChecked());
    EXPECT_FALSE(controller->isThinking());
    EXPECT_EQ(barTitles().front(), "File");
    for (int i = 0; i < game->workerCount(); ++i)
        EXPECT_EQ(game->workerPosition(i).halfMoveClock, 0);
}

TEST_F(MainWindowActionsTest, ABoardThatCannotBePlayedKeepsTheEditorOpen)
{
    trigger(window->fileItem(FileMenuItem::EDIT_BOARD));
    // One edit that spoils the start position, with a text naming it in failure messages. The edit
    // is stored as a function because it may run only after the board has been reset in the loop.
    struct Case {
        std::function<void()> edit;
        const char* what;
    };
    for (const Case& c : {
             Case { [&] { controller->clearSquare(4, 7); }, "a side without its king" },
             Case { [&] { controller->putPiece(0, 7, 'P'); }, "a pawn on the last rank" },
             Case { [&] { controller->putPiece(3, 0, 'p'); }, "a pawn on the first rank" },
             // White to move while the black king stands in check.
             Case { [&] { controller->putPiece(4, 6, 'R'); }, "the side not to move in check" },
         }) {
        // Start Position asks each time, so each round needs its own YES. Without the reset, the
        // fault of one case would still be on the board in the next and could hide a missing
        // check.
        dialogs.answer(Dialogs::Answer::YES);
        trigger(window->editItem(EditMenuItem::START_POSITION));
        c.edit();
        // Drops what the reset recorded, so the single text expected below can come only from Exit
        // Editing.
        dialogs.clear();
        trigger(window->editItem(EditMenuItem::EXIT_EDITING));
        EXPECT_EQ(controller->mode(), ControllerMode::EDIT_BOARD) << c.what;
        EXPECT_EQ(barTitles().front(), "Edit") << c.what;
        std::vector<std::string> texts = dialogs.texts("information");
        ASSERT_EQ(texts.size(), 1u) << c.what;
        // rfind() with position 0 can match only at the start of the text, so this tests the
        // prefix. The reason after the colon is not compared but is printed on failure.
        EXPECT_EQ(texts[0].rfind("This position cannot be played: ", 0), 0u) << texts[0];
    }
}

TEST_F(MainWindowActionsTest, NewGameTurnsTheBoardBackAndForgetsTheFiles)
{
    play("e2e4");
    window->getBoardPanel().toggleReversed();
    trigger(window->fileItem(FileMenuItem::NEW_GAME));
    EXPECT_FALSE(window->getBoardPanel().isReversed());
    EXPECT_EQ(game->getPosition(0).historySize(), 0);
    // The file dialog is answered with no file. The test looks only at the text recorded for the
    // save dialog, which must be empty after a new game.
    dialogs.chooseFile(std::nullopt);
    trigger(window->fileItem(FileMenuItem::SAVE_GAME));
    EXPECT_EQ(dialogs.texts("save"), std::vector<std::string>({ "" }));
}

} // namespace
