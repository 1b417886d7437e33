/*
 * Builds the dialog for the computer's playing level and carries its values between the lists and
 * the game's engine and evaluators. The constructor creates the rows once. showSettings then fills
 * the lists from the current settings, places the window over the main one and shows it; OK runs
 * applySettings, which reads the list positions back. Choices pass in both directions as item
 * indices, so the order of the item texts, the value tables and the row numbers must stay in step.
 * Nothing reaches the engine before OK, and each way of closing hides the window and hands the
 * main frame back.
 */
#include "LevelSettingsWindow.h"

#include "BitBoardEvaluator.h"
#include "Dialogs.h"
#include "Evaluator.h"
#include "Game.h"
#include "MainWindow.h"
#include "SearchEngine.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>

namespace {

using Row = LevelSettingsWindow::LevelSettingRow;

// Serves as the grid row and as the index into labels and rowControls, because the depth row is
// built and swapped by hand instead of through addList.
constexpr int DEPTH_ROW = static_cast<int>(Row::DEPTH_LIMIT);
constexpr int LIST_COLUMN = 1;

// Indexed by row number, so the order must follow LevelSettingRow, as must HELP_TEXTS below. A
// missing entry would still compile and leave a null pointer at the end.
constexpr const char* ROW_LABELS[LevelSettingsWindow::ROW_COUNT] = {
    "Level Limit",
    "Time Limit",
    "Depth Limit",
    "Quiescence Search (IMPORTANT)",
    "Pawns Strategy Analyse",
    "Advance Strategy Analyse",
    "Algorithm Mistakes",
    "Evaluate Randomization",
    "Opening Book",
    "Processors Count",
};

// In the order of the level modes: item i is mode i + 1.
constexpr const char* LEVEL_ITEMS[] = { "Time Limit", "Depth Limit", "Time and Depth Limit" };
// Item i is the text for TIME_LIMIT_SECONDS[i]; reordering one without the other would apply a
// different time from the one displayed.
constexpr const char* TIME_ITEMS[] = { "1 second (weakest)", "5 seconds", "15 seconds", "1 minute", "5 minutes",
    "15 minutes", "30 minutes", "60 minutes (strongest)" };
// Item i means a depth of i + 1. The quiescence list below has the same depths in the same order,
// which lets one index serve both.
constexpr const char* DEPTH_PLAIN_ITEMS[] = { "1 (weakest)", "2", "3", "4", "5", "6", "7", "8 (strongest, but slow)" };
constexpr const char* DEPTH_QUIESCENCE_ITEMS[] = { "1+quiescence (weakest)", "2+quiescence", "3+quiescence",
    "4+quiescence", "5+quiescence", "6+quiescence", "7+quiescence", "8+quiescence (strongest, but slow)" };
// Index 1 must remain the "yes" item here and in NO_YES_ITEMS: showSettings selects it for true
// and applySettings tests for it.
constexpr const char* QUIESCENCE_ITEMS[] = { "NO (very weak)", "YES (strong)" };
constexpr const char* NO_YES_ITEMS[] = { "NO (weaker)", "YES (better)" };
constexpr const char* MISTAKES_ITEMS[]
    = { "50 percent (worse)", "25 percent", "12 percent", "6 percent", "3 percent", "0 (best)" };
constexpr const char* RANDOM_ITEMS[] = { "900 (worse)", "500", "300", "100", "50", "25", "10", "5", "0 (best)" };

constexpr int DEPTH_ITEM_COUNT = static_cast<int>(std::size(DEPTH_PLAIN_ITEMS));
// These checks compare lengths only. A changed value in a table still needs its item text changed
// by hand.
static_assert(std::size(TIME_ITEMS) == LevelSettingsWindow::TIME_LIMIT_SECONDS.size());
static_assert(std::size(MISTAKES_ITEMS) == LevelSettingsWindow::MISTAKES_PERCENT_CHOICES.size());
static_assert(std::size(RANDOM_ITEMS) == LevelSettingsWindow::RANDOM_VALUE_CHOICES.size());
static_assert(std::size(DEPTH_QUIESCENCE_ITEMS) == std::size(DEPTH_PLAIN_ITEMS));

constexpr const char* HELP_TEXTS[LevelSettingsWindow::ROW_COUNT] = {
    "To set computer opponent level the most common way is to set time limit or depth limit.\nYou may set it both.",
    "Time limit means how long computer can think during whole game.\nThe bigger value you set the stronger the "
    "opponent will be.",
    "Depth limit sets number of half moves (ply) computer can think ahead.\n1 ply more needs about 4 times more "
    "calculations.\nQuiescence search turned on increases depth of some moves and has significant impact on level "
    "of opponent.",
    "With Quiescence Search turned on the game tree is not cut\nwhen there are some important moves like takes or "
    "nominations.\nThose moves are analysed deeper.Quiescence Search eliminates Horizon Effect.It is GREAT "
    "IMPROVMENT of play when Quiescence Search is turn on.\n",
    "Pawns Strategy Analyse means that computer opponent will think more abstract in pawns strategy\nbut sometimes "
    "it can think one ply less during the same time period.\nUsually this improves playing.\nYou may test this "
    "option on or off to improve your experience,\nbecause computer strategy can change a little.",
    "Advance Strategy Analyse means that computer will think more abstract\nbut sometimes it can think one ply less "
    "during the same time period.\nUsually this improves playing.\nYou may test this option on or off to improve "
    "your experience,\nbecause computer strategy could change a little.",
    "This is percent of moves in game tree that are randomly skipped.\nIf it is bigger than 0 it generates some "
    "mistakes.",
    "This is random value added to result of analyse of every situation.\nIf it is bigger than 0 it generates small "
    "mistakes.",
    "Opening Book is a book of most common openings.\nIn first few moves of game computer could do moves from a "
    "book.\nIt is only used in first few moves.",
    "Number of logic processors to use.\nLogic processor can be a core.\nMore logic processors means faster "
    "calculation or deeper thinking during the same time period.\nThis is not linear speed improvement:\n4 logic "
    "processor DOESN'T give 4 times speed increase (maybe 2 times).",
};

// The first item whose value is at most value; the tables fall to 0, so a
// negative value takes the last one.
template<size_t N> int firstAtMost(const std::array<int, N>& values, int value)
{
    // Relies on the values falling. With 50, 25, 12, 6, 3, 0 a value of 20 passes over 50 and 25
    // and gives item 2, the 12; a value of 60 gives item 0 at once.
    for (size_t i = 0; i < N; ++i) {
        if (values[i] <= value)
            return static_cast<int>(i);
    }
    return static_cast<int>(N) - 1;
}

} // namespace

int LevelSettingsWindow::machineProcessors()
{
    // The floor of 1 keeps the result usable as a processor count whatever Qt reports.
    return std::max(1, QThread::idealThreadCount());
}

// Only references to the main window, the game and the dialogs are kept, so all three must outlive
// this window. The labels are created before any list because addList ties each list to its label,
// and the signals are connected last because rowControl needs the finished rows.
LevelSettingsWindow::LevelSettingsWindow(
    MainWindow& mainWindow, Game& editedGame, Dialogs& dialogBoxes, int availableProcessors)
    : window(mainWindow)
    , game(editedGame)
    , dialogs(dialogBoxes)
{
    setWindowTitle(QStringLiteral("Computer Level Settings"));

    grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 14);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(7);
    grid->setColumnStretch(LIST_COLUMN, 1);
    // The window keeps the size of its content, also when the depth lists take turns.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Step 1. The rows: label, list, "Help"
    for (int row = 0; row < ROW_COUNT; ++row) {
        labels[row] = new QLabel(QString::fromLatin1(ROW_LABELS[row]), this);
        grid->addWidget(labels[row], row, 0);
        helpButtons[row] = new QPushButton(QStringLiteral("Help"), this);
        grid->addWidget(helpButtons[row], row, 2);
        // The row is captured by value, since the loop variable is gone by the time the button is
        // clicked.
        connect(helpButtons[row], &QPushButton::clicked, this, [this, row] { dialogs.information(HELP_TEXTS[row]); });
    }
    addList(Row::LEVEL_LIMIT, LEVEL_ITEMS, static_cast<int>(std::size(LEVEL_ITEMS)));
    addList(Row::TIME_LIMIT, TIME_ITEMS, static_cast<int>(std::size(TIME_ITEMS)));

    depthListWithQuiescence = new QComboBox(this);
    depthListPlain = new QComboBox(this);
    for (int i = 0; i < DEPTH_ITEM_COUNT; ++i) {
        depthListWithQuiescence->addItem(QString::fromLatin1(DEPTH_QUIESCENCE_ITEMS[i]));
        depthListPlain->addItem(QString::fromLatin1(DEPTH_PLAIN_ITEMS[i]));
    }
    // Both lists as wide as the wider, so the window keeps its width when they swap.
    int depthWidth = std::max(depthListWithQuiescence->sizeHint().width(), depthListPlain->sizeHint().width());
    depthListWithQuiescence->setMinimumWidth(depthWidth);
    depthListPlain->setMinimumWidth(depthWidth);
    // The plain list is a child of the window but in no layout yet. Without an explicit hide it
    // would appear together with the window, on top of the other rows.
    depthListPlain->hide();
    // These lines do for the depth row what addList does for the others. The quiescence list goes
    // in first, and showDepthList later finds the list to replace through rowControls.
    grid->addWidget(depthListWithQuiescence, DEPTH_ROW, LIST_COLUMN);
    rowControls[DEPTH_ROW] = depthListWithQuiescence;
    labels[DEPTH_ROW]->setBuddy(depthListWithQuiescence);

    addList(Row::QUIESCENCE_SEARCH, QUIESCENCE_ITEMS, static_cast<int>(std::size(QUIESCENCE_ITEMS)));
    addList(Row::PAWNS_ANALYSE, NO_YES_ITEMS, static_cast<int>(std::size(NO_YES_ITEMS)));
    addList(Row::ADVANCE_ANALYSE, NO_YES_ITEMS, static_cast<int>(std::size(NO_YES_ITEMS)));
    addList(Row::ALGO_MISTAKES, MISTAKES_ITEMS, static_cast<int>(std::size(MISTAKES_ITEMS)));
    addList(Row::MAX_EVAL_RANDOM_VALUE, RANDOM_ITEMS, static_cast<int>(std::size(RANDOM_ITEMS)));
    addList(Row::OPENING_BOOK, NO_YES_ITEMS, static_cast<int>(std::size(NO_YES_ITEMS)));
    // With a count of 0 the null item table is never read; the loop below fills the list.
    QComboBox* processors = addList(Row::PROCESSORS_COUNT, nullptr, 0);
    // Item n sits at index n - 1. The clamp guarantees at least one item, so 0 available
    // processors still gives the single item "1".
    for (int n = 1; n <= std::clamp(availableProcessors, 1, MAX_PROCESSORS); ++n)
        processors->addItem(QString::number(n));

    // Step 2. "OK" and "Cancel" in the last row
    okButton = new QPushButton(QStringLiteral("OK"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    grid->setRowMinimumHeight(ROW_COUNT, okButton->sizeHint().height() + 10);
    grid->addWidget(okButton, ROW_COUNT, 0, Qt::AlignBottom);
    grid->addWidget(cancelButton, ROW_COUNT, LIST_COLUMN, Qt::AlignBottom);

    // Step 3. The lists and buttons that act at once
    connect(rowControl(Row::LEVEL_LIMIT), &QComboBox::activated, this, [this](int i) { applyLevelMode(i + 1); });
    // activated is sent for a user's choice only, not for setCurrentIndex. Filling the lists in
    // showSettings, or copying an index in depthChosen, therefore doesn't set off these handlers.
    connect(depthListWithQuiescence, &QComboBox::activated, this, [this] { depthChosen(depthListWithQuiescence); });
    connect(depthListPlain, &QComboBox::activated, this, [this] { depthChosen(depthListPlain); });
    connect(rowControl(Row::QUIESCENCE_SEARCH), &QComboBox::activated, this, [this](int i) { showDepthList(i == 1); });
    // The settings are applied before close hands the main frame back, so the user can't act there
    // with the old ones.
    connect(okButton, &QPushButton::clicked, this, [this] {
        applySettings();
        close();
    });
    connect(cancelButton, &QPushButton::clicked, this, [this] { close(); });

    adjustSize();
}

// Needs labels[row] to exist already. The new list belongs to the window as its Qt parent, and is
// returned so that the caller can add more items.
QComboBox* LevelSettingsWindow::addList(LevelSettingRow row, const char* const* items, int count)
{
    auto* list = new QComboBox(this);
    for (int i = 0; i < count; ++i)
        list->addItem(QString::fromLatin1(items[i]));
    grid->addWidget(list, index(row), LIST_COLUMN);
    labels[index(row)]->setBuddy(list);
    rowControls[index(row)] = list;
    return list;
}

// The row's "Help" button is left alone, so the explanation stays available for a disabled row.
void LevelSettingsWindow::setRowEnabled(LevelSettingRow row, bool enabled)
{
    labels[index(row)]->setEnabled(enabled);
    rowControls[index(row)]->setEnabled(enabled);
    // The depth list waiting outside the row follows, so a swap never brings
    // a usable list into a disabled row.
    if (row == Row::DEPTH_LIMIT) {
        depthListWithQuiescence->setEnabled(enabled);
        depthListPlain->setEnabled(enabled);
    }
}

// Used both for the user's choice and for filling the window. Mode 2, for example, disables the
// time row, enables the depth row and selects item 1. A mode outside the range leaves the rows as
// they were.
void LevelSettingsWindow::applyLevelMode(int mode)
{
    if (mode < LevelMode::TIME || mode > LevelMode::TIME_AND_DEPTH)
        return;
    setRowEnabled(Row::TIME_LIMIT, mode != LevelMode::DEPTH);
    setRowEnabled(Row::DEPTH_LIMIT, mode != LevelMode::TIME);
    rowControl(Row::LEVEL_LIMIT)->setCurrentIndex(mode - 1);
}

void LevelSettingsWindow::showDepthList(bool withQuiescence)
{
    QComboBox* shown = rowControls[DEPTH_ROW];
    QComboBox* wanted = depthList(withQuiescence);
    if (shown == wanted)
        return;
    // removeWidget only takes the list out of the layout; it remains a visible child until it is
    // hidden.
    grid->removeWidget(shown);
    shown->hide();
    grid->addWidget(wanted, DEPTH_ROW, LIST_COLUMN);
    wanted->show();
    // From here on rowControl gives the list now displayed, which is the one applySettings reads
    // the depth from.
    rowControls[DEPTH_ROW] = wanted;
    labels[DEPTH_ROW]->setBuddy(wanted);
    adjustSize();
}

// Keeps both depth lists on the same index, so switching quiescence on or off preserves the chosen
// depth.
void LevelSettingsWindow::depthChosen(QComboBox* source)
{
    int depthIndex = source->currentIndex();
    depthListWithQuiescence->setCurrentIndex(depthIndex);
    depthListPlain->setCurrentIndex(depthIndex);
}

// Refills the lists at each opening, which discards choices left over from a cancelled visit.
// Evaluator 0 stands for all workers, since applySettings gives each of them the same values.
void LevelSettingsWindow::showSettings()
{
    SearchEngine& engine = game.getEngine();
    Evaluator& evaluator = game.getEvaluator(0);

    // Steps 1 to 3. Level mode and depth; a depth beyond the list shows its last item
    applyLevelMode(engine.levelMode());
    // A limit of 12 is clamped to 8 and shows index 7; a limit of 0 is raised to 1 and shows index
    // 0.
    int depthIndex = std::clamp(engine.depthLimit(), 1, DEPTH_ITEM_COUNT) - 1;
    depthListWithQuiescence->setCurrentIndex(depthIndex);
    depthListPlain->setCurrentIndex(depthIndex);
    showDepthList(engine.useQuiescence());

    // Step 4. The longest time not above the engine's whole-game time
    int64_t seconds = engine.timePerControl() / 1000;
    // The loop runs to the end and keeps the last match, so it relies on rising times. With
    // entries 60 and 300, an engine time of 90 seconds selects the 60. Below the first entry,
    // index 0 stays.
    int timeIndex = 0;
    for (size_t i = 0; i < TIME_LIMIT_SECONDS.size(); ++i) {
        if (TIME_LIMIT_SECONDS[i] <= seconds)
            timeIndex = static_cast<int>(i);
    }
    rowControl(Row::TIME_LIMIT)->setCurrentIndex(timeIndex);

    // Step 5. Switches; the advance analysis exists for bit boards only
    rowControl(Row::QUIESCENCE_SEARCH)->setCurrentIndex(engine.useQuiescence() ? 1 : 0);
    rowControl(Row::OPENING_BOOK)->setCurrentIndex(engine.useOpeningBook() ? 1 : 0);
    rowControl(Row::PAWNS_ANALYSE)->setCurrentIndex(evaluator.isPawnsAnalyse() ? 1 : 0);
    auto* bitBoard = dynamic_cast<BitBoardEvaluator*>(&evaluator);
    // For another kind of evaluator the row is disabled and its list keeps the index it had.
    setRowEnabled(Row::ADVANCE_ANALYSE, bitBoard != nullptr);
    if (bitBoard)
        rowControl(Row::ADVANCE_ANALYSE)->setCurrentIndex(bitBoard->useAdvanceStrategyAnalyse() ? 1 : 0);

    // Step 6.
    rowControl(Row::ALGO_MISTAKES)
        ->setCurrentIndex(firstAtMost(MISTAKES_PERCENT_CHOICES, engine.randomMistakesPercent()));
    rowControl(Row::MAX_EVAL_RANDOM_VALUE)
        ->setCurrentIndex(firstAtMost(RANDOM_VALUE_CHOICES, evaluator.maxRandomValue()));

    // Step 7. A thread count beyond the machine or the list shows the list's last item
    QComboBox* processors = rowControl(Row::PROCESSORS_COUNT);
    // Four threads select index 3, or index 1 when the list has only two items. The list is never
    // empty, so the upper bound can't fall below 0.
    processors->setCurrentIndex(std::clamp(engine.threadCount() - 1, 0, processors->count() - 1));

    // Step 8. Shown above the main window, whose frame is disabled meanwhile,
    // and centred over it as the message boxes are, within its screen
    create();
    // create() has made the native window, so this window's handle exists even before the first
    // show. The main window's handle may still be null, and then no transient parent is set.
    if (QWindow* mainHandle = window.windowHandle())
        windowHandle()->setTransientParent(mainHandle);
    // The size has to be settled before the frame is measured for centring.
    adjustSize();
    QRect placed(QPoint(), frameGeometry().size());
    placed.moveCenter(window.frameGeometry().center());
    if (QScreen* screen = window.screen()) {
        QRect area = screen->availableGeometry();
        // On a screen spanning 0 to 1919, a window 400 wide with its left edge at 1700 moves to
        // 1519. The inner max covers a window wider than the screen, where std::clamp would
        // otherwise get an upper bound below its lower one; the left edge then stays on the
        // screen.
        placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width())));
        placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height())));
    }
    move(placed.topLeft());
    show();
    activateWindow();
}

void LevelSettingsWindow::applySettings()
{
    SearchEngine& engine = game.getEngine();

    // Step a. The level mode and the pruning that goes with it
    int mode = rowControl(Row::LEVEL_LIMIT)->currentIndex() + 1;
    // Only the pure depth mode switches these shortcuts off; both modes with a time limit switch
    // them on.
    bool pruning = mode != LevelMode::DEPTH;
    engine.setLevelMode(mode);
    engine.setUseNullMove(pruning);
    engine.setUseLateMoveReductions(pruning);
    engine.setUseSeeQuiescencePruning(pruning);
    engine.setUseRazoring(pruning);
    // Each worker has an evaluator of its own, so evaluator settings are written in a loop while
    // engine settings are written once.
    for (int i = 0; i < game.workerCount(); ++i)
        game.getEvaluator(i).setLazyEval(pruning);
    if (mode == LevelMode::DEPTH)
        window.resetHumanClockToStopwatch();

    // Step b. The other rows, disabled ones too
    engine.setDepthLimit(rowControl(Row::DEPTH_LIMIT)->currentIndex() + 1);
    // Widened before multiplying, so the product is computed in 64 bits. An entry of 300 seconds
    // becomes 300000 milliseconds; showSettings divides by 1000 in the other direction.
    int64_t millis = static_cast<int64_t>(TIME_LIMIT_SECONDS[rowControl(Row::TIME_LIMIT)->currentIndex()]) * 1000;
    engine.setLevel(0, millis, 0);
    engine.setUseQuiescence(rowControl(Row::QUIESCENCE_SEARCH)->currentIndex() == 1);
    engine.setUseOpeningBook(rowControl(Row::OPENING_BOOK)->currentIndex() == 1);
    bool pawns = rowControl(Row::PAWNS_ANALYSE)->currentIndex() == 1;
    for (int i = 0; i < game.workerCount(); ++i)
        game.getEvaluator(i).setPawnsAnalyse(pawns);
    bool advance = rowControl(Row::ADVANCE_ANALYSE)->currentIndex() == 1;
    for (int i = 0; i < game.workerCount(); ++i) {
        // The type is tested for each worker, and evaluators without this analysis are passed
        // over.
        if (auto* bitBoard = dynamic_cast<BitBoardEvaluator*>(&game.getEvaluator(i)))
            bitBoard->setUseAdvanceStrategyAnalyse(advance);
    }
    engine.setRandomMistakesPercent(MISTAKES_PERCENT_CHOICES[rowControl(Row::ALGO_MISTAKES)->currentIndex()]);
    int maxRandom = RANDOM_VALUE_CHOICES[rowControl(Row::MAX_EVAL_RANDOM_VALUE)->currentIndex()];
    for (int i = 0; i < game.workerCount(); ++i)
        game.getEvaluator(i).setMaxRandomValue(maxRandom);
    engine.setThreadCount(rowControl(Row::PROCESSORS_COUNT)->currentIndex() + 1);
}

// Shared by OK, Cancel and the close box. It uses hide(), which sends no close event, so
// closeEvent can call it without recursion.
void LevelSettingsWindow::close()
{
    hide();
    window.restoreFrame();
}

void LevelSettingsWindow::closeEvent(QCloseEvent* event)
{
    // The close box hides the window; it is shown again by the next "Custom Level".
    event->ignore();
    // Ends like Cancel: the frame is restored and the choices are not applied.
    close();
}
