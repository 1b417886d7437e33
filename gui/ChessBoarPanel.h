#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>

class AnimationThread;
class GameController;

enum class PanelMode { GAME = 0, EDIT_BOARD = 1, REPLAY = 2, ANALYSE = 3 };
enum BoardKind { BOARD_STONE = 0, BOARD_WOODEN1 = 1, BOARD_WOODEN2 = 2 };
enum PieceImage {
    WHITE_PAWN = 0,
    WHITE_ROOK,
    WHITE_KNIGHT,
    WHITE_BISHOP,
    WHITE_QUEN,
    WHITE_KING,
    BLACK_PAWN,
    BLACK_ROOK,
    BLACK_KNIGHT,
    BLACK_BISHOP,
    BLACK_QUEN,
    BLACK_KING,
    COUNT
};
enum PieceSet { PIECES_CLASSIC1 = 0, PIECES_CLASSIC2, PIECES_3D_SMALL, PIECES_3D_MEDIUM, PIECES_3D_BIG };

// The drawn board in the middle of the main window: board, coordinates, the
// two clocks, the last move, the slide of a move, the edit palette, the replay
// buttons and the promotion strip. It draws from the controller's copy of the
// game and takes every board action with the mouse. Event thread only.
class ChessBoarPanel : public QWidget {
    Q_OBJECT
public:
    explicit ChessBoarPanel(GameController& controller, QWidget* parent = nullptr);

    void setAnimationThread(AnimationThread* thread);
    AnimationThread* animationThread() const;
    QSize sizeHint() const override; // the preferred size
    QSize minimumSizeHint() const override;

    // Appearance; the caller repaints.
    bool isAntialiasing() const;
    void setAntialiasing(bool on);
    bool isBilinearFiltering() const;
    void setBilinearFiltering(bool on);
    int imageDetail() const;
    void setImageDetail(int detail);
    int boardKind() const;
    void setBoardKind(int kind);
    int pieceSet() const;
    void setPieceSet(int set);
    bool isReversed() const;
    void toggleReversed();
    // The orientation a loaded game asks for; repaints.
    void setReversed(bool on);

    PanelMode mode() const;
    void setMode(PanelMode mode);
    // The automatic replay of Watch and Analyse is on.
    bool isPlaying() const;
    void setPlaying(bool on);
    void cancelInput();

    static int pieceFromChar(char c);
    int pieceAtDisplay(int column, int row) const;

    // The slide of a move just played on the positions, before the
    // controller's board copy is refreshed (board coordinates).
    void startMoveAnimation(int fromFile, int fromRank, int toFile, int toRank);
    // One animation step of the animation thread's tick (on the event thread).
    // True when a slide has just ended while the automatic replay plays: the
    // animation thread then pauses and plays the next loaded move.
    bool animationTick(int elapsedMs);

    // Layout, for the window and tests.
    int squareSize() const;
    int marginSize() const;
    int boardLeft() const;
    int boardTop() const;
    int areaTop() const;
    int boardPixels() const;
    const QFont& coordinateFont() const;
    const QFont& infoFont() const;
    bool isDragging() const;
    bool isPromotionPending() const;
    bool isAnimating() const;
    int animRemaining() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
