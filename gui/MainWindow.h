#pragma once

#include <QMainWindow>

#include <array>
#include <functional>

class ChessBoarPanel;
class GameController;

// The program's one top-level window: the board panel as its only content and
// four menu bars, one installed at a time (playing, editing, watching,
// analysing). Event thread only.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(GameController& controller, QWidget* parent = nullptr);

    ChessBoarPanel& getBoardPanel();
    // Adopts the menu selections of a loaded game without firing any action.
    void restoreMenuSelections(const std::array<int, 4>& values);
    // Enables and shows the frame again and repaints the panel (the level window closing).
    void restoreFrame();
    // Clock 1 becomes a stopwatch from zero and "Stoper" is selected.
    void resetHumanClockToStopwatch();
    const std::array<int, 4>& windowData() const;
};
