/*
 * Builds the frame, its menus and the four menu bars, marks the start or restored selections, and
 * turns a request to close into the exit question. The builders store each action at its
 * enumeration ordinal, and actionPerformed later identifies a triggered action by searching those
 * arrays. The board panel has to exist before the bars are built, because the Appearance menu
 * marks the panel's board kind. Marks set from code go into the menus and `choices` alone; the
 * engine and the clocks change when an entry is triggered.
 */
#include "MainWindow.h"

#include "ChessBoarPanel.h"
#include "EventThreadDispatcher.h"
#include "Game.h"
#include "GameController.h"
#include "LevelSettingsWindow.h"
#include "Main.h"
#include "SearchEngine.h"
#include "UserAction.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

MainWindow::MainWindow(GameController& gameController, QWidget* parent)
    : QMainWindow(parent)
    , controller(gameController)
    , exitProcess([](int status) { Main::exitProcess(status); })
{
    // Step 1. The level window, hidden until "Custom Level"
    levelWindow = std::make_unique<LevelSettingsWindow>(*this, controller.game(), controller.dialogs());

    // Steps 2 and 3. The frame with the board panel as its content
    setWindowTitle(QString::fromStdString(Main::title));
    boardPanel = new ChessBoarPanel(controller, this);
    // The frame takes ownership of the panel here and deletes it; boardPanel is a plain pointer
    // for access.
    setCentralWidget(boardPanel);

    // Steps 4 to 12. The four bars
    buildGameBar();
    buildModeBars();
    // Both builders come first, because switchMenuBar also appends the Appearance and Help menus
    // that buildGameBar creates. The window is not visible yet, so its size is left to the resize
    // at the end.
    switchMenuBar(gameBar);
    updateMatchItems();

    // Step 13. The appearance chosen last time
    readAppearance();

    // Step 14. Sized to the panel's preferred size and the menu bar (adjustSize
    // would cap it at two thirds of the screen)
    resize(sizeHint());
}

// Defined here, where LevelSettingsWindow is a complete type: the header just declares that class,
// and the unique_ptr could not delete it there.
MainWindow::~MainWindow() = default;

// The menu owns the new action. With a group the entry joins a radio set, since a QActionGroup is
// exclusive by default; checkable without a group gives an independent check box, as for the
// castling rights.
QAction* MainWindow::addItem(QMenu* menu, const char* text, bool checkable, QActionGroup* group)
{
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setCheckable(checkable);
    if (group)
        group->addAction(action);
    connectToActions(action);
    return action;
}

// The triggered signal also comes when a person picks an entry that is already checked, but not
// from setChecked. Handlers that must not run twice, such as setComputerPlaysWhite, therefore
// compare with choices.playerMode.
void MainWindow::connectToActions(QAction* action)
{
    // A menu action that fails is reported, and the window goes on.
    connect(action, &QAction::triggered, this,
        [this, action] { UserAction::run([this, action] { actionPerformed(action); }); });
}

void MainWindow::buildGameBar()
{
    // Step 5. File
    QMenu* file = new QMenu(QStringLiteral("File"), this);
    for (int i = 0; i < countOf<FileMenuItem>(); ++i)
        fileItems[i] = addItem(file, FILE_MENU_TEXTS[i]);

    // Step 6. Players, with the two human clocks
    QMenu* players = new QMenu(QStringLiteral("Players"), this);
    auto* playerGroup = new QActionGroup(this);
    // The player choices must be the first ordinals, ending with TWO_HUMANS; the loop puts exactly
    // these into the exclusive group.
    for (int i = 0; i <= ordinal(PlayersMenuItem::TWO_HUMANS); ++i)
        playerItems[i] = addItem(players, PLAYERS_MENU_TEXTS[i], true, playerGroup);
    playerItems[ordinal(PlayersMenuItem::COMPUTER_PLAYS_BLACK)]->setChecked(true);
    // The check mark, the value saved with a game and playerMode must name the same entry. With a
    // differing playerMode, picking some unmarked entry would be ignored as a repeat.
    choices.windowData[ordinal(MenuGroup::PLAYER_ITEMS)] = ordinal(PlayersMenuItem::COMPUTER_PLAYS_BLACK);
    choices.playerMode = ordinal(PlayersMenuItem::COMPUTER_PLAYS_BLACK);
    playerItems[ordinal(PlayersMenuItem::REVERSE_BOARD)]
        = addItem(players, PLAYERS_MENU_TEXTS[ordinal(PlayersMenuItem::REVERSE_BOARD)]);
    players->addSeparator();

    // Step 7. The clock submenus
    for (int clock = 0; clock < 2; ++clock) {
        int entry = ordinal(clock == 0 ? PlayersMenuItem::HUMAN_1_CLOCK : PlayersMenuItem::HUMAN_2_CLOCK);
        QMenu* clockMenu = new QMenu(QString::fromUtf8(PLAYERS_MENU_TEXTS[entry]), this);
        auto* group = new QActionGroup(this);
        for (int k = 0; k < CLOCK_ITEM_COUNT; ++k)
            clockItems[clock][k] = addItem(clockMenu, CLOCK_MENU_TEXTS[k], true, group);
        clockItems[clock][1]->setChecked(true);
        // The second clock uses the slot right after CLOCK1_ITEMS, so the two clock groups must
        // stay neighbours in MenuGroup.
        choices.windowData[ordinal(MenuGroup::CLOCK1_ITEMS) + clock] = 1;
        // A submenu has an action of its own. Stored under the entry's ordinal, it is found among
        // the player items and ends in the default branch of actionPerformed.
        playerItems[entry] = players->addMenu(clockMenu);
        QAction* submenu = playerItems[entry];
        connectToActions(submenu);
    }

    // Step 8. Level
    QMenu* level = new QMenu(QStringLiteral("Level"), this);
    auto* levelGroup = new QActionGroup(this);
    for (int i = 0; i < countOf<LevelMenuItem>(); ++i) {
        levelItems[i] = addItem(level, LEVEL_MENU_TEXTS[i], true, levelGroup);
        // The two separators split the list into depth levels, clock levels and what follows them,
        // the same borders actionPerformed tests.
        if (i == ordinal(LevelMenuItem::LEVEL_7) || i == ordinal(LevelMenuItem::LEVEL_TIME_7))
            level->addSeparator();
    }
    selectStartLevel();

    // Step 9. Action
    QMenu* action = new QMenu(QStringLiteral("Action"), this);
    for (int i = 0; i < countOf<ActionMenuItem>(); ++i)
        actionItems[i] = addItem(action, ACTION_MENU_TEXTS[i]);

    // Step 10. Appearance, five groups
    appearanceMenu = new QMenu(QStringLiteral("Appearance"), this);
    for (int g = 0; g < 5; ++g) {
        if (g > 0)
            appearanceMenu->addSeparator();
        auto* group = new QActionGroup(this);
        // Each group covers the ordinals from its first up to, but not including, first plus size,
        // and gets its own exclusive set, so one choice per group stays checked.
        for (int i = APPEARANCE_GROUP_FIRST[g]; i < APPEARANCE_GROUP_FIRST[g] + APPEARANCE_GROUP_SIZE[g]; ++i)
            appearanceItems[i] = addItem(appearanceMenu, APPEARANCE_MENU_TEXTS[i], true, group);
    }
    // Board kinds count from STONE_BOARD in menu order: kind 0 marks STONE_BOARD itself, kind 2
    // the second entry after it.
    appearanceItems[ordinal(AppearanceMenuItem::STONE_BOARD) + boardPanel->boardKind()]->setChecked(true);
    appearanceItems[ordinal(AppearanceMenuItem::MEDIUM_PIECES)]->setChecked(true);
    appearanceItems[ordinal(AppearanceMenuItem::HIGH_DETAIL_IMAGES)]->setChecked(true);
    appearanceItems[ordinal(AppearanceMenuItem::BILINEAR_FILTERING)]->setChecked(true);
    appearanceItems[ordinal(AppearanceMenuItem::AA_ON)]->setChecked(true);

    // Step 11. Help
    helpMenu = new QMenu(QStringLiteral("Help"), this);
    helpItems[0] = addItem(helpMenu, HELP_MENU_TEXTS[0]);

    // Appearance and Help are left out, because switchMenuBar adds them behind whichever bar it
    // installs.
    gameBar = { file, players, level, action };
}

void MainWindow::buildModeBars()
{
    // Step 12. Watch Game, Analyse Game and Edit
    QMenu* watch = new QMenu(QStringLiteral("Watch Game"), this);
    for (int i = 0; i < countOf<WatchMenuItem>(); ++i)
        watchItems[i] = addItem(watch, WATCH_MENU_TEXTS[i]);
    watchBar = { watch };

    QMenu* analyse = new QMenu(QStringLiteral("Analyse Game"), this);
    for (int i = 0; i < countOf<AnalyseMenuItem>(); ++i)
        analyseItems[i] = addItem(analyse, ANALYSE_MENU_TEXTS[i]);
    analyseBar = { analyse };

    QMenu* edit = new QMenu(QStringLiteral("Edit"), this);
    auto* sideGroup = new QActionGroup(this);
    for (int i = 0; i <= ordinal(EditMenuItem::BLACK_PLAYER_TO_MOVE); ++i)
        editItems[i] = addItem(edit, EDIT_MENU_TEXTS[i], true, sideGroup);

    QMenu* castling = new QMenu(QString::fromUtf8(EDIT_MENU_TEXTS[ordinal(EditMenuItem::CASTLING_FLAGS)]), this);
    for (int i = 0; i < countOf<CastlingMenuItem>(); ++i)
        castlingBoxes[i] = addItem(castling, CASTLING_MENU_TEXTS[i], true);
    QMenu* enPassant = new QMenu(QString::fromUtf8(EDIT_MENU_TEXTS[ordinal(EditMenuItem::EN_PASSANT)]), this);
    auto* enPassantGroup = new QActionGroup(this);
    for (int i = 0; i < EN_PASSANT_ITEM_COUNT; ++i)
        enPassantItems[i] = addItem(enPassant, EN_PASSANT_MENU_TEXTS[i], true, enPassantGroup);
    for (QMenu* submenu : { castling, enPassant }) {
        QAction* entry = edit->addMenu(submenu);
        // The submenu entries are stored by hand, since neither loop over editItems reaches their
        // ordinals; a slot left null would make editItem return null.
        editItems[submenu == castling ? ordinal(EditMenuItem::CASTLING_FLAGS) : ordinal(EditMenuItem::EN_PASSANT)]
            = entry;
        connectToActions(entry);
    }
    edit->addSeparator();
    for (int i = ordinal(EditMenuItem::CLEAR_BOARD); i < countOf<EditMenuItem>(); ++i) {
        editItems[i] = addItem(edit, EDIT_MENU_TEXTS[i]);
        if (i == ordinal(EditMenuItem::START_POSITION) || i == ordinal(EditMenuItem::REVERSE_BOARD))
            edit->addSeparator();
    }
    editBar = { edit };
}

// Marks the level entry closest to the engine's current settings without changing the engine. The
// result is an ordinal of LevelMenuItem, which is also what windowData holds.
void MainWindow::selectStartLevel()
{
    SearchEngine& engine = controller.game().getEngine();
    int index = 0;
    if (engine.levelMode() == LevelMode::DEPTH) {
        // With quiescence the search starts at the first level that uses it, index 3. Depth 3 then
        // passes the depths 1 and 2 and stops at index 5; without quiescence, depth 3 starts at
        // index 0 and stops at index 2, whose depth is 4.
        if (engine.useQuiescence()) {
            while (index < 6 && !levelQuiescence[index])
                ++index;
        }
        // The bound of 6 keeps a depth above every table entry on the last depth level.
        while (levelDepth[index] < engine.depthLimit() && index < 6)
            ++index;
    } else {
        // The longest clock level that does not exceed the engine's time wins: 100000 ms gives 100
        // seconds, so index 3 with its 60 seconds. Less than one second leaves index 0.
        int64_t seconds = engine.timePerControl() / 1000;
        for (int i = 0; i < 7; ++i) {
            if (levelTimeSeconds[i] <= seconds)
                index = i;
        }
        index += ordinal(LevelMenuItem::LEVEL_TIME_1);
    }
    levelItems[index]->setChecked(true);
    choices.windowData[ordinal(MenuGroup::LEVEL_ITEMS)] = index;
}

void MainWindow::switchMenuBar(const MenuBar& bar)
{
    QSize size = this->size();
    bool shown = isVisible();
    QMenuBar* menus = menuBar();
    // Clearing detaches the menus without deleting them, as they are children of this window; that
    // lets a bar be installed again later.
    menus->clear();
    for (QMenu* menu : bar)
        menus->addMenu(menu);
    menus->addMenu(appearanceMenu);
    menus->addMenu(helpMenu);
    // Just the address is kept, so the argument must be one of the bar members and not a
    // temporary.
    installedBar = &bar;
    // The window keeps its size across every change of bar.
    if (shown)
        resize(size);
}

std::vector<QMenu*> MainWindow::installedMenus() const
{
    std::vector<QMenu*> result;
    for (QAction* action : menuBar()->actions()) {
        if (QMenu* menu = action->menu())
            result.push_back(menu);
    }
    return result;
}

void MainWindow::updateMatchItems()
{
    // An engine match owns the boards until the program ends.
    bool match = controller.secondGame() != nullptr;
    // Exit and Save are not in this list and stay available during a match.
    for (FileMenuItem item : { FileMenuItem::NEW_GAME, FileMenuItem::LOAD_GAME, FileMenuItem::LOAD_REPLAY,
             FileMenuItem::ANALYSE_GAME, FileMenuItem::EDIT_BOARD }) {
        fileItem(item)->setEnabled(!match);
    }
}

// setChecked does not trigger the actions, so neither the controller nor the engine hears of these
// values from here.
void MainWindow::restoreMenuSelections(const WindowData& values)
{
    // Each selection is adopted on its own; a value that names no entry keeps the current one.
    for (int clock = 0; clock < 2; ++clock) {
        int group = ordinal(MenuGroup::CLOCK1_ITEMS) + clock;
        int k = values[group];
        if (k >= 0 && k < CLOCK_ITEM_COUNT) {
            clockItems[clock][k]->setChecked(true);
            choices.windowData[group] = k;
        }
    }
    int level = values[ordinal(MenuGroup::LEVEL_ITEMS)];
    if (level >= 0 && level < countOf<LevelMenuItem>()) {
        levelItems[level]->setChecked(true);
        choices.windowData[ordinal(MenuGroup::LEVEL_ITEMS)] = level;
    }
    int player = values[ordinal(MenuGroup::PLAYER_ITEMS)];
    if (player >= 0 && player <= ordinal(PlayersMenuItem::TWO_HUMANS)) {
        playerItems[player]->setChecked(true);
        choices.windowData[ordinal(MenuGroup::PLAYER_ITEMS)] = player;
        // playerMode follows as well; otherwise picking the restored entry would run as a new
        // choice, and picking the former one would be ignored.
        choices.playerMode = player;
    }
}

void MainWindow::restoreFrame()
{
    // Undoes the setEnabled(false) with which actionPerformed opens the level window; without it
    // the frame would take no input.
    setEnabled(true);
    show();
    boardPanel->update();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The frame never closes by itself: leaving goes through the question.
    event->ignore();
    // Asked for while a dialog is open or an action waits, the question
    // follows once that has returned.
    if (EventThreadDispatcher::inNestedLoop()) {
        // The flag lets one retry chain run at a time. Repeated close requests during an open
        // dialog thus lead to one question, not several.
        if (!closeRequested) {
            closeRequested = true;
            QTimer::singleShot(CLOSE_RETRY_MS, this, &MainWindow::exitWhenIdle);
        }
        return;
    }
    UserAction::run([this] { exitGame(); });
}

// Polls every CLOSE_RETRY_MS until no nested loop runs, leaving closeRequested set meanwhile.
void MainWindow::exitWhenIdle()
{
    if (EventThreadDispatcher::inNestedLoop()) {
        QTimer::singleShot(CLOSE_RETRY_MS, this, &MainWindow::exitWhenIdle);
        return;
    }
    // Cleared before the question, so that a close request after a refused exit can start a new
    // chain.
    closeRequested = false;
    UserAction::run([this] { exitGame(); });
}
