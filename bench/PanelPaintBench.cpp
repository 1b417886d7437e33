// The time to paint one frame of the board panel with the program's images,
// at the preferred size, for the piece sets and both filterings; the
// animation thread repaints every 50 ms.
//
//   panel_paint_bench [--config FILE] [--frames N]

#include "BenchSupport.h"
#include "ChessBoarPanel.h"
#include "ConfigFile.h"
#include "Game.h"
#include "GameController.h"
#include "MoveGenerator.h"
#include "QtDialogs.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Both in milliseconds.
struct Timing {
    double fastest;
    double median;
};

// Times the render call alone; the target image is made once, outside the clock. frames must be at
// least 1, or there is no front element to return. With an even count the median is the upper of
// the two middle values: for 200 frames, index 100.
Timing timeFrames(ChessBoarPanel& panel, int frames)
{
    QImage target(panel.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        auto start = Clock::now();
        panel.render(&target);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return { ms.front(), ms[ms.size() / 2] };
}

} // namespace

int main(int argc, char** argv)
{
    std::string configFile = std::string(MORVAIN_SOURCE_DIR) + "/Morvain.config";
    int frames = 200;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option without a value after it falls through to the usage message. A frame count
        // that is not a number reads as 0 and is raised to 1.
        if (arg == "--config" && i + 1 < argc)
            configFile = argv[++i];
        else if (arg == "--frames" && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: panel_paint_bench [--config FILE] [--frames N]\n");
            return 2;
        }
    }
    // The final 0 keeps a platform already set in the environment. It must come before the
    // QApplication, which picks the platform when it is built.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication application(argc, argv);
    // Read before the working directory changes, so that a relative --config path still starts
    // from the caller's folder.
    ConfigFile config(configFile);
    bench::enterScratchDirectory("panel_paint_bench");

    Game game(config);
    QtDialogs dialogs;
    GameController controller(game, nullptr, dialogs);
    ChessBoarPanel panel(controller);
    // The panel needs the controller when it is built, so the link back can only be made
    // afterwards.
    controller.setBoardView(&panel);
    panel.resize(panel.sizeHint());
    panel.show();
    QCoreApplication::processEvents();
    // A middle-game position with a framed last move and a slide on.
    for (const char* text : { "e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6" }) {
        // Each text is looked up in the position left by the moves before it, so their order
        // matters; one that is not found is passed over.
        std::optional<Move> move = game.getMoveGenerator(0).findMove(text);
        if (move)
            controller.applyUserMove(*move);
    }

    std::printf("panel %d x %d, %d frames each, milliseconds per frame\n", panel.width(), panel.height(), frames);
    std::printf("%-10s %-10s %-9s %8s %8s\n", "board", "pieces", "filter", "fastest", "median");
    // Indexed by the board and piece constants, so the names must stay in the order of those
    // values. Names not timed below are needed to hold their places.
    const char* boards[3] = { "stone", "wooden1", "wooden2" };
    const char* sets[5] = { "classic1", "classic2", "3d-small", "3d-medium", "3d-big" };
    for (int kind : { BOARD_STONE, BOARD_WOODEN1 }) {
        for (int set : { PIECES_CLASSIC1, PIECES_3D_MEDIUM, PIECES_3D_BIG }) {
            for (bool bilinear : { true, false }) {
                panel.setBoardKind(kind);
                panel.setPieceSet(set);
                panel.setBilinearFiltering(bilinear);
                // Five frames whose times are thrown away, so that work done only on the first
                // paints after a change of settings stays out of the figures.
                timeFrames(panel, 5);
                Timing timing = timeFrames(panel, frames);
                std::printf("%-10s %-10s %-9s %8.2f %8.2f\n", boards[kind], sets[set],
                    bilinear ? "bilinear" : "nearest", timing.fastest, timing.median);
            }
        }
    }
    return 0;
}
