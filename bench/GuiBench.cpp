// The window's responsiveness: the time to its first paint, the cost of one
// painted frame, and the longest gap between two event-loop timer ticks while
// the computer makes its moves on all workers. Printed, never asserted. Runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
//   gui_bench [seconds a computer move [longest watched game in plies]]
#include "AnimationClock.h"
#include "BenchSupport.h"
#include "ChessBoarPanel.h"
#include "ConfigFile.h"
#include "Game.h"
#include "GameController.h"
#include "GameUserInterface.h"
#include "MainWindow.h"
#include "ScriptedDialogs.h"
#include "SearchEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point processStart = Clock::now();

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Notes the first paint of the panel.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && millis < 0)
            millis = millisSince(processStart);
        return QObject::eventFilter(watched, event);
    }
    double millis = -1;
};

} // namespace

int main(int argc, char** argv)
{
    int searchSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    int longestGame = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 200000;
    // Each figure shows as soon as it is measured.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication application(argc, argv);
    std::string config = MORVAIN_SOURCE_DIR "/Morvain.config";
    std::string book = MORVAIN_SOURCE_DIR "/Morvain.book";
    bench::enterScratchDirectory("gui_bench");
    std::filesystem::copy_file(book, "Morvain.book");

    // Step 1. Start-up as the program does it: the game from the shipped
    // configuration, then the window, up to its first paint.
    ScriptedDialogs dialogs;
    Main::setErrorDialog([&dialogs](const std::string& text) { dialogs.error(text); });
    Game game { ConfigFile(config) };
    double gameBuilt = millisSince(processStart);
    GameUserInterface ui(game, nullptr, dialogs, AnimationClock::system());
    FirstPaint firstPaint;
    ui.window().getBoardPanel().installEventFilter(&firstPaint);
    ui.window().show();
    ui.start();
    if (!QTest::qWaitFor([&] { return firstPaint.millis >= 0; }, 10000))
        std::printf("the panel was never painted\n");
    std::printf("start to first paint: %.1f ms (game with %d workers built after %.1f ms)\n", firstPaint.millis,
        game.workerCount(), gameBuilt);

    // Step 2. One frame of the 612 x 666 panel, 3D medium pieces, bilinear filtering.
    ChessBoarPanel& panel = ui.window().getBoardPanel();
    panel.setPieceSet(PIECES_3D_MEDIUM);
    panel.setImageDetail(1);
    panel.setBilinearFiltering(true);
    panel.setAntialiasing(true);
    ui.window().resize(ui.window().sizeHint());
    QTest::qWait(100);
    QImage frame(panel.size(), QImage::Format_ARGB32_Premultiplied);
    const int frames = 200;
    std::vector<double> costs;
    for (int i = 0; i < frames; ++i) {
        Clock::time_point start = Clock::now();
        QPainter painter(&frame);
        panel.render(&painter);
        painter.end();
        costs.push_back(millisSince(start));
    }
    std::sort(costs.begin(), costs.end());
    std::printf("one frame of the %dx%d panel (3D medium, bilinear): median %.2f ms, slowest %.2f ms\n", panel.width(),
        panel.height(), costs[costs.size() / 2], costs.back());

    // Step 3. The computer moves at searchSeconds a move on every worker,
    // while a 10 ms timer ticks on the event thread, until it waits for the
    // human: from the start position it plays White's move and then, as it
    // plays Black, Black's.
    SearchEngine& engine = game.getEngine();
    engine.setUseOpeningBook(false);
    engine.setLevelMode(LevelMode::TIME);
    engine.setMoveTime(searchSeconds * 1000);
    engine.setThreadCount(game.workerCount());
    const size_t pliesBefore = ui.controller().historyCopy().size();
    ui.controller().startComputerMove();
    if (!QTest::qWaitFor([&] { return engine.isSearching(); }, 5000))
        std::printf("the engine did not start searching\n");
    Clock::time_point searchStart = Clock::now();
    QElapsedTimer sinceTick;
    sinceTick.start();
    std::vector<qint64> gaps;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { gaps.push_back(sinceTick.restart()); });
    ticker.start(10);
    if (!QTest::qWaitFor([&] { return ui.controller().isIdle(); }, (searchSeconds + 30) * 1000))
        std::printf("the engine did not move\n");
    ticker.stop();
    double searched = millisSince(searchStart) / 1000;
    const size_t computerMoves = ui.controller().historyCopy().size() - pliesBefore;
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty()) {
        std::printf("event loop while the computer makes %zu moves of up to %d s (%.1f s in all) on %d workers: %zu "
                    "ticks of 10 ms, median gap %lld ms, 99th percentile %lld ms, longest %lld ms\n",
            computerMoves, searchSeconds, searched, engine.threadCount(), gaps.size(),
            static_cast<long long>(gaps[gaps.size() / 2]), static_cast<long long>(gaps[gaps.size() * 99 / 100]),
            static_cast<long long>(gaps.back()));
    }

    // Step 4. Load Game and Watch Game of long games: the knights go out and
    // home again, plies the move count.
    for (int plies : { longestGame / 20, longestGame / 4, longestGame }) {
        std::string name = "long" + std::to_string(plies) + ".pgn";
        {
            std::ofstream out(name);
            out << "[]\n[]\n\n\n";
            static const char* const moves[4] = { "g1f3", "g8f6", "f3g1", "f6g8" };
            for (int i = 0; i < plies; i += 2)
                out << i / 2 + 1 << ". " << moves[i % 4] << " " << moves[(i + 1) % 4] << "\n";
        }
        for (FileMenuItem item : { FileMenuItem::LOAD_GAME, FileMenuItem::LOAD_REPLAY }) {
            dialogs.chooseFile(name);
            // The window paints meanwhile when a 10 ms timer keeps ticking.
            QElapsedTimer sinceLoadTick;
            sinceLoadTick.start();
            qint64 longestGap = 0;
            QTimer loadTicker;
            QObject::connect(
                &loadTicker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceLoadTick.restart()); });
            loadTicker.start(10);
            Clock::time_point start = Clock::now();
            ui.window().actionPerformed(ui.window().fileItem(item));
            double took = millisSince(start);
            loadTicker.stop();
            std::printf("%s of %d plies on %d workers: %.0f ms, longest gap between timer ticks %lld ms\n",
                item == FileMenuItem::LOAD_GAME ? "Load Game" : "Watch Game", plies, game.workerCount(), took,
                static_cast<long long>(longestGap));
            if (item == FileMenuItem::LOAD_REPLAY)
                ui.window().actionPerformed(ui.window().watchItem(WatchMenuItem::EXIT));
        }
    }
    ui.stop();
    return 0;
}
