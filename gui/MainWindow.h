#pragma once

#include "MenuItems.h"
#include "WindowMenus.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ChessBoarPanel;
class GameController;
class LevelSettingsWindow;
class QAction;
class QActionGroup;
class QMenu;

// The program's one top-level window: the board panel as its only content and
// four menu bars, one installed at a time (playing, editing, watching,
// analysing); the Appearance and Help menus always sit at the end of the
// installed one. Event thread only.
class MainWindow : public QMainWindow, public WindowMenus {
    Q_OBJECT
public:
    explicit MainWindow(GameController& controller, QWidget* parent = nullptr);
    ~MainWindow() override;

    ChessBoarPanel& getBoardPanel() { return *boardPanel; }
    LevelSettingsWindow& levelSettingsWindow() { return *levelWindow; }

    // Adopts the menu selections of a loaded game without firing any action;
    // a value that names no entry keeps the current selection.
    void restoreMenuSelections(const WindowData& values) override;
    // Enables and shows the frame again and repaints the panel (the level window closing).
    void restoreFrame();
    const WindowData& windowData() const { return choices.windowData; }
    int playerMode() const { return choices.playerMode; }

    // Menu actions.
    void actionPerformed(QAction* source);
    void setComputerPlaysWhite();
    void setComputerPlaysBlack();
    // Clock 1 becomes a stopwatch from zero and "Stoper" is selected.
    void resetHumanClockToStopwatch();
    void exitGame();
    void saveAppearance();

    // The entries, by the ordinals of their enumerations.
    QAction* fileItem(FileMenuItem item) const { return fileItems[ordinal(item)]; }
    QAction* playerItem(PlayersMenuItem item) const { return playerItems[ordinal(item)]; }
    QAction* clockItem(int clock, int index) const { return clockItems[clock][index]; }
    QAction* levelItem(LevelMenuItem item) const { return levelItems[ordinal(item)]; }
    QAction* actionItem(ActionMenuItem item) const { return actionItems[ordinal(item)]; }
    QAction* appearanceItem(AppearanceMenuItem item) const { return appearanceItems[ordinal(item)]; }
    QAction* helpItem(HelpMenuItem item) const { return helpItems[ordinal(item)]; }
    QAction* watchItem(WatchMenuItem item) const { return watchItems[ordinal(item)]; }
    QAction* analyseItem(AnalyseMenuItem item) const { return analyseItems[ordinal(item)]; }
    QAction* editItem(EditMenuItem item) const { return editItems[ordinal(item)]; }
    QAction* castlingBox(CastlingMenuItem item) const { return castlingBoxes[ordinal(item)]; }
    QAction* enPassantItem(int index) const { return enPassantItems[index]; }
    // The menus of the installed bar, left to right.
    std::vector<QMenu*> installedMenus() const;

    // How the process ends when the user leaves; the program exits, tests record.
    void setExitFunction(std::function<void(int)> exit) { exitProcess = std::move(exit); }

    // The seven depth levels' and the seven clock levels' settings.
    static constexpr int levelDepth[7] = { 1, 2, 4, 1, 2, 3, 4 };
    static constexpr bool levelQuiescence[7] = { false, false, false, true, true, true, true };
    static constexpr int levelMistakes[7] = { 0, 0, 3, 0, 0, 0, 0 };
    static constexpr int levelMaxRandom[7] = { 0, 0, 200, 0, 0, 0, 0 };
    static constexpr int levelTimeSeconds[7] = { 1, 5, 15, 60, 300, 900, 3600 };

    static constexpr const char* APPEARANCE_FILE = "Morvain.gui.config";

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using MenuBar = std::vector<QMenu*>;

    QAction* addItem(QMenu* menu, const char* text, bool checkable = false, QActionGroup* group = nullptr);
    // Its triggers go to actionPerformed.
    void connectToActions(QAction* action);
    void buildGameBar();
    void buildModeBars();
    void selectStartLevel();
    void switchMenuBar(const MenuBar& bar);
    void updateMatchItems();

    // Actions by menu.
    void chooseDepthLevel(int index);
    void chooseClockLevel(int index);
    void enterEditMode();
    void exitEditMode();
    // The person's side at the bottom: Black when the computer plays White,
    // else White (between two humans White moves first).
    void turnBoardToThePerson();
    void enterReplayMode(bool analyse);
    void exitReplayMode();
    void applyCastlingBoxes();
    void applyEnPassantItem();
    void newGame();

    // Files, appearance and quitting.
    void readAppearance();
    void applyAppearanceItem(int item);
    void loadAction(FileMenuItem item);
    void saveAction();
    void quitAndSave();
    void showAbout();
    // A close request kept while the event thread was busy.
    void exitWhenIdle();
    static constexpr int CLOSE_RETRY_MS = 50;

    GameController& controller;
    ChessBoarPanel* boardPanel = nullptr;
    // A window of its own, not a child of this one.
    std::unique_ptr<LevelSettingsWindow> levelWindow;

    MenuBar gameBar;
    MenuBar editBar;
    MenuBar watchBar;
    MenuBar analyseBar;
    const MenuBar* installedBar = nullptr;
    QMenu* appearanceMenu = nullptr;
    QMenu* helpMenu = nullptr;

    std::array<QAction*, countOf<FileMenuItem>()> fileItems {};
    std::array<QAction*, countOf<PlayersMenuItem>()> playerItems {};
    std::array<std::array<QAction*, CLOCK_ITEM_COUNT>, 2> clockItems {};
    std::array<QAction*, countOf<LevelMenuItem>()> levelItems {};
    std::array<QAction*, countOf<ActionMenuItem>()> actionItems {};
    std::array<QAction*, countOf<AppearanceMenuItem>()> appearanceItems {};
    std::array<QAction*, countOf<HelpMenuItem>()> helpItems {};
    std::array<QAction*, countOf<WatchMenuItem>()> watchItems {};
    std::array<QAction*, countOf<AnalyseMenuItem>()> analyseItems {};
    std::array<QAction*, countOf<EditMenuItem>()> editItems {};
    std::array<QAction*, countOf<CastlingMenuItem>()> castlingBoxes {};
    std::array<QAction*, EN_PASSANT_ITEM_COUNT> enPassantItems {};

    // The menus' choices: the selected entry per menu group, saved with a
    // game, and the player choice last applied (a repeated one is ignored).
    struct Choices {
        WindowData windowData {};
        int playerMode = ordinal(PlayersMenuItem::COMPUTER_PLAYS_BLACK);
    };
    Choices choices;
    std::optional<std::string> lastLoadFile;
    std::optional<std::string> lastSaveFile;
    std::function<void(int)> exitProcess;
    bool closeRequested = false;
};
