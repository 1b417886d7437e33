// The computer level window: its rows as a person sees them, the settings it
// loads when shown, and what OK, Cancel and the close box write.
#include "LevelSettingsWindow.h"
#include "BitBoardEvaluator.h"
#include "ChessBoarPanel.h"
#include "Evaluator.h"
#include "GuiTestSupport.h"
#include "MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

using Row = LevelSettingsWindow::LevelSettingRow;
using Lines = std::vector<std::string>;

// Returns the labels in list order, so a single comparison with a Lines value checks the texts,
// their order and their count together.
Lines items(const QComboBox* list)
{
    Lines lines;
    for (int i = 0; i < list->count(); ++i)
        lines.push_back(list->itemText(i).toStdString());
    return lines;
}

// With nothing selected the text is empty, so a row that lost its selection fails a comparison
// with any real label.
std::string shown(const QComboBox* list)
{
    return list->currentText().toStdString();
}

// Everything the window may write, to compare before and after.
struct Settings {
    // The moves per control and the increment are not held here; the test of the OK button checks
    // those two on the engine directly.
    int levelMode, depth, mistakes, threads;
    int64_t millis;
    bool quiescence, book, nullMove, lmr, see, razoring;
    // A flat list with four numbers per worker, so the values of worker i start at 4 * i. With two
    // workers, index 7 is the random value of worker 1.
    std::vector<int> evaluators; // per worker: pawns, lazy, advance (or -1), random

    // The defaulted comparison covers the members declared above, the evaluator list included. A
    // new member joins it by itself, but settings() has to fill it.
    bool operator==(const Settings&) const = default;
};

// Holds a chain of objects, each built on the ones before it: game, controller, main window, level
// window. Tests set the engine first, then call showSettings(), which loads the rows, then work
// the rows with choose() and compare the engine afterwards.
class LevelSettingsWindowTest : public guitest::GuiFixture {
protected:
    // Matches the eight entries the row test expects in the processor list; build() uses it unless
    // a test passes another count.
    static constexpr int PROCESSORS = 8;

    // The base is set up before anything is built here and torn down after everything here is
    // gone, so these objects live entirely within it.
    void SetUp() override
    {
        GuiFixture::SetUp();
        build("BitBoard");
    }
    void TearDown() override
    {
        // Dependents go first: the level window was given the main window and the game, the main
        // window was given the controller, and the controller the game. Another order would leave
        // one of them with a reference to a destroyed object.
        level.reset();
        window.reset();
        controller.reset();
        game.reset();
        GuiFixture::TearDown();
    }

    // May be called again in the middle of a test to change the structure or the counts.
    // Everything from the previous call is destroyed, so references and pointers taken from the
    // old game or windows must not be used afterwards.
    void build(const std::string& structure, int workers = 2, int processors = PROCESSORS)
    {
        level.reset();
        window.reset();
        controller.reset();
        // The assignment destroys the old game only once the new one exists; by then the three
        // objects that referred to the old one have been reset.
        game = depthOneGame(workers, { { "BoardStructure", structure } });
        controller = std::make_unique<GameController>(*game, nullptr, dialogs);
        window = std::make_unique<MainWindow>(*controller);
        // The panel belongs to the main window, so the controller can only be given it after the
        // window is made.
        controller->setBoardView(&window->getBoardPanel());
        window->show();
        // A processor count of its own, so the lists do not depend on the machine.
        level = std::make_unique<LevelSettingsWindow>(*window, *game, controller->dialogs(), processors);
    }

    // Looked up on each call, so it gives the engine of the current game even after build() has
    // replaced it.
    SearchEngine& engine() { return game->getEngine(); }

    // A choice as the keyboard makes it: one step at a time, each reported.
    void choose(Row row, int index)
    {
        // Asked for again on each call, because the depth row can be either of two lists,
        // depending on the quiescence row.
        QComboBox* list = level->rowControl(row);
        // A disabled list ignores keys, so the loops below would not end. A failed assertion
        // leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(list->isEnabled()) << list->currentText().toStdString();
        // Down on the last entry does not move the selection, so an index past the end would also
        // keep the first loop running.
        ASSERT_LT(index, list->count());
        // One of the two loops runs at most. Going from entry 0 to entry 4 sends four Down keys,
        // passing through 1, 2 and 3; if the entry is already selected no key is sent and no
        // change is reported.
        while (list->currentIndex() < index)
            QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex() > index)
            QTest::keyClick(list, Qt::Key_Up);
    }

    // Takes a snapshot from the engine and the evaluators, not from the rows, so two snapshots
    // show what the window has really written.
    Settings settings()
    {
        SearchEngine& e = engine();
        // The braces fill the members by position, so this order has to follow the declarations in
        // Settings; two switches exchanged here would still compile. The last pair of braces
        // starts the evaluator list empty.
        Settings s { e.levelMode(), e.depthLimit(), e.randomMistakesPercent(), e.threadCount(), e.timePerControl(),
            e.useQuiescence(), e.useOpeningBook(), e.useNullMove(), e.useLateMoveReductions(),
            e.useSeeQuiescencePruning(), e.useRazoring(), {} };
        for (int i = 0; i < game->workerCount(); ++i) {
            Evaluator& evaluator = game->getEvaluator(i);
            // Null for an evaluator of another board structure. The list then gets -1, which can't
            // be confused with a switch that is off (0) or on (1).
            auto* bitBoard = dynamic_cast<BitBoardEvaluator*>(&evaluator);
            s.evaluators.insert(s.evaluators.end(),
                { evaluator.isPawnsAnalyse(), evaluator.isLazyEval(),
                    bitBoard ? bitBoard->useAdvanceStrategyAnalyse() : -1, evaluator.maxRandomValue() });
        }
        return s;
    }

    // Sets the engine and every evaluator to one side of every switch.
    void setEverything(bool on, int mode)
    {
        // True is the strong side of every setting. The two error settings therefore run against
        // the flag: true gives 0 mistakes and 0 randomness, false gives 50 percent and 900.
        SearchEngine& e = engine();
        e.setLevelMode(mode);
        // The two ends of the time list: 3600000 ms is 60 minutes and 1000 ms is 1 second.
        e.setLevel(0, on ? 3600000 : 1000, 0);
        e.setDepthLimit(on ? 8 : 1);
        e.setUseQuiescence(on);
        e.setUseOpeningBook(on);
        e.setRandomMistakesPercent(on ? 0 : 50);
        e.setUseNullMove(on);
        e.setUseLateMoveReductions(on);
        e.setUseSeeQuiescencePruning(on);
        e.setUseRazoring(on);
        // The stronger side uses two threads, which is also the number of workers build() makes by
        // default.
        e.setThreadCount(on ? 2 : 1);
        // Each worker has an evaluator of its own, so a switch set on one would leave the others
        // as they were.
        for (int i = 0; i < game->workerCount(); ++i) {
            Evaluator& evaluator = game->getEvaluator(i);
            evaluator.setPawnsAnalyse(on);
            evaluator.setLazyEval(on);
            evaluator.setMaxRandomValue(on ? 0 : 900);
            // The advance switch exists only on this evaluator type, so other structures skip it.
            if (auto* bitBoard = dynamic_cast<BitBoardEvaluator*>(&evaluator))
                bitBoard->setUseAdvanceStrategyAnalyse(on);
        }
    }

    // Members are destroyed in reverse order of declaration, which is the same dependents-first
    // order that TearDown() uses. Keep the game first and the level window last.
    std::unique_ptr<Game> game;
    std::unique_ptr<GameController> controller;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<LevelSettingsWindow> level;
};

// Runs on the window as constructed, before showSettings() has been called, so it covers the fixed
// content and not the loaded values.
TEST_F(LevelSettingsWindowTest, EveryRowHasItsLabelListAndHelpText)
{
    // One case per row, with the exact texts of the label, the list and the help message.
    struct Case {
        Row row;
        std::string label;
        Lines items;
        std::string help;
    };
    const Case cases[] = {
        { Row::LEVEL_LIMIT, "Level Limit", { "Time Limit", "Depth Limit", "Time and Depth Limit" },
            "To set computer opponent level the most common way is to set time limit or depth limit.\nYou may set it "
            "both." },
        { Row::TIME_LIMIT, "Time Limit",
            { "1 second (weakest)", "5 seconds", "15 seconds", "1 minute", "5 minutes", "15 minutes", "30 minutes",
                "60 minutes (strongest)" },
            "Time limit means how long computer can think during whole game.\nThe bigger value you set the stronger "
            "the opponent will be." },
        { Row::DEPTH_LIMIT, "Depth Limit",
            { "1+quiescence (weakest)", "2+quiescence", "3+quiescence", "4+quiescence", "5+quiescence", "6+quiescence",
                "7+quiescence", "8+quiescence (strongest, but slow)" },
            "Depth limit sets number of half moves (ply) computer can think ahead.\n1 ply more needs about 4 times "
            "more calculations.\nQuiescence search turned on increases depth of some moves and has significant "
            "impact on level of opponent." },
        { Row::QUIESCENCE_SEARCH, "Quiescence Search (IMPORTANT)", { "NO (very weak)", "YES (strong)" },
            "With Quiescence Search turned on the game tree is not cut\nwhen there are some important moves like "
            "takes or nominations.\nThose moves are analysed deeper.Quiescence Search eliminates Horizon Effect.It "
            "is GREAT IMPROVMENT of play when Quiescence Search is turn on.\n" },
        { Row::PAWNS_ANALYSE, "Pawns Strategy Analyse", { "NO (weaker)", "YES (better)" },
            "Pawns Strategy Analyse means that computer opponent will think more abstract in pawns strategy\nbut "
            "sometimes it can think one ply less during the same time period.\nUsually this improves playing.\nYou "
            "may test this option on or off to improve your experience,\nbecause computer strategy can change a "
            "little." },
        { Row::ADVANCE_ANALYSE, "Advance Strategy Analyse", { "NO (weaker)", "YES (better)" },
            "Advance Strategy Analyse means that computer will think more abstract\nbut sometimes it can think one "
            "ply less during the same time period.\nUsually this improves playing.\nYou may test this option on or "
            "off to improve your experience,\nbecause computer strategy could change a little." },
        { Row::ALGO_MISTAKES, "Algorithm Mistakes",
            { "50 percent (worse)", "25 percent", "12 percent", "6 percent", "3 percent", "0 (best)" },
            "This is percent of moves in game tree that are randomly skipped.\nIf it is bigger than 0 it generates "
            "some mistakes." },
        { Row::MAX_EVAL_RANDOM_VALUE, "Evaluate Randomization",
            { "900 (worse)", "500", "300", "100", "50", "25", "10", "5", "0 (best)" },
            "This is random value added to result of analyse of every situation.\nIf it is bigger than 0 it "
            "generates small mistakes." },
        { Row::OPENING_BOOK, "Opening Book", { "NO (weaker)", "YES (better)" },
            "Opening Book is a book of most common openings.\nIn first few moves of game computer could do moves "
            "from a book.\nIt is only used in first few moves." },
        { Row::PROCESSORS_COUNT, "Processors Count", { "1", "2", "3", "4", "5", "6", "7", "8" },
            "Number of logic processors to use.\nLogic processor can be a core.\nMore logic processors means faster "
            "calculation or deeper thinking during the same time period.\nThis is not linear speed "
            "improvement:\n4 logic processor DOESN'T give 4 times speed increase (maybe 2 times)." },
    };
    EXPECT_EQ(level->windowTitle().toStdString(), "Computer Level Settings");
    EXPECT_FALSE(level->isVisible());
    EXPECT_TRUE(level->isWindow());

    auto* grid = qobject_cast<QGridLayout*>(level->layout());
    ASSERT_NE(grid, nullptr);
    // Ten setting rows and one more for the OK and Cancel buttons; the columns are label, list and
    // help button.
    EXPECT_EQ(grid->rowCount(), 11);
    EXPECT_EQ(grid->columnCount(), 3);
    for (const Case& c : cases) {
        // The enum value doubles as the grid row, so reordering the enum without the layout would
        // break the lookups below.
        int r = static_cast<int>(c.row);
        SCOPED_TRACE(c.label);
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(r, 0)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), c.label);
        // Compares pointers: the widget in the cell has to be the very one the accessor returns,
        // not just one that looks alike.
        EXPECT_EQ(grid->itemAtPosition(r, 1)->widget(), level->rowControl(c.row));
        EXPECT_EQ(grid->itemAtPosition(r, 2)->widget(), level->helpButton(c.row));
        EXPECT_EQ(items(level->rowControl(c.row)), c.items);

        EXPECT_EQ(level->helpButton(c.row)->text().toStdString(), "Help");
        // Cleared for each row, so the comparison after the click sees this row's message alone
        // and also catches a second one.
        dialogs.clear();
        QTest::mouseClick(level->helpButton(c.row), Qt::LeftButton);
        EXPECT_EQ(dialogs.texts("information"), Lines { c.help });
    }
    // The depth row starts with the quiescence labels, so the loop has compared only that list;
    // the plain one is fetched separately.
    EXPECT_EQ(items(level->depthList(false)),
        Lines({ "1 (weakest)", "2", "3", "4", "5", "6", "7", "8 (strongest, but slow)" }));
    EXPECT_EQ(grid->itemAtPosition(10, 0)->widget(), level->okControl());
    EXPECT_EQ(grid->itemAtPosition(10, 1)->widget(), level->cancelControl());
    EXPECT_EQ(level->okControl()->text().toStdString(), "OK");
    EXPECT_EQ(level->cancelControl()->text().toStdString(), "Cancel");
    // Help changes nothing.
    EXPECT_TRUE(dialogs.texts("question").empty());
}

// The depth row has two lists, one with quiescence labels and one without. Only one is in the grid
// at a time, and both have to keep the same index, or switching quiescence would silently change
// the chosen depth.
TEST_F(LevelSettingsWindowTest, TheQuiescenceRowSwapsTheDepthListsWithTheSameSelection)
{
    // Quiescence on puts the labelled list in the row, and the combined mode keeps the row enabled
    // so that choose() can work it.
    setEverything(true, LevelMode::TIME_AND_DEPTH);
    // A limit of 3 is entry 2, shown as "3+quiescence". It has to be set before showSettings(),
    // which is what loads it.
    engine().setDepthLimit(3);
    level->showSettings();
    auto* grid = qobject_cast<QGridLayout*>(level->layout());
    ASSERT_EQ(level->rowControl(Row::DEPTH_LIMIT), level->depthList(true));
    EXPECT_EQ(shown(level->rowControl(Row::DEPTH_LIMIT)), "3+quiescence");
    // Kept to prove that swapping the lists does not resize the window under the user.
    QSize size = level->size();

    choose(Row::DEPTH_LIMIT, 4);
    EXPECT_EQ(level->depthList(true)->currentIndex(), 4);
    // The list that is out of the grid follows at once, not only when it is swapped in.
    EXPECT_EQ(level->depthList(false)->currentIndex(), 4);

    choose(Row::QUIESCENCE_SEARCH, 0);
    QComboBox* plain = level->depthList(false);
    EXPECT_EQ(level->rowControl(Row::DEPTH_LIMIT), plain);
    EXPECT_EQ(grid->itemAtPosition(2, 1)->widget(), plain);
    EXPECT_TRUE(plain->isVisible());
    EXPECT_FALSE(level->depthList(true)->isVisible());
    // Entry 4 carried over: "5+quiescence" has become "5".
    EXPECT_EQ(shown(plain), "5");
    EXPECT_EQ(level->size(), size);

    // Now the plain list is the one being worked, so this checks the copying in the other
    // direction.
    choose(Row::DEPTH_LIMIT, 7);
    EXPECT_EQ(level->depthList(true)->currentIndex(), 7);
    choose(Row::QUIESCENCE_SEARCH, 1);
    EXPECT_EQ(grid->itemAtPosition(2, 1)->widget(), level->depthList(true));
    EXPECT_EQ(shown(level->rowControl(Row::DEPTH_LIMIT)), "8+quiescence (strongest, but slow)");
    EXPECT_FALSE(plain->isVisible());

    // Under a time limit the depth row stays disabled whichever list it shows.
    choose(Row::LEVEL_LIMIT, 0);
    // The later swap has to pass this disabled state on to the list that comes in.
    EXPECT_FALSE(level->rowControl(Row::DEPTH_LIMIT)->isEnabled());
    choose(Row::QUIESCENCE_SEARCH, 0);
    EXPECT_EQ(level->rowControl(Row::DEPTH_LIMIT), plain);
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_TRUE(level->rowControl(Row::TIME_LIMIT)->isEnabled());
}

// A limit that the chosen mode does not use has its row disabled. The test reaches each mode both
// by loading it and by choosing it.
TEST_F(LevelSettingsWindowTest, TheLevelRowEnablesTheTimeAndDepthRows)
{
    struct Case {
        int mode;
        std::string item;
        bool time, depth;
    };
    for (const Case& c :
        { Case { LevelMode::TIME, "Time Limit", true, false }, Case { LevelMode::DEPTH, "Depth Limit", false, true },
            Case { LevelMode::TIME_AND_DEPTH, "Time and Depth Limit", true, true } }) {
        SCOPED_TRACE(c.item);
        // As loaded from the engine, and as chosen in the row.
        engine().setLevelMode(c.mode);
        level->showSettings();
        EXPECT_EQ(shown(level->rowControl(Row::LEVEL_LIMIT)), c.item);
        EXPECT_EQ(level->rowControl(Row::TIME_LIMIT)->isEnabled(), c.time);
        EXPECT_EQ(level->rowControl(Row::DEPTH_LIMIT)->isEnabled(), c.depth);
        // The entry is the mode less one. This first choice goes to a different entry, so the
        // second is a real change: mode 1 goes to entry 1 and back to 0, mode 2 to 2 and back to
        // 1, mode 3 to 0 and back to 2.
        choose(Row::LEVEL_LIMIT, c.mode % 3);
        choose(Row::LEVEL_LIMIT, c.mode - 1);
        EXPECT_EQ(level->rowControl(Row::TIME_LIMIT)->isEnabled(), c.time);
        EXPECT_EQ(level->rowControl(Row::DEPTH_LIMIT)->isEnabled(), c.depth);
    }
    // A mode the window does not know leaves the rows as they are.
    level->applyLevelMode(4);
    // The loop ended on the combined mode, so this is the state that has to survive the unknown
    // value.
    EXPECT_EQ(shown(level->rowControl(Row::LEVEL_LIMIT)), "Time and Depth Limit");
    EXPECT_TRUE(level->rowControl(Row::TIME_LIMIT)->isEnabled());
}

// Checks how engine values with no entry of their own are shown, and then that each switch is
// loaded on both sides.
TEST_F(LevelSettingsWindowTest, ShowingLoadsTheLiveSettings)
{
    struct Case {
        int64_t millis;
        int mistakes;
        int random;
        int depth;
        std::string time, mistakesItem, randomItem, depthItem;
    };
    for (const Case& c : {
             // A value between two entries shows the lower one: 240000 ms is under 5 minutes and
             // gives "1 minute", 30 percent gives 25, and a random value of 200 gives 100. Values
             // beyond the ends take the end entry: 999 ms gives "1 second", and a depth of 12
             // gives 8 while 0 gives 1.
             Case { 240000, 50, 900, 1, "1 minute", "50 percent (worse)", "900 (worse)", "1 (weakest)" },
             Case { 30000, 30, 200, 4, "15 seconds", "25 percent", "100", "4" },
             Case { 999, 3, 7, 8, "1 second (weakest)", "3 percent", "5", "8 (strongest, but slow)" },
             Case { 0, 1, 0, 12, "1 second (weakest)", "0 (best)", "0 (best)", "8 (strongest, but slow)" },
             Case { 7200000, 0, 1000, 0, "60 minutes (strongest)", "0 (best)", "900 (worse)", "1 (weakest)" },
             Case { 1799999, 100, 1, 6, "15 minutes", "50 percent (worse)", "0 (best)", "6" },
         }) {
        SCOPED_TRACE(c.time);
        engine().setLevel(0, c.millis, 0);
        engine().setRandomMistakesPercent(c.mistakes);
        engine().setDepthLimit(c.depth);
        // With quiescence off the row shows the plain list, whose labels the cases expect.
        engine().setUseQuiescence(false);
        // Only worker 0 is changed and the row is expected to follow it, so the window reads this
        // value from the first evaluator. OK, in contrast, writes to all of them.
        game->getEvaluator(0).setMaxRandomValue(c.random);
        level->showSettings();
        EXPECT_TRUE(level->isVisible());
        EXPECT_EQ(shown(level->rowControl(Row::TIME_LIMIT)), c.time);
        EXPECT_EQ(shown(level->rowControl(Row::ALGO_MISTAKES)), c.mistakesItem);
        EXPECT_EQ(shown(level->rowControl(Row::MAX_EVAL_RANDOM_VALUE)), c.randomItem);
        EXPECT_EQ(shown(level->rowControl(Row::DEPTH_LIMIT)), c.depthItem);
        // Loading has to set both lists, otherwise the first swap would show an old depth.
        EXPECT_EQ(level->depthList(true)->currentIndex(), level->depthList(false)->currentIndex());
    }

    for (bool on : { true, false }) {
        SCOPED_TRACE(on);
        setEverything(on, LevelMode::TIME);
        level->showSettings();
        EXPECT_EQ(shown(level->rowControl(Row::QUIESCENCE_SEARCH)), on ? "YES (strong)" : "NO (very weak)");
        EXPECT_EQ(shown(level->rowControl(Row::OPENING_BOOK)), on ? "YES (better)" : "NO (weaker)");
        EXPECT_EQ(shown(level->rowControl(Row::PAWNS_ANALYSE)), on ? "YES (better)" : "NO (weaker)");
        EXPECT_EQ(shown(level->rowControl(Row::ADVANCE_ANALYSE)), on ? "YES (better)" : "NO (weaker)");
        // The default structure is BitBoard, whose evaluator has this switch, so the row is usable
        // whatever its value.
        EXPECT_TRUE(level->rowControl(Row::ADVANCE_ANALYSE)->isEnabled());
        EXPECT_EQ(shown(level->rowControl(Row::PROCESSORS_COUNT)), on ? "2" : "1");
        // The flag also selects the list: on has to show the quiescence list, off the plain one.
        EXPECT_EQ(level->rowControl(Row::DEPTH_LIMIT), level->depthList(on));
    }
}

// Starts from the opposite of each wanted switch, so a row that OK forgets to write is noticed.
TEST_F(LevelSettingsWindowTest, OkWritesEveryRowIntoTheEngineAndEveryEvaluator)
{
    struct Case {
        bool startOn; // the engine before, every switch the other way
        // Entry numbers to choose in the rows; the members after them are the engine values those
        // entries should produce.
        int level, time, depth, quiescence, pawns, advance, mistakes, random, book, processors;
        int levelMode;
        int64_t millis;
        int mistakesPercent, maxRandom;
    };
    for (const Case& c : {
             // Traced through the lists: time entry 5 is 15 minutes or 900000 ms, depth entry 6 is
             // a limit of 7, mistakes entry 3 is 6 percent, random entry 5 is 25, and processors
             // entry 0 is one thread.
             Case { true, 2, 5, 6, 0, 0, 0, 3, 5, 0, 0, LevelMode::TIME_AND_DEPTH, 900000, 6, 25 },
             Case { false, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, LevelMode::TIME, 1000, 50, 900 },
         }) {
        SCOPED_TRACE(c.startOn);
        // The starting mode differs from the wanted one in both cases, so the mode check can't
        // pass by leaving it alone.
        setEverything(c.startOn, c.startOn ? LevelMode::DEPTH : LevelMode::TIME_AND_DEPTH);
        // Moves per control and increment start away from zero, so the zeros expected below prove
        // that OK writes a plain time for the whole game.
        engine().setLevel(40, 123000, 2000);
        level->showSettings();
        // Both limits usable while the rows are chosen; the level wanted last.
        choose(Row::LEVEL_LIMIT, 2);
        choose(Row::TIME_LIMIT, c.time);
        choose(Row::DEPTH_LIMIT, c.depth);
        // Chosen after the depth, so in both cases the lists are swapped or kept with a depth
        // already selected, and that depth has to come through.
        choose(Row::QUIESCENCE_SEARCH, c.quiescence);
        choose(Row::PAWNS_ANALYSE, c.pawns);
        choose(Row::ADVANCE_ANALYSE, c.advance);
        choose(Row::ALGO_MISTAKES, c.mistakes);
        choose(Row::MAX_EVAL_RANDOM_VALUE, c.random);
        choose(Row::OPENING_BOOK, c.book);
        choose(Row::PROCESSORS_COUNT, c.processors);
        // Last, because a single limit disables the other row and choose() would then refuse to
        // work it.
        choose(Row::LEVEL_LIMIT, c.level);
        // Puts the main window in the state the custom level menu item leaves it in; closing with
        // OK has to enable it again.
        window->setEnabled(false);
        QTest::mouseClick(level->okControl(), Qt::LeftButton);

        EXPECT_FALSE(level->isVisible());
        EXPECT_TRUE(window->isEnabled());
        SearchEngine& e = engine();
        EXPECT_EQ(e.levelMode(), c.levelMode);
        EXPECT_EQ(e.timePerControl(), c.millis);
        EXPECT_EQ(e.movesPerControl(), 0);
        EXPECT_EQ(e.incrementPerMove(), 0);
        // The second case ends under a time limit with the depth row disabled, and its depth is
        // expected in the engine all the same.
        EXPECT_EQ(e.depthLimit(), c.depth + 1);
        EXPECT_EQ(e.useQuiescence(), c.quiescence == 1);
        EXPECT_EQ(e.useOpeningBook(), c.book == 1);
        EXPECT_EQ(e.randomMistakesPercent(), c.mistakesPercent);
        EXPECT_EQ(e.threadCount(), c.processors + 1);
        for (int i = 0; i < game->workerCount(); ++i) {
            SCOPED_TRACE(i);
            Evaluator& evaluator = game->getEvaluator(i);
            EXPECT_EQ(evaluator.isPawnsAnalyse(), c.pawns == 1);
            // The reference cast throws for any other evaluator type, so this line relies on the
            // BitBoard structure the fixture builds.
            EXPECT_EQ(dynamic_cast<BitBoardEvaluator&>(evaluator).useAdvanceStrategyAnalyse(), c.advance == 1);
            EXPECT_EQ(evaluator.maxRandomValue(), c.maxRandom);
        }
    }
}

// A depth limit alone has side effects beyond the rows: null move, late move reductions, both
// quiescence-related and razoring pruning and lazy evaluation go off, and the first human clock
// counts up. The other two modes turn the pruning on and leave the clock alone.
TEST_F(LevelSettingsWindowTest, OkWithADepthLimitSwitchesPruningOffAndMakesClockOneAStopwatch)
{
    struct Case {
        int level;
        bool pruning;
        bool stopwatch;
    };
    for (const Case& c : { Case { 1, false, true }, Case { 0, true, false }, Case { 2, true, false } }) {
        SCOPED_TRACE(c.level);
        // Starts from the opposite side, so both switching off and switching on have to be done by
        // OK.
        setEverything(!c.pruning, LevelMode::TIME);
        // Human clock 1 counting 5 minutes down.
        window->clockItem(0, 1)->trigger();
        // -1 counts down and 1 counts up.
        ASSERT_EQ(controller->clockDirection(0), -1);
        level->showSettings();
        choose(Row::LEVEL_LIMIT, c.level);
        QTest::mouseClick(level->okControl(), Qt::LeftButton);

        SearchEngine& e = engine();
        // Entries count from 0 and modes from 1, so entry 1, "Depth Limit", is mode 2.
        EXPECT_EQ(e.levelMode(), c.level + 1);
        EXPECT_EQ(e.useNullMove(), c.pruning);
        EXPECT_EQ(e.useLateMoveReductions(), c.pruning);
        EXPECT_EQ(e.useSeeQuiescencePruning(), c.pruning);
        EXPECT_EQ(e.useRazoring(), c.pruning);
        for (int i = 0; i < game->workerCount(); ++i)
            EXPECT_EQ(game->getEvaluator(i).isLazyEval(), c.pruning) << i;
        if (c.stopwatch) {
            EXPECT_EQ(controller->clockDirection(0), 1);
            EXPECT_EQ(controller->clockMillis(0), 0);
            EXPECT_TRUE(controller->clockRunning(0));
            EXPECT_TRUE(window->clockItem(0, guitest::STOPER_ITEM)->isChecked());
            // The stored window data has to agree with the check mark in the menu.
            EXPECT_EQ(window->windowData()[0], guitest::STOPER_ITEM);
        } else {
            EXPECT_EQ(controller->clockDirection(0), -1);
            // 5 * 60 * 1000 ms: the clock still has its full time, so OK has not touched it.
            EXPECT_EQ(controller->clockMillis(0), 300000); // "5 minutes"
            EXPECT_TRUE(window->clockItem(0, 1)->isChecked());
        }
    }
}

// Both ways out go through the same checks: nothing reaches the engine, the main window is usable
// again, and the next showing starts from the engine's values.
TEST_F(LevelSettingsWindowTest, CancelAndTheCloseBoxWriteNothing)
{
    for (bool closeBox : { false, true }) {
        SCOPED_TRACE(closeBox);
        setEverything(true, LevelMode::TIME_AND_DEPTH);
        // Taken before the window is shown, so a write made while loading or choosing would also
        // be noticed.
        Settings before = settings();
        level->showSettings();
        window->setEnabled(false);
        choose(Row::TIME_LIMIT, 0);
        choose(Row::DEPTH_LIMIT, 0);
        choose(Row::QUIESCENCE_SEARCH, 0);
        choose(Row::PAWNS_ANALYSE, 0);
        choose(Row::ADVANCE_ANALYSE, 0);
        choose(Row::ALGO_MISTAKES, 0);
        choose(Row::MAX_EVAL_RANDOM_VALUE, 0);
        choose(Row::OPENING_BOOK, 0);
        choose(Row::PROCESSORS_COUNT, 0);
        // Last, since a depth limit disables the time row. It is also the choice whose OK would
        // switch pruning off and turn the clock into a stopwatch, so the checks below cover those
        // side effects too.
        choose(Row::LEVEL_LIMIT, 1);
        if (closeBox)
            static_cast<QWidget*>(level.get())->close();
        else
            QTest::mouseClick(level->cancelControl(), Qt::LeftButton);

        EXPECT_FALSE(level->isVisible());
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(settings(), before);
        EXPECT_EQ(controller->clockDirection(0), -1);
        // Shown again, the window has forgotten the cancelled choices.
        level->showSettings();
        // These are the values setEverything(true) gave the engine: both limits, depth 8 and two
        // threads.
        EXPECT_EQ(shown(level->rowControl(Row::LEVEL_LIMIT)), "Time and Depth Limit");
        EXPECT_EQ(shown(level->rowControl(Row::DEPTH_LIMIT)), "8+quiescence (strongest, but slow)");
        EXPECT_EQ(shown(level->rowControl(Row::PROCESSORS_COUNT)), "2");
        level->close();
    }
}

// Only the BitBoard evaluator has the advance switch. For the other structures the row is
// disabled, and OK has to pass over it without disturbing anything else.
TEST_F(LevelSettingsWindowTest, TheMailboxStructuresHaveNoAdvanceAnalyse)
{
    for (const char* structure : { "ClassicBoard", "ExtendedBoard" }) {
        SCOPED_TRACE(structure);
        build(structure);
        setEverything(true, LevelMode::TIME);
        level->showSettings();
        EXPECT_FALSE(level->rowControl(Row::ADVANCE_ANALYSE)->isEnabled());
        // The help stays available, so a user can still read what the disabled setting is about.
        EXPECT_TRUE(level->helpButton(Row::ADVANCE_ANALYSE)->isEnabled());
        // A disabled row is written all the same, and here it has nothing to write to.
        level->rowControl(Row::ADVANCE_ANALYSE)->setCurrentIndex(0);
        choose(Row::PAWNS_ANALYSE, 0);
        choose(Row::MAX_EVAL_RANDOM_VALUE, 2);
        // Taken after the rows are chosen but before OK, so it still holds the old engine values;
        // the loop then changes just the two that OK should write.
        Settings expected = settings();
        for (int i = 0; i < game->workerCount(); ++i) {
            // Four numbers per worker: for worker 1 these are index 4, the pawns switch, and index
            // 7, the random value. Index 4 * i + 2 stays at -1, as there is no advance switch.
            expected.evaluators[4 * i] = false;
            expected.evaluators[4 * i + 3] = 300;
        }
        QTest::mouseClick(level->okControl(), Qt::LeftButton);
        EXPECT_EQ(settings(), expected);
    }
    build("BitBoard");
    level->showSettings();
    EXPECT_TRUE(level->rowControl(Row::ADVANCE_ANALYSE)->isEnabled());
}

// The list has one entry per available processor, up to 32, and the selection stays inside it even
// if the engine uses more threads.
TEST_F(LevelSettingsWindowTest, TheProcessorListStopsAtTheMachineAndAt32)
{
    struct Case {
        int available;
        int entries;
    };
    // The last case goes over the cap: 48 processors still give 32 entries.
    for (const Case& c : { Case { 1, 1 }, Case { 4, 4 }, Case { 32, 32 }, Case { 48, 32 } }) {
        LevelSettingsWindow other(*window, *game, dialogs, c.available);
        Lines expected;
        for (int n = 1; n <= c.entries; ++n)
            expected.push_back(std::to_string(n));
        EXPECT_EQ(items(other.rowControl(Row::PROCESSORS_COUNT)), expected) << c.available;
    }
    // Three search threads on a machine of two: the list's last entry, never an empty choice.
    build("BitBoard", 3, 2);
    // Makes sure that the engine really has more threads than the list has entries; otherwise the
    // checks below would prove nothing.
    ASSERT_EQ(engine().threadCount(), 3);
    level->showSettings();
    EXPECT_EQ(shown(level->rowControl(Row::PROCESSORS_COUNT)), "2");
    QTest::mouseClick(level->okControl(), Qt::LeftButton);
    // OK writes what the row shows, so merely opening the window and accepting it lowers the count
    // from 3 to 2.
    EXPECT_EQ(engine().threadCount(), 2);
}

// Follows the route a user takes, from the menu item to Cancel, with the main window blocked in
// between.
TEST_F(LevelSettingsWindowTest, CustomLevelOpensTheWindowOverTheDisabledFrame)
{
    setEverything(true, LevelMode::TIME_AND_DEPTH);
    // The level window that belongs to the main window, not the one the fixture built; the menu
    // item opens this one.
    LevelSettingsWindow& own = window->levelSettingsWindow();
    // Moved before opening, so the centring has to follow the window's actual position.
    window->move(90, 30);
    window->levelItem(LevelMenuItem::CUSTOM_LEVEL)->trigger();
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(own.isVisible());
    // Over the main window, centred as the message boxes are.
    QPoint offCentre = own.frameGeometry().center() - window->frameGeometry().center();
    // The horizontal and vertical distances are added together; up to 4 pixels are allowed in
    // total.
    EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << " " << offCentre.y();
    EXPECT_TRUE(own.isEnabled());
    EXPECT_EQ(window->windowData()[2], ordinal(LevelMenuItem::CUSTOM_LEVEL));
    EXPECT_EQ(shown(own.rowControl(Row::PROCESSORS_COUNT)), "2");

    // The window as the user sees it.
    QDir().mkpath(MORVAIN_SCREENSHOT_DIR);
    // A picture for a person to look at; no check depends on it.
    own.grab().save(QStringLiteral(MORVAIN_SCREENSHOT_DIR "/level-window.png"));

    QTest::mouseClick(own.cancelControl(), Qt::LeftButton);
    EXPECT_FALSE(own.isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->isVisible());
    // Cancelling drops the changes in the window but not the menu choice, which stays marked.
    EXPECT_TRUE(window->levelItem(LevelMenuItem::CUSTOM_LEVEL)->isChecked());
}

} // namespace
