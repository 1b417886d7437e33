#pragma once

// What the game controller asks of the board view: the slide of a move just
// played, the automatic replay's state, the board's orientation and a
// repaint. The board panel implements it and the window's start-up hands it
// to the controller, which knows no widget. Event thread only.
class BoardView {
public:
    virtual ~BoardView() = default;

    // Board coordinates, called before the controller's board copy is
    // refreshed: the copy still shows the moving piece on its from-square.
    virtual void startMoveAnimation(int fromFile, int fromRank, int toFile, int toRank) = 0;
    // Ends a slide at once.
    virtual void stopMoveAnimation() = 0;
    // The automatic replay of Watch and Analyse.
    virtual bool isPlaying() const = 0;
    virtual void setPlaying(bool on) = 0;
    // Black at the bottom.
    virtual void setReversed(bool on) = 0;
    virtual void repaintBoard() = 0;
};
