// The main window's menu actions: players, clocks, levels, the Action menu,
// edit board and the changes between playing, editing, watching and analysing.
#include "MainWindow.h"

#include "BitBoardEvaluator.h"
#include "ChessBoarPanel.h"
#include "Dialogs.h"
#include "Evaluator.h"
#include "Game.h"
#include "GameController.h"
#include "LevelSettingsWindow.h"
#include "SearchEngine.h"

#include <QAction>

namespace {

// Finds an action by pointer identity, not by its text, which matters because several menus have
// entries of the same kind. The position equals the enumeration ordinal, as the arrays are filled
// that way; -1 means the action belongs to another array.
template<class Array> int indexIn(const Array& items, const QAction* source)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == source)
            return static_cast<int>(i);
    }
    return -1;
}

// Dropped rights as the Edit menu names them; empty when none.
std::string droppedRightsText(const GameController::EditRights& dropped)
{
    std::string text;
    auto add = [&text](const std::string& what) { text += (text.empty() ? "" : ", ") + what; };
    // Bit k of the menu is CASTLING_BITS[k], the same table applyCastlingBoxes uses, so the text
    // names the boxes as the person saw them.
    for (int k = 0; k < countOf<CastlingMenuItem>(); ++k)
        if ((dropped.castlingBits & CASTLING_BITS[k]) != 0)
            add(CASTLING_MENU_TEXTS[k]);
    // Files count from 0, and a negative one means no en passant right was dropped: file 4 becomes
    // "en passant on file E".
    if (dropped.enPassantFile >= 0)
        add(std::string("en passant on file ") + static_cast<char>('A' + dropped.enPassantFile));
    return text;
}

// The depth levels' and clock levels' evaluator switches, on every worker.
void setEvaluators(Game& game, int maxRandom, bool lazy)
{
    // Each worker has its own evaluator, so a switch set on just one of them would let the workers
    // judge the same position differently.
    for (int i = 0; i < game.workerCount(); ++i) {
        Evaluator& evaluator = game.getEvaluator(i);
        evaluator.setMaxRandomValue(maxRandom);
        evaluator.setPawnsAnalyse(true);
        evaluator.setLazyEval(lazy);
        // The advance analysis switch is reached through BitBoardEvaluator; for another kind of
        // evaluator the cast gives null and the step is skipped.
        if (auto* bitBoard = dynamic_cast<BitBoardEvaluator*>(&evaluator))
            bitBoard->setUseAdvanceStrategyAnalyse(true);
    }
}

// Turns the four search shortcuts on or off together: the depth levels run without them, the clock
// levels with them.
void setPruning(SearchEngine& engine, bool on)
{
    engine.setUseNullMove(on);
    engine.setUseLateMoveReductions(on);
    engine.setUseSeeQuiescencePruning(on);
    engine.setUseRazoring(on);
}

} // namespace

// Looks for the source in one array after another and returns after the first match. Since an
// action sits in one array, the order of the blocks does not affect the result; an action found
// nowhere is ignored.
void MainWindow::actionPerformed(QAction* source)
{
    if (int i = indexIn(fileItems, source); i >= 0) {
        switch (static_cast<FileMenuItem>(i)) {
        case FileMenuItem::EXIT_GAME:
            exitGame();
            break;
        case FileMenuItem::NEW_GAME:
            newGame();
            break;
        case FileMenuItem::LOAD_GAME:
        case FileMenuItem::LOAD_REPLAY:
        case FileMenuItem::ANALYSE_GAME:
            loadAction(static_cast<FileMenuItem>(i));
            break;
        case FileMenuItem::SAVE_GAME:
            saveAction();
            break;
        case FileMenuItem::EDIT_BOARD:
            enterEditMode();
            break;
        case FileMenuItem::COUNT:
            break;
        }
        return;
    }
    if (int i = indexIn(playerItems, source); i >= 0) {
        switch (static_cast<PlayersMenuItem>(i)) {
        case PlayersMenuItem::COMPUTER_PLAYS_WHITE:
            setComputerPlaysWhite();
            break;
        case PlayersMenuItem::COMPUTER_PLAYS_BLACK:
            setComputerPlaysBlack();
            break;
        case PlayersMenuItem::TWO_HUMANS:
            // Picking the checked entry again still triggers it; without this test the repeat
            // would cancel a half-made input and set the mode anew.
            if (choices.playerMode == ordinal(PlayersMenuItem::TWO_HUMANS))
                break;
            boardPanel->cancelInput();
            choices.windowData[ordinal(MenuGroup::PLAYER_ITEMS)] = ordinal(PlayersMenuItem::TWO_HUMANS);
            controller.setTwoHumans(true);
            choices.playerMode = ordinal(PlayersMenuItem::TWO_HUMANS);
            break;
        case PlayersMenuItem::REVERSE_BOARD:
            boardPanel->toggleReversed();
            break;
        default:
            break; // the clock submenus
        }
        return;
    }
    for (int clock = 0; clock < 2; ++clock) {
        if (int k = indexIn(clockItems[clock], source); k >= 0) {
            // The item tables give the start value and the direction for position k, so they must
            // keep the order of the clock menu's texts.
            controller.setClock(clock, CLOCK_ITEM_MILLIS[k], CLOCK_ITEM_DIRECTION[k]);
            choices.windowData[ordinal(MenuGroup::CLOCK1_ITEMS) + clock] = k;
            boardPanel->update();
            return;
        }
    }
    if (int i = indexIn(levelItems, source); i >= 0) {
        // A piece already picked up or other unfinished input is dropped before the level changes,
        // for all three kinds of level.
        boardPanel->cancelInput();
        if (i <= ordinal(LevelMenuItem::LEVEL_7)) {
            chooseDepthLevel(i);
        } else if (i <= ordinal(LevelMenuItem::LEVEL_TIME_7)) {
            // chooseClockLevel counts from 0 within its own seven levels, so LEVEL_TIME_1 becomes
            // 0 and LEVEL_TIME_7 becomes 6.
            chooseClockLevel(i - ordinal(LevelMenuItem::LEVEL_TIME_1));
        } else {
            choices.windowData[ordinal(MenuGroup::LEVEL_ITEMS)] = ordinal(LevelMenuItem::CUSTOM_LEVEL);
            // The frame stays disabled while the level window is open, so no other menu action can
            // run beside it; restoreFrame enables it again.
            setEnabled(false);
            levelWindow->showSettings();
        }
        return;
    }
    if (int i = indexIn(actionItems, source); i >= 0) {
        switch (static_cast<ActionMenuItem>(i)) {
        case ActionMenuItem::TAKE_BACK: {
            boardPanel->cancelInput();
            // takeBack returns how many plies it undid. One ply changes the side to move and turns
            // the board between two humans; two plies, or none, leave the same side to move and
            // the board as it is.
            int plies = controller.takeBack();
            // Between two humans the board turns to the side to move, as after a move.
            if (controller.twoHumans() && plies % 2 == 1)
                boardPanel->toggleReversed();
            // Resumed after the take-back, so that play continues from the earlier position.
            controller.resumePlay();
            boardPanel->update();
            break;
        }
        case ActionMenuItem::HINT:
            controller.showHint();
            break;
        case ActionMenuItem::MOVES_AVALIBLE:
            controller.showAvailableMoves();
            break;
        case ActionMenuItem::GAME_INFO:
            controller.showGameInfo();
            break;
        case ActionMenuItem::COUNT:
            break;
        }
        return;
    }
    if (int i = indexIn(appearanceItems, source); i >= 0) {
        // Applied first and saved second, so the stored appearance includes the entry just picked.
        applyAppearanceItem(i);
        saveAppearance();
        return;
    }
    if (indexIn(helpItems, source) >= 0) {
        showAbout();
        return;
    }
    if (int i = indexIn(watchItems, source); i >= 0) {
        switch (static_cast<WatchMenuItem>(i)) {
        case WatchMenuItem::GAME_INFO:
            controller.showGameInfo();
            break;
        case WatchMenuItem::REVERSE_BOARD:
            boardPanel->toggleReversed();
            break;
        case WatchMenuItem::HINT:
            controller.showHint();
            break;
        case WatchMenuItem::SAVE_TO_THIS_POINT:
            saveAction();
            break;
        case WatchMenuItem::EXIT:
            exitReplayMode();
            break;
        case WatchMenuItem::COUNT:
            break;
        }
        return;
    }
    if (int i = indexIn(analyseItems, source); i >= 0) {
        switch (static_cast<AnalyseMenuItem>(i)) {
        case AnalyseMenuItem::GAME_INFO:
            controller.showGameInfo();
            break;
        case AnalyseMenuItem::REVERSE_BOARD:
            boardPanel->toggleReversed();
            break;
        case AnalyseMenuItem::SAVE_TO_THIS_POINT:
            saveAction();
            break;
        case AnalyseMenuItem::EXIT:
            exitReplayMode();
            break;
        case AnalyseMenuItem::COUNT:
            break;
        }
        return;
    }
    if (int i = indexIn(editItems, source); i >= 0) {
        Dialogs& dialogs = controller.dialogs();
        switch (static_cast<EditMenuItem>(i)) {
        case EditMenuItem::WHITE_PLAYER_TO_MOVE:
            controller.setSideToMove(0);
            break;
        case EditMenuItem::BLACK_PLAYER_TO_MOVE:
            controller.setSideToMove(1);
            break;
        case EditMenuItem::CLEAR_BOARD:
            if (dialogs.question("Do you really want to clear all board?") == Dialogs::Answer::YES) {
                controller.clearBoard();
                // The controller's board has changed without the menu, so the marks are brought in
                // line here: White to move, no castling rights and no en passant file. setChecked
                // triggers nothing, so this does not call back into setEditRights.
                editItem(EditMenuItem::WHITE_PLAYER_TO_MOVE)->setChecked(true);
                for (QAction* box : castlingBoxes)
                    box->setChecked(false);
                enPassantItems[0]->setChecked(true);
            }
            break;
        case EditMenuItem::START_POSITION:
            if (dialogs.question("Do you really want to set start board position?") == Dialogs::Answer::YES) {
                controller.setStartPosition();
                editItem(EditMenuItem::WHITE_PLAYER_TO_MOVE)->setChecked(true);
                // The start position has the castling rights, unlike the empty board, so here the
                // boxes are checked.
                for (QAction* box : castlingBoxes)
                    box->setChecked(true);
                enPassantItems[0]->setChecked(true);
            }
            break;
        case EditMenuItem::MOVES_AVALIBLE:
            controller.showAvailableMoves();
            break;
        case EditMenuItem::GAME_INFO:
            controller.showGameInfo();
            break;
        case EditMenuItem::REVERSE_BOARD:
            boardPanel->toggleReversed();
            break;
        case EditMenuItem::SAVE_GAME:
            saveAction();
            break;
        case EditMenuItem::EXIT_EDITING:
            exitEditMode();
            break;
        default:
            break; // the two submenus
        }
        // Repaints after every Edit entry, including a question answered with No, where the
        // repaint changes nothing.
        boardPanel->update();
        return;
    }
    if (indexIn(castlingBoxes, source) >= 0) {
        applyCastlingBoxes();
        return;
    }
    if (indexIn(enPassantItems, source) >= 0)
        applyEnPassantItem();
}

// Keeps the players and the level and starts a fresh game. The remembered load and save files are
// forgotten, as they belong to the game being left.
void MainWindow::newGame()
{
    lastLoadFile.reset();
    lastSaveFile.reset();
    // Turned before the new game starts, so a board reversed by hand is back with the person's
    // side at the bottom.
    turnBoardToThePerson();
    boardPanel->cancelInput();
    controller.newGame();
    // Needed after newGame so that a computer with the first move gets its turn.
    controller.resumePlay();
    boardPanel->update();
}

void MainWindow::turnBoardToThePerson()
{
    // Side 0 is White. With the computer on side 0 the person has Black and the board must be
    // reversed; in the other cases it must not be.
    bool blackAtTheBottom = !controller.twoHumans() && controller.computerSide() == 0;
    // The panel is toggled just when its state differs, so calling this again has no effect.
    if (boardPanel->isReversed() != blackAtTheBottom)
        boardPanel->toggleReversed();
}

// Does not check the menu entry itself: a click has already done that, and exitEditMode does it by
// hand after the call.
void MainWindow::setComputerPlaysWhite()
{
    if (choices.playerMode == ordinal(PlayersMenuItem::COMPUTER_PLAYS_WHITE))
        return;
    boardPanel->cancelInput();
    choices.windowData[ordinal(MenuGroup::PLAYER_ITEMS)] = ordinal(PlayersMenuItem::COMPUTER_PLAYS_WHITE);
    controller.setComputerSide(0);
    controller.setTwoHumans(false);
    // Comes after both controller calls, because it reads the computer's side and the two-humans
    // flag from the controller.
    turnBoardToThePerson();
    // Resumed once the sides are settled, as the computer may now be the one to move.
    controller.resumePlay();
    choices.playerMode = ordinal(PlayersMenuItem::COMPUTER_PLAYS_WHITE);
}

// Mirror of setComputerPlaysWhite with side 1. Here too the early return skips the turn of the
// board and resumePlay, which callers must allow for.
void MainWindow::setComputerPlaysBlack()
{
    if (choices.playerMode == ordinal(PlayersMenuItem::COMPUTER_PLAYS_BLACK))
        return;
    boardPanel->cancelInput();
    choices.windowData[ordinal(MenuGroup::PLAYER_ITEMS)] = ordinal(PlayersMenuItem::COMPUTER_PLAYS_BLACK);
    controller.setComputerSide(1);
    controller.setTwoHumans(false);
    turnBoardToThePerson();
    controller.resumePlay();
    choices.playerMode = ordinal(PlayersMenuItem::COMPUTER_PLAYS_BLACK);
}

// Expects an index from 0 to 6 into the level tables. Index 2, for example, sets depth 4 without
// quiescence, 3 percent mistakes and a random value of up to 200.
void MainWindow::chooseDepthLevel(int index)
{
    Game& game = controller.game();
    SearchEngine& engine = game.getEngine();
    engine.setLevelMode(LevelMode::DEPTH);
    engine.setDepthLimit(levelDepth[index]);
    engine.setUseQuiescence(levelQuiescence[index]);
    engine.setRandomMistakesPercent(levelMistakes[index]);
    // Lazy evaluation is off here and on for the clock levels, matching the setPruning calls below
    // in both methods.
    setEvaluators(game, levelMaxRandom[index], false);
    // The opening book starts with the fifth level: index 3 searches without it, index 4 with it.
    engine.setUseOpeningBook(index >= 4);
    setPruning(engine, false);
    engine.setThreadCount(game.workerCount());
    // A depth level sets no time per control, and the first clock becomes a stopwatch;
    // chooseClockLevel leaves the clocks alone.
    resetHumanClockToStopwatch();
    choices.windowData[ordinal(MenuGroup::LEVEL_ITEMS)] = index;
}

// Expects an index from 0 to 6, counted within the clock levels. Mistakes and randomness are set
// back to 0, since an earlier depth or custom level may have left other values in the engine.
void MainWindow::chooseClockLevel(int index)
{
    Game& game = controller.game();
    SearchEngine& engine = game.getEngine();
    engine.setLevelMode(LevelMode::TIME);
    // The table holds seconds and the engine takes milliseconds: index 3 gives 60 * 1000 = 60000.
    engine.setLevel(0, static_cast<int64_t>(levelTimeSeconds[index]) * 1000, 0);
    engine.setRandomMistakesPercent(0);
    engine.setUseQuiescence(true);
    setEvaluators(game, 0, true);
    engine.setUseOpeningBook(true);
    setPruning(engine, true);
    engine.setThreadCount(game.workerCount());
    // Stored as the ordinal in the whole Level menu, not as the index passed in, because
    // restoreMenuSelections reads it as such.
    choices.windowData[ordinal(MenuGroup::LEVEL_ITEMS)] = ordinal(LevelMenuItem::LEVEL_TIME_1) + index;
}

void MainWindow::resetHumanClockToStopwatch()
{
    controller.resetClock1ToStopwatch();
    // The controller's clock has changed without a click, so the mark and the saved selection
    // follow; a saved game would otherwise name the former clock.
    clockItems[0][STOPWATCH_ITEM]->setChecked(true);
    choices.windowData[ordinal(MenuGroup::CLOCK1_ITEMS)] = STOPWATCH_ITEM;
}

// Rebuilds the whole set of rights from the boxes on every click, rather than changing the one bit
// of the clicked box.
void MainWindow::applyCastlingBoxes()
{
    // The boxes are the rights chosen; the board holds those its pieces allow.
    int rights = 0;
    for (int k = 0; k < countOf<CastlingMenuItem>(); ++k) {
        if (castlingBoxes[k]->isChecked())
            rights |= CASTLING_BITS[k];
    }
    // setEditRights takes both kinds of rights at once, so the current en passant file is passed
    // back unchanged; applyEnPassantItem does the same with the castling rights.
    controller.setEditRights(rights, controller.editEnPassantFile());
}

void MainWindow::applyEnPassantItem()
{
    // Entry 0 stands for no en passant file and entry i for file i - 1: entry 5 gives file 4. With
    // entry 0 checked the loop finds nothing and the file stays -1.
    int file = -1;
    for (int i = 1; i < EN_PASSANT_ITEM_COUNT; ++i) {
        if (enPassantItems[i]->isChecked())
            file = i - 1;
    }
    controller.setEditRights(controller.editCastlingRights(), file);
}

void MainWindow::enterEditMode()
{
    if (controller.isMatchRunning())
        return;
    // The question is skipped for an empty history, as there is nothing to lose. Any answer but
    // Yes leaves the mode, the board and the menus untouched.
    if (!controller.isHistoryEmpty()
        && controller.dialogs().question("Are you sure you want enter to edit mode and loose current game history?")
            != Dialogs::Answer::YES) {
        return;
    }
    boardPanel->cancelInput();
    // The editor opens with White at the bottom, whichever way the game was shown.
    if (boardPanel->isReversed())
        boardPanel->toggleReversed();
    boardPanel->setMode(PanelMode::EDIT_BOARD);
    controller.setMode(ControllerMode::EDIT_BOARD);
    // The side, castling and en passant marks are read from the controller after its change of
    // mode, so the Edit menu shows the position being edited and not the marks of an earlier
    // visit.
    editItem(controller.guiSideToMove() != 0 ? EditMenuItem::BLACK_PLAYER_TO_MOVE : EditMenuItem::WHITE_PLAYER_TO_MOVE)
        ->setChecked(true);
    int rights = controller.editCastlingRights();
    for (int k = 0; k < countOf<CastlingMenuItem>(); ++k)
        castlingBoxes[k]->setChecked((rights & CASTLING_BITS[k]) != 0);
    int file = controller.editEnPassantFile();
    // The reverse of applyEnPassantItem: file -1 checks entry 0, file 4 checks entry 5.
    enPassantItems[file < 0 ? 0 : file + 1]->setChecked(true);
    switchMenuBar(editBar);
}

void MainWindow::exitEditMode()
{
    // A board the engine cannot play stays in the editor.
    if (std::string problem = controller.playabilityProblem(); !problem.empty()) {
        controller.dialogs().information("This position cannot be played: " + problem);
        return;
    }
    // What the final position cannot keep of the chosen rights goes now, and is said.
    if (std::string dropped = droppedRightsText(controller.droppedEditRights()); !dropped.empty())
        controller.dialogs().information("The position cannot keep these, so they are dropped: " + dropped + ".");
    // From here on the editor is being left for good; the return above leaves its mode and menu
    // bar in place.
    boardPanel->cancelInput();
    // Clear Board and Start Position leave White to move without a word to the window.
    controller.followPositionSideToMove();
    // The human always moves first after editing, from the bottom.
    if (controller.guiSideToMove() == 1) {
        // Side 1, Black, is to move, so the computer takes White and the person makes the first
        // move.
        setComputerPlaysWhite();
        playerItem(PlayersMenuItem::COMPUTER_PLAYS_WHITE)->setChecked(true);
    } else {
        setComputerPlaysBlack();
        playerItem(PlayersMenuItem::COMPUTER_PLAYS_BLACK)->setChecked(true);
    }
    // Needed although the calls above turn the board too: when the computer already had that side,
    // they return early and a board reversed in the editor would stay so.
    turnBoardToThePerson();
    boardPanel->setMode(PanelMode::GAME);
    // The boards are made ready before the controller returns to GAME mode, and the bar with the
    // playing menus comes last.
    controller.prepareBoardsForPlay();
    controller.setMode(ControllerMode::GAME);
    switchMenuBar(gameBar);
}

// Used for watching and analysing alike; the flag picks the controller mode, the panel mode and
// the menu bar, which must agree. The board starts with White at the bottom.
void MainWindow::enterReplayMode(bool analyse)
{
    controller.setMode(analyse ? ControllerMode::ANALYSE : ControllerMode::REPLAY);
    boardPanel->setMode(analyse ? PanelMode::ANALYSE : PanelMode::REPLAY);
    // Called after the controller has its new mode, so the replay is entered with REPLAY or
    // ANALYSE already set.
    controller.enterReplay();
    if (boardPanel->isReversed())
        boardPanel->toggleReversed();
    switchMenuBar(analyse ? analyseBar : watchBar);
}

void MainWindow::exitReplayMode()
{
    // The automatic replay's analysis ends before play goes on.
    controller.stopAutoPlayAndWait();
    // Cleared after the automatic replay has stopped, so the moves are not taken away while it may
    // still be using them.
    controller.clearLoadedMoves();
    controller.setMode(ControllerMode::GAME);
    // Play goes on from the position reached, with its side to move, so that
    // the players' menu, the clocks and who moves agree.
    controller.followPositionSideToMove();
    boardPanel->setMode(PanelMode::GAME);
    switchMenuBar(gameBar);
    // Comes last, when mode, side to move, panel and menus are back to playing, because the
    // computer may be to move in the position reached.
    controller.resumePlay();
}
