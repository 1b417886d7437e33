// Pictures of the window as a person sees it, for looking at: the program's
// own window with the real pictures, driven by the mouse and the menus, each
// state grabbed from the screen. Run it under Xvfb (scripts/screenshots.sh).
//
//   morvain_screenshots <folder>
#include "AnimationClock.h"
#include "ChessBoarPanel.h"
#include "ConfigFile.h"
#include "Game.h"
#include "GameController.h"
#include "GameUserInterface.h"
#include "Main.h"
#include "MainWindow.h"
#include "ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// Drives one window and photographs it. Callers change the state with drag or trigger, call
// waitForTheComputer where a reply is due, then call shoot, which lets the display settle before
// grabbing. The window is held by reference and must outlive this object.
class Shooter {
public:
    Shooter(GameUserInterface& window, QString folder)
        : ui(window)
        , dir(std::move(folder))
    {
    }

    void shoot(const QString& name)
    {
        // qWait keeps the event loop running, so timers and paint events are handled during the
        // pause; a plain sleep would hold them up.
        QTest::qWait(400); // the slide of a move and a repaint
        QRect frame = ui.window().frameGeometry();
        // Window 0 is the whole screen, so the rectangle is in screen coordinates. The frame is
        // included, and so is whatever lies on top of the window.
        QPixmap picture
            = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        QString path = dir + "/" + name + ".png";
        picture.save(path);
        std::printf("%s\n", path.toUtf8().constData());
    }

    // Plays a move as press, eight small moves and release, with files and ranks counted from 0.
    void drag(int fromFile, int fromRank, int toFile, int toRank)
    {
        ChessBoarPanel& panel = ui.window().getBoardPanel();
        QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, centre(fromFile, fromRank));
        for (int step = 1; step <= 8; ++step) {
            QPoint from = centre(fromFile, fromRank);
            QPoint to = centre(toFile, toRank);
            // Multiplying before dividing makes step 8 land exactly on the target: over 120
            // pixels, step 1 is 15 along and step 8 the full 120. Each move waits 15 ms first.
            QTest::mouseMove(&panel, from + (to - from) * step / 8, 15);
        }
        QTest::mouseRelease(&panel, Qt::LeftButton, Qt::NoModifier, centre(toFile, toRank));
    }

    void waitForTheComputer()
    {
        // Events are handled while waiting. After 60 seconds a message is printed and the run goes
        // on.
        if (!QTest::qWaitFor([this] { return ui.controller().isIdle(); }, 60000))
            std::fprintf(stderr, "the computer did not move within a minute\n");
    }

    // Hands the action straight to the window's handler, so no menu is opened on screen.
    void trigger(QAction* action) { ui.window().actionPerformed(action); }

private:
    // Gives the middle of a square in panel coordinates. With squares of 60 pixels, file 4 and
    // rank 1 fall in column 4, row 6, so 270 right and 390 down from the board's corner; on a
    // reversed board in column 3, row 1, so 210 and 90.
    QPoint centre(int file, int rank)
    {
        ChessBoarPanel& panel = ui.window().getBoardPanel();
        int s = panel.panelLayout().squareSize;
        int column = panel.isReversed() ? 7 - file : file;
        int row = panel.isReversed() ? rank : 7 - rank;
        return { panel.panelLayout().boardLeft + column * s + s / 2, panel.panelLayout().boardTop + row * s + s / 2 };
    }

    GameUserInterface& ui;
    QString dir;
};

} // namespace

// The steps share one window and build on each other: a board, piece set or level stays chosen
// until a later trigger changes it, so reordering them changes later pictures.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvain_screenshots <folder>\n");
        return 2;
    }
    // Set before the application object exists, so it starts with Fusion, which comes with Qt,
    // rather than the desktop's own style.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication application(argc, argv);
    QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    Main::setInterfaceMode(InterfaceMode::GRAPHIC);
    // Declared before the user interface because that and the error handler both refer to it;
    // locals are destroyed in reverse order, so it outlives the interface.
    ScriptedDialogs dialogs;
    Main::setErrorDialog([&dialogs](const std::string& text) { dialogs.error(text); });
    Game game(ConfigFile("Morvain.config"));
    GameUserInterface ui(game, nullptr, dialogs, AnimationClock::system());
    MainWindow& window = ui.window();
    window.setExitFunction([](int) {});
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not shown\n");
    ui.start();
    Shooter shooter(ui, folder);
    shooter.trigger(window.appearanceItem(AppearanceMenuItem::STONE_BOARD));
    shooter.shoot("01-start");

    // A few moves against the computer at "Experienced", then Black at the bottom.
    shooter.trigger(window.levelItem(LevelMenuItem::LEVEL_5));
    // Each row is from file, from rank, to file, to rank, counted from 0: e2-e4, g1-f3, f1-c4 and
    // d2-d3, all moves for White.
    const int moves[][4] = { { 4, 1, 4, 3 }, { 6, 0, 5, 2 }, { 5, 0, 2, 3 }, { 3, 1, 3, 2 } };
    for (const auto& move : moves) {
        shooter.drag(move[0], move[1], move[2], move[3]);
        shooter.waitForTheComputer();
    }
    shooter.trigger(window.playerItem(PlayersMenuItem::REVERSE_BOARD));
    shooter.shoot("02-reversed-after-moves");
    // The same item switches back, so the pictures that follow have White at the bottom again.
    shooter.trigger(window.playerItem(PlayersMenuItem::REVERSE_BOARD));

    // Every piece set on the stone board, and both wooden boards.
    struct Look {
        AppearanceMenuItem item;
        const char* name;
    };
    // The medium set comes last and no later step picks another, so it stays chosen for the
    // remaining pictures.
    for (const Look& look : { Look { AppearanceMenuItem::CLASSIC1_PIECES, "03-pieces-classic" },
             Look { AppearanceMenuItem::CLASSIC2_PIECES, "04-pieces-alpha" },
             Look { AppearanceMenuItem::SMALL_PIECES, "05-pieces-small" },
             Look { AppearanceMenuItem::BIG_PIECES, "06-pieces-big" },
             Look { AppearanceMenuItem::MEDIUM_PIECES, "07-pieces-medium" } }) {
        shooter.trigger(window.appearanceItem(look.item));
        shooter.shoot(look.name);
    }
    shooter.trigger(window.appearanceItem(AppearanceMenuItem::LOW_DETAIL_IMAGES));
    shooter.trigger(window.appearanceItem(AppearanceMenuItem::WOODEN_BOARD1));
    shooter.shoot("08-wooden1-8bit");
    shooter.trigger(window.appearanceItem(AppearanceMenuItem::HIGH_DETAIL_IMAGES));
    shooter.trigger(window.appearanceItem(AppearanceMenuItem::WOODEN_BOARD2));
    shooter.shoot("09-wooden2");

    // Watching the game just played, and the board editor.
    ui.controller().saveGame("screenshots.pgn", true, window.windowData());
    // The answer is set before the trigger because loading asks for the file while the trigger
    // runs. The path is absolute but names the same file in the current folder that was just
    // saved.
    dialogs.chooseFile(QDir::current().absoluteFilePath("screenshots.pgn").toStdString());
    shooter.trigger(window.fileItem(FileMenuItem::LOAD_REPLAY));
    shooter.trigger(window.watchItem(WatchMenuItem::EXIT));
    shooter.trigger(window.fileItem(FileMenuItem::LOAD_REPLAY)); // nothing chosen: stays
    // The first load used up the earlier choice, so the file has to be chosen again.
    dialogs.chooseFile(QDir::current().absoluteFilePath("screenshots.pgn").toStdString());
    shooter.trigger(window.fileItem(FileMenuItem::LOAD_REPLAY));
    shooter.shoot("10-watch");
    shooter.trigger(window.watchItem(WatchMenuItem::EXIT));
    // Also given ahead, so that a yes is ready when the editor is opened.
    dialogs.answer(Dialogs::Answer::YES);
    shooter.trigger(window.fileItem(FileMenuItem::EDIT_BOARD));
    shooter.shoot("11-edit");
    ui.stop();
    return 0;
}
