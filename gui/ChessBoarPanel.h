#pragma once

#include "BoardView.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>

class AnimationThread;
class GameController;
class QPainter;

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
class ChessBoarPanel : public QWidget, public BoardView {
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
    void setReversed(bool on) override;

    PanelMode mode() const;
    void setMode(PanelMode mode);
    // The automatic replay of Watch and Analyse is on.
    bool isPlaying() const override;
    void setPlaying(bool on) override;
    void cancelInput();

    static int pieceFromChar(char c);
    int pieceAtDisplay(int column, int row) const;

    // The slide of a move just played on the positions, before the
    // controller's board copy is refreshed (board coordinates).
    void startMoveAnimation(int fromFile, int fromRank, int toFile, int toRank) override;
    // Ends a slide at once: the board copy shows its move in place.
    void stopMoveAnimation() override;
    void repaintBoard() override { update(); }
    // One animation step of the animation thread's tick (on the event thread).
    // True when a slide has just ended while the automatic replay plays: the
    // animation thread then pauses and plays the next loaded move.
    bool animationTick(int elapsedMs);

    // What the layout computed from the panel's size, the fonts with it.
    struct Layout {
        QSize size;
        int areaTop = 0;
        int boardPixels = 0;
        int boardLeft = 0;
        int boardTop = 0;
        int squareSize = 0;
        int marginSize = 0;
        int promotionStripX = 0;
        int promotionStripY = 0;
        QFont coordinateFont;
        QFont infoFont;
        bool done = false;
    };
    // For the window and tests.
    const Layout& panelLayout() const { return metrics; }
    bool isDragging() const;
    bool isPromotionPending() const;
    bool isAnimating() const;
    int animRemaining() const;
    // The texture variant 0..3 of a display cell.
    int textureVariant(int column, int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void loadImages();
    void layoutPanel();
    void drawSquare(QPainter& painter, bool dark, int column, int row, int x, int y);
    void drawPiece(QPainter& painter, int pieceCode, int x, int y, int set);
    // Where replay button k (0 BEGIN .. 5 END) is drawn.
    QRect replayButtonPlace(int k) const;
    void drawReplayButtons(QPainter& painter);
    void drawCoordinates(QPainter& painter);
    void drawInfoLine(QPainter& painter);
    void press(QMouseEvent* event);
    void moveDrag(QMouseEvent* event);
    void release(QMouseEvent* event);
    void pressReplayButton(int button);
    void releaseDrag(int x, int y);
    void releaseOnPromotionStrip(int x, int y);
    // The promotion strip cell 0..3 under a point, or -1.
    int promotionCellAt(int x, int y) const;
    // The display cell under a point; false off the board.
    bool displayCellAt(int x, int y, int& column, int& row) const;
    // A drop or a promotion choice would change the game under a computer
    // that thinks, under the automatic replay or on the computer's turn.
    bool moveInputRefused() const;

    GameController& controller;
    AnimationThread* ticker = nullptr;
    PanelMode panelMode = PanelMode::GAME;

    Layout metrics;

    // Input.
    int dragFile = -1;
    int dragRank = -1;
    int dragPiece = -1;
    int dragX = 0;
    int dragY = 0;
    bool dragging = false;
    bool promotionPending = false;
    // The strip cell under the press that may become a click, -1 none.
    int stripPressCell = -1;

    // The slide of a move, in display cells.
    struct Slide {
        int fromFile = 0;
        int fromRank = 0;
        int toFile = 0;
        int toRank = 0;
        int remaining = 0;
        int piece = -1;
        int underlay = -1;
        bool running = false;
    };
    Slide slide;
    // Read by the animation thread between its ticks.
    std::atomic<bool> playing { false };
    bool reversed = false;

    // Appearance.
    struct Appearance {
        int pieceSet = PIECES_3D_MEDIUM;
        int boardKind = BOARD_STONE;
        int imageDetail = 1;
        bool bilinearFiltering = true;
        bool antialiasing = true;
    };
    Appearance look;
    QImage squareImages[9][2];
    QImage pieceImages[3][2][12];
    QImage replayImages[6];
    uint8_t textureVariants[8][8] = {};
};
