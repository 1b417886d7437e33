// The board panel's painting and the slide of a move.
#include "ChessBoarPanel.h"

#include "GameController.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

struct BoardColours {
    QColor background;
    QColor coordinates;
    QColor info;
};

// Indexed by BoardKind; a kind out of range takes the colours of the nearest valid one instead of
// reading past the array.
const BoardColours& coloursOf(int boardKind)
{
    static const BoardColours kinds[3] = {
        { QColor(64, 128, 255), QColor(0, 0, 0), QColor(192, 255, 128) },
        { QColor(16, 32, 0), QColor(255, 255, 255), QColor(255, 192, 128) },
        { QColor(32, 64, 0), QColor(255, 255, 255), QColor(255, 192, 128) },
    };
    return kinds[std::clamp(boardKind, 0, 2)];
}

const QColor LAST_MOVE_COLOUR(192, 128, 128);
const QColor PLAYING_COLOUR(255, 128, 64);
const QColor PROMOTION_STRIP_COLOUR(64, 128, 255);
// Squares whose picture could not be read.
const QColor PLAIN_LIGHT(238, 220, 184);
const QColor PLAIN_DARK(176, 132, 96);

// Drawn in place of replay button pictures that could not be read.
const char* const REPLAY_BUTTON_TEXTS[6] = { "|<", "<", "[]", ">", ">|", ">>|" };

} // namespace

// Paints back to front: squares with their pieces, the slide, the texts, the dragged piece and
// last the promotion strip, so each later layer covers the earlier ones. Until a first layout is
// done there is just the background.
void ChessBoarPanel::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    // The background covers the whole panel, whatever part is repainted.
    painter.fillRect(rect(), coloursOf(look.boardKind).background);
    if (size() != metrics.size && metrics.done)
        layoutPanel();
    if (!metrics.done)
        return;

    painter.setRenderHint(QPainter::SmoothPixmapTransform, look.bilinearFiltering);
    painter.setRenderHint(QPainter::Antialiasing, look.antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing, look.antialiasing);

    const int s = metrics.squareSize;

    // Edit palette: the twelve pieces half a square apart.
    if (panelMode == PanelMode::EDIT_BOARD) {
        // press() finds the palette piece with a formula of its own, so a change of this spacing
        // must be made there too.
        for (int k = 0; k < COUNT; ++k)
            drawPiece(painter, k, metrics.boardLeft + (s * (k + 2)) / 2 - s / 4, metrics.boardTop - s, PIECES_3D_SMALL);
    }
    if (panelMode == PanelMode::REPLAY || panelMode == PanelMode::ANALYSE)
        drawReplayButtons(painter);

    // The board, top row first.
    std::optional<Move> last = controller.lastMove();
    auto displayOf
        = [this](int file, int rank) { return reversed ? std::pair(7 - file, 7 - rank) : std::pair(file, rank); };
    // Display cell (-1, -1) equals no cell of the loop, so without a last move no square gets a
    // frame.
    std::pair<int, int> lastFrom { -1, -1 };
    std::pair<int, int> lastTo { -1, -1 };
    if (last) {
        lastFrom = displayOf(last->fromFile(), last->fromRank());
        lastTo = displayOf(last->toFile(), last->toRank());
    }
    // Medium and big pieces reach up into the row above their own. Going from the top down, that
    // row's squares are already painted and cannot cover them.
    for (int row = 7; row >= 0; --row) {
        for (int column = 0; column < 8; ++column) {
            int x = metrics.boardLeft + column * s;
            int y = metrics.boardTop + (7 - row) * s;
            // The display cell's parity serves both orientations: turning the board makes the sum
            // 14 - (row + column), which is even exactly when the old one was.
            drawSquare(painter, (row + column) % 2 == 0, column, row, x, y);
            std::pair cell { column, row };
            if (cell == lastFrom || cell == lastTo) {
                // An eighth and seven eighths of the square, rounded to the nearest pixel. With s
                // = 40 the bars are 5 thick and the far ones start at 35, ending at the cell's
                // edge.
                int t = (s + 4) / 8;
                int far = (7 * s + 4) / 8;
                painter.fillRect(x, y, s, t, LAST_MOVE_COLOUR);
                painter.fillRect(x, y + far, s, t, LAST_MOVE_COLOUR);
                painter.fillRect(x, y, t, s, LAST_MOVE_COLOUR);
                painter.fillRect(x + far, y, t, s, LAST_MOVE_COLOUR);
            }
            // The piece being dragged is drawn at the pointer later, so its own square is shown
            // empty.
            if (dragging && column == dragFile && row == dragRank)
                continue;
            // Once the board copy is refreshed it already has the mover on the target square.
            // Skipping the cell keeps it from showing twice; the slide below draws the taken piece
            // there instead.
            if (slide.remaining > 0 && column == slide.toFile && row == slide.toRank)
                continue;
            int piece = pieceAtDisplay(column, row);
            if (piece != -1)
                drawPiece(painter, piece, x, y, look.pieceSet);
        }
    }

    // The slide: from the from cell at 250 ms left to the to cell at 0.
    if (slide.remaining > 0) {
        int a = slide.remaining;
        int tx = metrics.boardLeft + slide.toFile * s;
        int ty = metrics.boardTop + (7 - slide.toRank) * s;
        if (slide.underlay != -1)
            drawPiece(painter, slide.underlay, tx, ty, look.pieceSet);
        if (slide.piece != -1) {
            // A weighted mean of both cells, with a / 250 the share of the from cell. For y with s
            // = 60 and the board's top at 0, from rank 1 (360) to rank 3 (240) with a = 100 gives
            // (100 * 360 + 150 * 240) / 250 = 288.
            int x = ((s * slide.fromFile + metrics.boardLeft) * a + tx * (250 - a)) / 250;
            int y = (a * ((7 - slide.fromRank) * s + metrics.boardTop) + (250 - a) * ty) / 250;
            drawPiece(painter, slide.piece, x, y, look.pieceSet);
        }
    }

    drawCoordinates(painter);
    // In edit mode the palette takes the info row; no clock runs there.
    if (panelMode != PanelMode::EDIT_BOARD)
        drawInfoLine(painter);

    if (dragging && !promotionPending && dragPiece != -1)
        drawPiece(painter, dragPiece, dragX, dragY, look.pieceSet);

    if (promotionPending) {
        painter.fillRect(metrics.promotionStripX, metrics.promotionStripY, 4 * s, s, PROMOTION_STRIP_COLOUR);
        int first = controller.guiSideToMove() == 1 ? BLACK_PAWN : WHITE_PAWN;
        // The white codes serve as offsets from the pawn of either side: BLACK_PAWN 6 + WHITE_QUEN
        // 4 is 10, BLACK_QUEN. The order must match PROMOTION_LETTERS in the mouse code.
        const int choices[4] = { WHITE_QUEN, WHITE_ROOK, WHITE_KNIGHT, WHITE_BISHOP };
        // Cell-sized pictures, so that the choices stay inside the strip at
        // the panel's top edge.
        int set = std::min(look.pieceSet, static_cast<int>(PIECES_3D_SMALL));
        for (int i = 0; i < 4; ++i)
            drawPiece(painter, first + choices[i], metrics.promotionStripX + i * s, metrics.promotionStripY, set);
    }
}

// Picture set 0 is stone, 1 to 4 the first wooden board and 5 to 8 the second, so variant 2 gives
// set 3 or 7. The variant belongs to the display cell, so the texture stays put when the board is
// turned.
void ChessBoarPanel::drawSquare(QPainter& painter, bool dark, int column, int row, int x, int y)
{
    int set = 0;
    if (look.boardKind == BOARD_WOODEN1)
        set = 1 + textureVariants[column][row];
    else if (look.boardKind == BOARD_WOODEN2)
        set = 5 + textureVariants[column][row];
    const QImage& image = squareImages[set][dark ? 1 : 0];
    QRect cell(x, y, metrics.squareSize, metrics.squareSize);
    if (image.isNull())
        painter.fillRect(cell, dark ? PLAIN_DARK : PLAIN_LIGHT);
    else
        painter.drawImage(cell, image);
}

void ChessBoarPanel::drawPiece(QPainter& painter, int pieceCode, int x, int y, int set)
{
    if (pieceCode < 0 || pieceCode >= COUNT)
        return;
    // The three 3D sizes share picture set 2; they differ just in the target rectangle computed
    // below.
    const QImage& image = pieceImages[std::min(set, 2)][look.imageDetail][pieceCode];
    if (image.isNull())
        return;
    const int s = metrics.squareSize;
    // Left, top, right and bottom edges of the picture.
    int edges[4] = { x, y, x + s, y + s };
    // The bottom edge stays on the square while the picture grows sideways and upwards. With s =
    // 64 a medium piece is 80 by 80 and a big one 96 by 96.
    if (set == PIECES_3D_MEDIUM) {
        edges[0] = x - s / 8;
        edges[1] = y - s / 4;
        edges[2] = x + s + s / 8;
    } else if (set == PIECES_3D_BIG) {
        edges[0] = x - s / 4;
        edges[1] = y - s / 2;
        edges[2] = x + s + s / 4;
    }
    QRect target(edges[0], edges[1], edges[2] - edges[0], edges[3] - edges[1]);
    painter.drawImage(target, image);
}

// Also bounds the clock texts in drawInfoLine(). press() repeats the spacing in its own formula,
// so the two must change together. With s = 60 the buttons start 130 pixels from the board's left
// edge and follow every 40.
QRect ChessBoarPanel::replayButtonPlace(int k) const
{
    const int s = metrics.squareSize;
    return { metrics.boardLeft + (2 * k * s) / 3 + s / 6 + 2 * s, metrics.boardTop - (3 * s) / 4, s / 2, s / 2 };
}

void ChessBoarPanel::drawReplayButtons(QPainter& painter)
{
    for (int k = 0; k < 6; ++k) {
        QRect place = replayButtonPlace(k);
        // The highlight goes under the picture; the fallback below leaves out its grey fill for a
        // playing button, which would paint over it.
        if (k == 3 && isPlaying())
            painter.fillRect(place, PLAYING_COLOUR);
        if (!replayImages[k].isNull()) {
            painter.drawImage(place, replayImages[k]);
            continue;
        }
        // Without its picture the button is still there to be pressed.
        if (k != 3 || !isPlaying())
            painter.fillRect(place, QColor(224, 224, 224));
        painter.setPen(Qt::black);
        painter.setFont(metrics.coordinateFont);
        painter.drawText(place, Qt::AlignCenter, QString::fromLatin1(REPLAY_BUTTON_TEXTS[k]));
    }
}

void ChessBoarPanel::drawCoordinates(QPainter& painter)
{
    const int s = metrics.squareSize;
    painter.setFont(metrics.coordinateFont);
    painter.setPen(coloursOf(look.boardKind).coordinates);
    QFontMetrics font = painter.fontMetrics();
    int ascent = font.ascent();
    for (int t = 0; t < 8; ++t) {
        // t counts rows from the top, so the first digit is 8, or 1 on a reversed board.
        QString digit(QChar('0' + (reversed ? t + 1 : 8 - t)));
        int w = font.horizontalAdvance(digit);
        // drawText() takes the baseline, hence half the ascent below the cell's middle: with s =
        // 60 and an ascent of 13 it lies at 37 and the digit spans 24 to 37.
        painter.drawText(metrics.boardLeft + (metrics.marginSize - w + 1) / 2 - metrics.marginSize,
            metrics.boardTop + t * s + (s + ascent + 1) / 2, digit);
    }
    for (int i = 0; i < 8; ++i) {
        QString letter(QChar('A' + (reversed ? 7 - i : i)));
        int w = font.horizontalAdvance(letter);
        painter.drawText(metrics.boardLeft + i * s + (s - w + 1) / 2,
            metrics.boardTop + metrics.boardPixels + (ascent + metrics.marginSize) / 2, letter);
    }
}

void ChessBoarPanel::drawInfoLine(QPainter& painter)
{
    painter.setFont(metrics.infoFont);
    painter.setPen(coloursOf(look.boardKind).info);
    QFontMetrics font = painter.fontMetrics();
    int baseline = metrics.areaTop + (font.ascent() + metrics.squareSize) / 2;
    QString left = QString::fromStdString(controller.clockText(0));
    QString right = QString::fromStdString(controller.clockText(1));
    const int boardRight = metrics.boardLeft + metrics.boardPixels;
    if (panelMode != PanelMode::REPLAY && panelMode != PanelMode::ANALYSE) {
        painter.drawText(metrics.boardLeft, baseline, left);
        painter.drawText(boardRight - font.horizontalAdvance(right), baseline, right);
        return;
    }
    // The replay buttons stand between the clocks. A clock too long for the
    // room beside them (the long form, under ten seconds or below zero) is
    // drawn smaller on the same baseline, so that it ends before them.
    const int gap = std::max(2, metrics.squareSize / 24);
    const int leftRoom = replayButtonPlace(0).left() - gap - metrics.boardLeft;
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the first one
    // after it.
    const int rightRoom = boardRight - (replayButtonPlace(5).right() + 1 + gap);
    // Leaves the painter set to the font it found and returns the text's width in it. Each call
    // must therefore come right before its text is drawn.
    auto fitted = [&painter, this](const QString& text, int room) {
        QFont smaller = metrics.infoFont;
        int width = QFontMetrics(smaller).horizontalAdvance(text);
        // QFontInfo gives the real pixel size even for a font set in points, where QFont itself
        // reports -1. Each pass takes off at least one pixel, so the loop ends even when there is
        // no room at all.
        for (int pixels = QFontInfo(smaller).pixelSize(); width > room && pixels > 1;) {
            // Close to the size that fits, then down a pixel at a time: widths do not scale exactly.
            pixels = std::min(pixels - 1, pixels * room / std::max(width, 1));
            // With 20 pixels, a width of 150 and room for 100, the next size tried is 13. A room
            // of zero or less would give no positive size, which setPixelSize() does not accept,
            // hence the floor of 1.
            smaller.setPixelSize(std::max(1, pixels));
            width = QFontMetrics(smaller).horizontalAdvance(text);
        }
        painter.setFont(smaller);
        return width;
    };
    fitted(left, leftRoom);
    painter.drawText(metrics.boardLeft, baseline, left);
    int rightWidth = fitted(right, rightRoom);
    painter.drawText(boardRight - rightWidth, baseline, right);
    painter.setFont(metrics.infoFont);
}

// Stores display cells, turned once here, so that paintEvent() can use them directly; the
// controller is still asked in board coordinates. A slide already running is replaced.
void ChessBoarPanel::startMoveAnimation(int fromFile, int fromRank, int toFile, int toRank)
{
    slide.running = true;
    slide.fromFile = reversed ? 7 - fromFile : fromFile;
    slide.fromRank = reversed ? 7 - fromRank : fromRank;
    slide.toFile = reversed ? 7 - toFile : toFile;
    slide.toRank = reversed ? 7 - toRank : toRank;
    // The board copy still shows the position before the move: the target
    // holds what the mover takes.
    slide.piece = pieceFromChar(controller.pieceAt(fromFile, fromRank));
    slide.underlay = pieceFromChar(controller.pieceAt(toFile, toRank));
    // Milliseconds left; paintEvent() divides by the same 250, so both must change together.
    slide.remaining = 250;
}

void ChessBoarPanel::stopMoveAnimation()
{
    slide.running = false;
    // Both fields are needed: paintEvent() goes by remaining, animationTick() by running.
    slide.remaining = 0;
    update();
}

bool ChessBoarPanel::animationTick(int elapsedMs)
{
    if (!slide.running)
        return false;
    slide.remaining -= elapsedMs;
    // At exactly 0 the slide counts as running for one more tick, though paintEvent() no longer
    // draws it. With 50 ms ticks the fifth reaches 0 and the sixth, at -50, ends it.
    if (slide.remaining >= 0)
        return false;
    if (!isPlaying()) {
        slide.remaining = 0;
        slide.running = false;
        return false;
    }
    // The slide of a replayed move has ended: the animation thread pauses and
    // plays the next one.
    update();
    // remaining is below zero here, which paintEvent() takes as no slide, so the move stands in
    // place during the pause.
    return true;
}
