// The main window: its menu bars as a person sees them, the start
// selections, and what the menu entries do.
#include "MainWindow.h"
#include "ChessBoarPanel.h"
#include "Evaluator.h"
#include "GuiTestSupport.h"
#include "LevelSettingsWindow.h"
#include "MoveGenerator.h"
#include "Position.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <fstream>

using guitest::GameLoopThread;
using guitest::waitFor;

namespace {

// One line a menu entry: "---" a separator, "> text" a submenu, "(x)"/"( )" a
// radio item, "[x]"/"[ ]" a check box; "~" before a disabled entry.
std::vector<std::string> describe(QMenu* menu)
{
    // Entries keep the menu's own order, one line each, so comparing the result with a list checks
    // order and count as well as text.
    std::vector<std::string> lines;
    for (QAction* action : menu->actions()) {
        std::string line = action->isEnabled() ? "" : "~";
        // The first test that matches decides the form: a separator loses any text it has, and a
        // submenu entry shows no check mark. Belonging to an action group is what makes a
        // checkable entry a radio item. A checked, grouped entry "Average" gives "(x) Average", or
        // "~(x) Average" when disabled.
        if (action->isSeparator())
            line += "---";
        else if (action->menu())
            line += "> " + action->text().toStdString();
        else if (action->isCheckable())
            line += std::string(action->actionGroup() ? (action->isChecked() ? "(x) " : "( ) ")
                                                      : (action->isChecked() ? "[x] " : "[ ] "))
                + action->text().toStdString();
        else
            line += action->text().toStdString();
        lines.push_back(line);
    }
    return lines;
}

// Looks through the direct entries of the menu, not deeper, and needs the exact text. An entry
// with that text but no submenu is passed over; without a match the result is null.
QMenu* submenu(QMenu* menu, const std::string& text)
{
    for (QAction* action : menu->actions())
        if (action->menu() && action->text().toStdString() == text)
            return action->menu();
    return nullptr;
}

// Adds to the shared window fixture a lookup of menus by their title, so that the tests can name a
// menu as it reads on the bar.
class MainWindowTest : public guitest::MainWindowFixture {
protected:
    MainWindowTest()
        : MainWindowFixture(1)
    {
    }
    // Asks the window for its installed menus on each call, so after a change of bar it searches
    // the new set. The first menu with the title wins; null means that none has it.
    QMenu* menu(const std::string& title)
    {
        for (QMenu* m : window->installedMenus())
            if (m->title().toStdString() == title)
                return m;
        return nullptr;
    }
};

TEST_F(MainWindowTest, TheGameBarHoldsEveryMenuAndEntry)
{
    EXPECT_EQ(window->windowTitle().toStdString(), "Morvain v1.51");
    EXPECT_EQ(barTitles(), std::vector<std::string>({ "File", "Players", "Level", "Action", "Appearance", "Help" }));
    using Lines = std::vector<std::string>;
    // The board kind at the start is not fixed here, so the marks expected for these two entries
    // are taken from the panel. What is tested is that menu and panel agree.
    std::string board = window->getBoardPanel().boardKind() == BOARD_STONE ? "(x) Stone Board" : "( ) Stone Board";
    std::string wooden1
        = window->getBoardPanel().boardKind() == BOARD_WOODEN1 ? "(x) Wooden Board 1" : "( ) Wooden Board 1";
    struct Case {
        // An empty submenu name means that the entries are those of the titled menu itself.
        std::string menu;
        std::string submenu;
        Lines entries;
    };
    for (const Case& c : {
             Case { "File", "",
                 { "New Game", "Load Game", "Watch Game", "Analyse Saved Game", "Save Game", "Edit Board",
                     "Exit Game" } },
             Case { "Players", "",
                 { "( ) Computer Plays White", "(x) Computer Plays Black", "( ) Two Humans", "Rotate Board", "---",
                     "> Human Clock 1", "> Human Clock 2" } },
             Case { "Players", "Human Clock 1",
                 { "( ) clock off", "(x) 5 minutes", "( ) 10 minutes", "( ) 15 minutes", "( ) 20 minutes",
                     "( ) 30 minutes", "( ) 45 minutes", "( ) 60 minutes", "( ) Stoper" } },
             Case { "Players", "Human Clock 2",
                 { "( ) clock off", "(x) 5 minutes", "( ) 10 minutes", "( ) 15 minutes", "( ) 20 minutes",
                     "( ) 30 minutes", "( ) 45 minutes", "( ) 60 minutes", "( ) Stoper" } },
             Case { "Level", "",
                 { "( ) It's my first game", "( ) Beginner", "( ) Novice", "(x) Average", "( ) Experienced",
                     "( ) Skilled", "( ) Adept", "---", "( ) Master, 1s on Computer Clock",
                     "( ) Master, 5s on Computer Clock", "( ) Master, 15s on Computer Clock",
                     "( ) Master, 1m on Computer Clock", "( ) Master, 5m on Computer Clock",
                     "( ) Master, 15m on Computer Clock", "( ) Master, 60m on Computer Clock", "---",
                     "( ) Custom Level" } },
             Case { "Action", "", { "Take Back", "Quick Hint", "Avalible moves list", "Game Info" } },
             Case { "Appearance", "",
                 { board, wooden1, "( ) Wooden Board 2", "---", "( ) Classic Pieces", "( ) Chess Alpha 2 Pieces",
                     "( ) Small Textured Pieces", "(x) Medium Textured Pieces", "( ) Big Textured Pieces", "---",
                     "( ) 8bit images", "(x) 32bit images", "---", "( ) Nearest Neighbor Filtering",
                     "(x) Bilinear Filtering", "---", "( ) Antialiasing off", "(x) Antialiasing on" } },
             Case { "Help", "", { "About" } },
         }) {
        QMenu* m = menu(c.menu);
        // describe() follows its pointer without a check, so a menu that is not found must end the
        // test first. The same holds for the submenu below.
        ASSERT_TRUE(m) << c.menu;
        if (!c.submenu.empty())
            m = submenu(m, c.submenu);
        ASSERT_TRUE(m) << c.submenu;
        // No expected line starts with "~", so this also checks that the entries are enabled.
        EXPECT_EQ(describe(m), c.entries) << c.menu << " " << c.submenu;
    }
    // Depth 1 with quiescence is "Average".
    EXPECT_EQ(window->windowData(), (WindowData { 1, 1, 3, 1 }));
    // Were the third board in use, the table above would expect all three board entries unmarked.
    // This rules that case out.
    EXPECT_NE(window->getBoardPanel().boardKind(), BOARD_WOODEN2);
}

TEST_F(MainWindowTest, TheModeBarsHoldTheirMenus)
{
    using Lines = std::vector<std::string>;
    struct Case {
        FileMenuItem entry;
        std::string title;
        Lines entries;
    };
    window->actionPerformed(window->fileItem(FileMenuItem::EDIT_BOARD));
    EXPECT_TRUE(dialogs.texts("question").empty());
    EXPECT_EQ(barTitles(), std::vector<std::string>({ "Edit", "Appearance", "Help" }));
    EXPECT_EQ(describe(menu("Edit")),
        Lines({ "(x) White on Move", "( ) Black on Move", "> Castling Flags", "> En Passant Capture Possibility", "---",
            "Clear Board", "Start Position", "---", "Avalible moves list", "Game Info", "Rotate Board", "---",
            "Save Game", "Exit Editing" }));
    // The edit menus are looked up while the edit bar is installed, so these checks have to come
    // before the editing is left.
    EXPECT_EQ(describe(submenu(menu("Edit"), "Castling Flags")),
        Lines({ "[x] Short white castling", "[x] Long white castling", "[x] Short black castling",
            "[x] Long black castling" }));
    EXPECT_EQ(describe(submenu(menu("Edit"), "En Passant Capture Possibility")),
        Lines({ "(x) None", "( ) A", "( ) B", "( ) C", "( ) D", "( ) E", "( ) F", "( ) G", "( ) H" }));
    window->actionPerformed(window->editItem(EditMenuItem::EXIT_EDITING));
    EXPECT_EQ(barTitles(), std::vector<std::string>({ "File", "Players", "Level", "Action", "Appearance", "Help" }));
}

TEST_F(MainWindowTest, TheStartLevelFollowsTheEngine)
{
    // In modes 1 and 3 the rows share depth 4 and the time picks the entry: 300000 ms is five
    // minutes, entry 11, "Master, 5m on Computer Clock". In mode 2 depth and quiescence decide:
    // depth 3 gives entry 5 with quiescence and 2 without. Entries count from 0 and skip
    // separators.
    struct Case {
        int levelMode;
        int64_t millis;
        int depth;
        bool quiescence;
        int expected;
    };
    for (const Case& c : {
             Case { 1, 300000, 4, true, 11 },
             Case { 1, 500, 4, true, 7 },
             Case { 3, 3600000, 4, true, 13 },
             Case { 2, 0, 3, true, 5 },
             Case { 2, 0, 3, false, 2 },
             Case { 2, 0, 6, false, 6 },
             Case { 2, 0, 1, false, 0 },
         }) {
        SearchEngine& engine = game->getEngine();
        engine.setLevelMode(c.levelMode);
        engine.setLevel(0, c.millis, 0);
        engine.setDepthLimit(c.depth);
        engine.setUseQuiescence(c.quiescence);
        // The start selection belongs to a newly made window, so the engine has to be set up
        // before this call.
        makeWindow();
        EXPECT_EQ(window->windowData()[2], c.expected) << c.levelMode << " " << c.millis << " " << c.depth;
        EXPECT_TRUE(window->levelItem(static_cast<LevelMenuItem>(c.expected))->isChecked());
    }
}

TEST_F(MainWindowTest, RestoredSelectionsChangeNoSetting)
{
    int depth = game->getEngine().depthLimit();
    // The numbers are the entries chosen for the first clock, the second clock, the level and the
    // players, each counted from 0 without separators.
    window->restoreMenuSelections({ 8, 0, 14, 2 });
    EXPECT_TRUE(window->clockItem(0, 8)->isChecked());
    EXPECT_TRUE(window->clockItem(1, 0)->isChecked());
    EXPECT_TRUE(window->levelItem(LevelMenuItem::CUSTOM_LEVEL)->isChecked());
    EXPECT_TRUE(window->playerItem(PlayersMenuItem::TWO_HUMANS)->isChecked());
    EXPECT_EQ(window->windowData(), (WindowData { 8, 0, 14, 2 }));
    // The marks have moved, but the controller and the engine keep their values: the clock
    // direction, the two humans flag and the depth are as before.
    EXPECT_EQ(controller->clockDirection(0), -1);
    EXPECT_FALSE(controller->twoHumans());
    EXPECT_EQ(game->getEngine().depthLimit(), depth);
    // A following "Two Humans" is the choice already made.
    window->actionPerformed(window->playerItem(PlayersMenuItem::TWO_HUMANS));
    EXPECT_FALSE(controller->twoHumans());
    // Values that name no entry keep the selection.
    window->restoreMenuSelections({ 9, -1, 15, 3 });
    // Each number lies just outside its menu: clock entries run from 0 to 8, levels from 0 to 14
    // and players from 0 to 2.
    EXPECT_EQ(window->windowData(), (WindowData { 8, 0, 14, 2 }));
}

TEST_F(MainWindowTest, TheWindowKeepsItsSizeAcrossBars)
{
    window->resize(700, 760);
    QSize before = window->size();
    window->actionPerformed(window->fileItem(FileMenuItem::EDIT_BOARD));
    window->actionPerformed(window->editItem(EditMenuItem::EXIT_EDITING));
    EXPECT_EQ(window->size(), before);
    EXPECT_EQ(barTitles(), std::vector<std::string>({ "File", "Players", "Level", "Action", "Appearance", "Help" }));
}

// An action that fails ends alone: the error it threw is shown and logged
// where the menu entry started it, and the window takes the next action. The
// entries fire through Qt, as a click on them does.
TEST_F(MainWindowTest, AFailingMenuActionIsReportedAndTheWindowGoesOn)
{
    // Lets the first information box throw and later ones pass, so the second action can show its
    // box.
    bool failed = false;
    dialogs.whileOpen([&failed](const ScriptedDialogs::Call& call) {
        if (call.kind == "information" && !failed) {
            failed = true;
            throw std::runtime_error("the box cannot be shown");
        }
    });
    window->helpItem(HelpMenuItem::ABOUT)->trigger();
    EXPECT_EQ(dialogs.texts("error"), std::vector<std::string>({ "std::runtime_error: the box cannot be shown" }));
    EXPECT_NE(dir.log().find("std::runtime_error: the box cannot be shown"), std::string::npos);
    // Forgets the texts recorded so far; otherwise the error of the first action would still be
    // found by the last check.
    dialogs.clear();
    window->actionItem(ActionMenuItem::MOVES_AVALIBLE)->trigger();
    std::vector<std::string> texts = dialogs.texts("information");
    ASSERT_EQ(texts.size(), 1u);
    // The first 18 characters are exactly this sentence; what follows is not compared. The start
    // position has 20 moves: 16 by pawns and 4 by knights.
    EXPECT_EQ(texts[0].substr(0, 18), "20 moves avalible.");
    EXPECT_TRUE(dialogs.texts("error").empty());
}

} // namespace
