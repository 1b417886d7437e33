// The board panel's mouse input: moves by drag and drop, the promotion strip,
// the edit palette and the replay buttons.
#include "ChessBoarPanel.h"

#include "AnimationThread.h"
#include "ControllerMode.h"
#include "Dialogs.h"
#include "GameController.h"
#include "UserAction.h"

#include <QMouseEvent>

#include <cmath>

namespace {

// Squares smaller than this take no input: the hit cells would be empty.
constexpr int SMALLEST_INPUT_SQUARE = 2;

// The values are the k that press() computes from the pointer, and drawReplayButtons() uses the
// same order for its pictures and texts and takes 3 as Play.
enum ReplayButton { BEGIN = 0, PREVIOUS, STOP, PLAY, NEXT, END };

// Indexed by PieceImage, so both must keep one order: 8 is BLACK_KNIGHT and gives 'n'.
const char* const PIECE_LETTERS = "PRNBQKprnbqk";
// Indexed by strip cell; the order must match the choices array in paintEvent(), or a click would
// pick another piece than the one drawn.
const char PROMOTION_LETTERS[4] = { 'q', 'r', 'n', 'b' };

// Plain division rounds towards zero and would put a point just left of the board into column 0.
// With a = -5 and b = 60, q is 0 with a remainder and differing signs, so the result is -1, which
// is off the board.
int floorDiv(int a, int b)
{
    int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

QPoint pointOf(const QMouseEvent* event)
{
    QPointF position = event->position();
    return { static_cast<int>(std::floor(position.x())), static_cast<int>(std::floor(position.y())) };
}

} // namespace

// Rows count from the bottom, as ranks do: a point in the topmost cells has fromTop 0 and row 7.
// column and row are written even when the result is false, and squareSize must not be zero, which
// press() and release() check first.
bool ChessBoarPanel::displayCellAt(int x, int y, int& column, int& row) const
{
    column = floorDiv(x - metrics.boardLeft, metrics.squareSize);
    int fromTop = floorDiv(y - metrics.boardTop, metrics.squareSize);
    row = 7 - fromTop;
    return column >= 0 && column <= 7 && fromTop >= 0 && fromTop <= 7;
}

// The bounds are tested before the division. With a square size of 0 no x passes them, so a
// release on a squeezed panel cannot divide by zero here.
int ChessBoarPanel::promotionCellAt(int x, int y) const
{
    const int s = metrics.squareSize;
    if (x < metrics.promotionStripX || y < metrics.promotionStripY || x >= metrics.promotionStripX + 4 * s
        || y >= metrics.promotionStripY + s)
        return -1;
    return (x - metrics.promotionStripX) / s;
}

bool ChessBoarPanel::moveInputRefused() const
{
    if (controller.isThinking() || isPlaying())
        return true;
    // Whose turn it is matters in GAME mode alone; in the other modes a search or the automatic
    // replay is what refuses a move.
    return panelMode == PanelMode::GAME && !controller.twoHumans()
        && controller.guiSideToMove() == controller.computerSide();
}

// Each press, move and release is an action of its own: one that fails is
// reported and the panel takes the next.
void ChessBoarPanel::mousePressEvent(QMouseEvent* event)
{
    UserAction::run([this, event] { press(event); });
}

void ChessBoarPanel::mouseMoveEvent(QMouseEvent* event)
{
    UserAction::run([this, event] { moveDrag(event); });
}

void ChessBoarPanel::mouseReleaseEvent(QMouseEvent* event)
{
    UserAction::run([this, event] { release(event); });
}

void ChessBoarPanel::press(QMouseEvent* event)
{
    // At 2 pixels the divisors s / 2 and (2 * s) / 3 below are both 1; at 1 pixel they would be 0.
    if (metrics.squareSize < SMALLEST_INPUT_SQUARE || !metrics.done)
        return;
    const QPoint point = pointOf(event);
    const int x = point.x();
    const int y = point.y();
    const int s = metrics.squareSize;
    int column = 0;
    int row = 0;
    const bool onBoard = displayCellAt(x, y, column, row);

    if (event->button() == Qt::RightButton) {
        // Refused during a drag, whose from-square could otherwise be emptied before the drop.
        if (panelMode == PanelMode::EDIT_BOARD && onBoard && !promotionPending && !dragging) {
            controller.clearSquare(reversed ? 7 - column : column, reversed ? 7 - row : row);
            update();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (promotionPending) {
        // Pressed and released on one strip cell, it is a click.
        stripPressCell = promotionCellAt(x, y);
        return;
    }

    if (panelMode == PanelMode::EDIT_BOARD && y < metrics.boardTop) {
        // Hit cells are half a square wide, centred on the wider pictures of paintEvent(). With s
        // = 60, piece 1 takes 90 to 119 from the board's left edge and its picture spans 75 to
        // 134.
        int k = (x - metrics.boardLeft - s) / (s / 2);
        if (k >= 0 && k < COUNT) {
            dragPiece = k;
            // A negative dragFile marks a drag from the palette for releaseDrag(), and matches no
            // cell that paintEvent() would leave empty.
            dragFile = dragRank = -1;
            dragging = true;
            dragX = x - s / 2;
            dragY = y - s / 2;
            update();
        }
        return;
    }
    if ((panelMode == PanelMode::REPLAY || panelMode == PanelMode::ANALYSE) && y >= metrics.boardTop - (3 * s) / 4
        && y < metrics.boardTop - s / 4) {
        // Must agree with replayButtonPlace(). With s = 60, cell 0 covers 120 to 159 from the
        // board's left edge and button 0 is drawn at 130 to 159, so the gap left of a button
        // belongs to it.
        int k = (x - metrics.boardLeft - 2 * s) / ((2 * s) / 3);
        if (k >= 0 && k <= 5)
            pressReplayButton(k);
        return;
    }
    if (onBoard) {
        // A drag may start in any mode and on any square, even an empty one; whether the move is
        // allowed is decided at the drop. dragFile and dragRank stay display cells until then.
        dragging = true;
        dragFile = column;
        dragRank = row;
        dragPiece = pieceAtDisplay(column, row);
        dragX = x - s / 2;
        dragY = y - s / 2;
        update();
    }
}

void ChessBoarPanel::pressReplayButton(int button)
{
    // Handled ahead of acceptReplayButton(), so a refusal there cannot keep the user from
    // stopping.
    if (button == STOP) {
        // Ends the automatic replay and the computer's search after a move
        // made by hand; returns once their analysis and search have ended.
        controller.stopThinkingAndWait();
        if (ticker)
            ticker->setTickPeriod(200);
        update();
        return;
    }
    if (!controller.acceptReplayButton())
        return;
    // A slide lasts 250 ms: a 50 ms period gives it about five steps, 200 ms one or two. The
    // buttons that step or play set 50, the jumps to either end 200.
    switch (button) {
    case BEGIN:
        setPlaying(false);
        if (ticker)
            ticker->setTickPeriod(200);
        controller.replayToBegin();
        break;
    case PREVIOUS:
        setPlaying(false);
        if (ticker)
            ticker->setTickPeriod(50);
        controller.replayPrevious();
        break;
    case PLAY:
        if (ticker)
            ticker->setTickPeriod(50);
        // The analysis runs before the automatic replay is on, so that no
        // step of it can come in between.
        if (panelMode == PanelMode::ANALYSE)
            controller.analyseNextReplayMove();
        // Must be on before the move's slide ends: animationTick() asks for it then, and without
        // it the replay would stop after one move.
        setPlaying(true);
        update();
        controller.replayNext();
        break;
    case NEXT:
        setPlaying(false);
        if (ticker)
            ticker->setTickPeriod(50);
        controller.replayNext();
        break;
    case END:
        setPlaying(false);
        if (ticker)
            ticker->setTickPeriod(200);
        controller.replayToEnd();
        break;
    default:
        break;
    }
    update();
}

void ChessBoarPanel::moveDrag(QMouseEvent* event)
{
    if (!dragging || promotionPending)
        return;
    const QPoint point = pointOf(event);
    dragX = point.x() - metrics.squareSize / 2;
    dragY = point.y() - metrics.squareSize / 2;
    update();
}

void ChessBoarPanel::release(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = pointOf(event);
    const int x = point.x();
    const int y = point.y();
    // The drop that opens the strip sets promotionPending further down, in releaseDrag(), so that
    // same release is not taken as a choice.
    if (promotionPending) {
        releaseOnPromotionStrip(x, y);
        return;
    }
    if (!dragging)
        return;
    // A squeezed panel ends the drag without a drop.
    if (metrics.squareSize >= SMALLEST_INPUT_SQUARE)
        releaseDrag(x, y);
    dragging = false;
    update();
}

void ChessBoarPanel::releaseDrag(int x, int y)
{
    int column = 0;
    int row = 0;
    const bool onBoard = displayCellAt(x, y, column, row);
    const bool fromPalette = dragFile < 0;
    // For a palette drag these are off the board (-1, or 8 when reversed), and no branch below
    // uses them then. The same holds for toFile and toRank when onBoard is false.
    const int fromFile = reversed ? 7 - dragFile : dragFile;
    const int fromRank = reversed ? 7 - dragRank : dragRank;
    const int toFile = reversed ? 7 - column : column;
    const int toRank = reversed ? 7 - row : row;

    if (panelMode == PanelMode::EDIT_BOARD) {
        if (!onBoard) {
            if (!fromPalette)
                controller.clearSquare(fromFile, fromRank);
        } else if (fromPalette) {
            controller.putPiece(toFile, toRank, PIECE_LETTERS[dragPiece]);
        } else {
            controller.movePiece(fromFile, fromRank, toFile, toRank);
        }
        return;
    }

    // Refused and illegal drops leave the piece where it was.
    if (fromPalette || !onBoard || moveInputRefused())
        return;
    int result = controller.requestUserMove(fromFile, fromRank, toFile, toRank);
    // 0 means the move waits for a promotion choice, 1 that it was played; anything else leaves
    // the game as it is.
    if (result == 0) {
        promotionPending = true;
        stripPressCell = -1;
    } else if (result == 1) {
        if (controller.twoHumans())
            reversed = !reversed;
        else
            controller.startComputerMove();
    }
}

void ChessBoarPanel::releaseOnPromotionStrip(int x, int y)
{
    int cell = promotionCellAt(x, y);
    bool clicked = cell != -1 && cell == stripPressCell;
    stripPressCell = -1;
    // A click beside the strip leaves it waiting.
    if (!clicked)
        return;
    // Cleared before the choice is tried, so a refused or failed one closes the strip too. The
    // refusal is asked again because a search or the automatic replay may have begun since the
    // drop.
    promotionPending = false;
    if (!moveInputRefused() && controller.completePromotion(PROMOTION_LETTERS[cell])) {
        if (controller.twoHumans())
            reversed = !reversed;
        else
            controller.startComputerMove();
    }
    update();
}
