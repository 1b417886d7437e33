// The panel painted with the flat image set, where every picture is one
// colour: a pixel tells which picture was drawn there.
#include "PanelFixture.h"

#include "FlatImageColours.h"

#include <QPainter>

#include <set>
#include <string>
#include <string_view>

namespace {

// The pictures' names as the image table gives them, built here and not read
// from the panel's own tables. A piece: its letter and its colour's, then the
// family's ending ("c", "a", and for the 3D family "l" at 8 bits, none at 32).
std::string pieceName(int piece, int set, int detail)
{
    // A piece code runs from 0 to 11: the remainder by 6 picks the letter and codes below 6 are
    // white, so 10 gives 10 % 6 = 4, a black 'q', and the name starts "/qb".
    static const char letters[] = "prnbqk"; // in piece code order
    std::string name = "/";
    name += letters[piece % 6];
    name += piece < 6 ? 'w' : 'b';
    // Sets from 2 upwards share one family of pictures and differ only in drawn size. The detail
    // matters for that family alone: a white rook is "/rwc.png" in set 0 at either detail, but
    // "/rwl.png" or "/rw.png" in set 3.
    int family = std::min(set, 2);
    name += family == 0 ? "c" : family == 1 ? "a" : detail == 0 ? "l" : "";
    return name + ".png";
}

// A square: the stone board's pair, or variant 1..4 of a wooden board's.
std::string squareName(int set, bool dark)
{
    std::string shade = dark ? "bl" : "wl";
    if (set == 0)
        return "/f" + shade + ".png";
    // Sets 1 to 4 are the first wooden board and 5 to 8 the second, each with its variants counted
    // from 1. Set 6, dark, gives board 3 and variant 2: "/f3bl2.png".
    int board = set <= 4 ? 2 : 3;
    int variant = set <= 4 ? set : set - 4;
    return "/f" + std::to_string(board) + shade + std::to_string(variant) + ".png";
}

// The replay buttons BEGIN .. END.
std::string replayName(int button)
{
    // Buttons count from 0 but the pictures from 1, so button 3 is "/r4.png".
    return "/r" + std::to_string(button + 1) + ".png";
}

// Works out the expected colour of a point from the names above and compares it with the painted
// panel. The helpers read the panel's present size, orientation, board kind and detail, so a test
// must change those settings before it asks for a point or a colour.
class PanelPaintTest : public PanelFixture {
protected:
    // Starts every test on the stone board, whose squares have one picture per shade. The piece
    // set is left alone: tests that name no set expect the medium 3D one.
    void SetUp() override
    {
        panel->setBoardKind(BOARD_STONE);
        showPanel();
    }

    // Each call renders the widget anew, so a picture taken before a change of settings does not
    // show that change.
    QImage picture() const { return panel->grab().toImage(); }

    static QColor flat(const std::string& resource)
    {
        // A negative value means that no colour is known for the name. The check is EXPECT and not
        // ASSERT because a function that returns a value cannot use ASSERT; the test fails but
        // runs on with a meaningless colour.
        int64_t rgb = flatImageColour(resource.c_str());
        EXPECT_GE(rgb, 0) << resource;
        return QColor::fromRgb(static_cast<QRgb>(rgb));
    }
    QColor pieceColour(int piece, int set) const { return flat(pieceName(piece, set, panel->imageDetail())); }
    // Takes a display cell, not a file and rank. Turning the board maps (f, r) to (7 - f, 7 - r),
    // whose sum 14 - (f + r) has the same parity, so one dark rule serves both orientations. The
    // variant of a wooden square comes from the panel itself; what is tested is that the matching
    // picture is drawn there.
    QColor squareColour(int column, int row) const
    {
        int set = 0;
        if (panel->boardKind() == BOARD_WOODEN1)
            set = 1 + panel->textureVariant(column, row);
        else if (panel->boardKind() == BOARD_WOODEN2)
            set = 5 + panel->textureVariant(column, row);
        return flat(squareName(set, (column + row) % 2 == 0));
    }
    // The top-left corner of a display cell.
    QPoint cellCorner(int column, int row) const
    {
        // Row 0 is at the bottom of the display while y grows downwards, hence 7 - row.
        int s = panel->panelLayout().squareSize;
        return { panel->panelLayout().boardLeft + column * s, panel->panelLayout().boardTop + (7 - row) * s };
    }
    QPoint cellCentre(int column, int row) const
    {
        int s = panel->panelLayout().squareSize;
        return cellCorner(column, row) + QPoint(s / 2, s / 2);
    }
    QPoint displayCellOf(int file, int rank) const
    {
        // The mapping is its own inverse. On a turned board g1, which is (6, 0), is shown in cell
        // (1, 7).
        return panel->isReversed() ? QPoint(7 - file, 7 - rank) : QPoint(file, rank);
    }
    // Expects a lower-case square name such as "g1". The result holds only until the board is
    // turned or resized.
    QPoint centreOf(const char* square) const
    {
        QPoint cell = displayCellOf(square[0] - 'a', square[1] - '1');
        return cellCentre(cell.x(), cell.y());
    }
    QColor background() const
    {
        // Indexed by board kind, so the order must follow the BOARD_ constants: stone, first
        // wooden, second wooden.
        const QColor colours[3] = { { 64, 128, 255 }, { 16, 32, 0 }, { 32, 64, 0 } };
        return colours[panel->boardKind()];
    }
};

const QColor FRAME(192, 128, 128);

TEST_F(PanelPaintTest, SquaresShowTheirTexturesWithA1AndH8Dark)
{
    // Without pieces every point of a cell must show the square's own picture.
    controller->clearBoard();
    for (int kind : { BOARD_STONE, BOARD_WOODEN1, BOARD_WOODEN2 }) {
        for (bool reversedBoard : { false, true }) {
            SCOPED_TRACE("board kind " + std::to_string(kind) + (reversedBoard ? ", reversed" : ""));
            panel->setBoardKind(kind);
            panel->setReversed(reversedBoard);
            QImage image = picture();
            for (int column = 0; column < 8; ++column) {
                for (int row = 0; row < 8; ++row) {
                    QPoint corner = cellCorner(column, row);
                    int s = panel->panelLayout().squareSize;
                    // The first and last pixel of the cell show that the picture fills it without
                    // a gap or an overlap into its neighbour; s - 1 is the last pixel inside.
                    for (QPoint inside : { corner, corner + QPoint(s - 1, s - 1), corner + QPoint(s / 2, s / 3) })
                        ASSERT_EQ(image.pixelColor(inside), squareColour(column, row)) << column << ", " << row;
                }
            }
            // a1 and h8, wherever they are shown, use the dark picture.
            for (const char* square : { "a1", "h8" }) {
                QColor dark = flat(squareName(0, true));
                // Only the stone board has a single dark picture. On the wooden ones the variant
                // depends on the cell, and the loop above has already compared it.
                if (kind == BOARD_STONE) {
                    EXPECT_EQ(image.pixelColor(centreOf(square)), dark) << square;
                }
                QPoint cell = displayCellOf(square[0] - 'a', square[1] - '1');
                EXPECT_EQ((cell.x() + cell.y()) % 2, 0);
            }
            // Just right of the last column, where neither a square nor a coordinate is drawn.
            EXPECT_EQ(image.pixelColor(panel->panelLayout().boardLeft + panel->panelLayout().boardPixels + 2,
                          panel->panelLayout().boardTop + 2),
                background());
        }
    }
}

TEST_F(PanelPaintTest, EveryPieceStandsOnItsSquareInEverySet)
{
    // The advanced pawn makes the position differ when turned, and leaves both empty and occupied
    // squares to check. Being set up and not played, it brings no move to frame.
    setPosition("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    for (int set = PIECES_CLASSIC1; set <= PIECES_3D_BIG; ++set) {
        for (int detail : { 0, 1 }) {
            for (bool reversedBoard : { false, true }) {
                SCOPED_TRACE("set " + std::to_string(set) + ", detail " + std::to_string(detail)
                    + (reversedBoard ? ", reversed" : ""));
                panel->setPieceSet(set);
                panel->setImageDetail(detail);
                panel->setReversed(reversedBoard);
                QImage image = picture();
                for (int file = 0; file < 8; ++file) {
                    for (int rank = 0; rank < 8; ++rank) {
                        // An empty square gives -1, and the square's picture is then expected.
                        // Sampling the centre also shows that a big piece on the cell below does
                        // not reach that far up.
                        int piece = ChessBoarPanel::pieceFromChar(controller->pieceAt(file, rank));
                        QPoint cell = displayCellOf(file, rank);
                        QColor expected = piece == -1 ? squareColour(cell.x(), cell.y()) : pieceColour(piece, set);
                        ASSERT_EQ(image.pixelColor(cellCentre(cell.x(), cell.y())), expected) << file << ", " << rank;
                    }
                }
            }
        }
    }
    // Classic pictures are the same for both details; the 3D ones differ.
    EXPECT_NE(flat(pieceName(WHITE_KING, PIECES_3D_MEDIUM, 0)), flat(pieceName(WHITE_KING, PIECES_3D_MEDIUM, 1)));
}

TEST_F(PanelPaintTest, BigPiecesReachIntoTheInfoRow)
{
    const int s = panel->panelLayout().squareSize;
    // An eighth of a square above the board's top edge, over the rook of the starting position:
    // outside the board, yet within reach of a picture taller than its cell.
    QPoint aboveA8(centreOf("a8").x(), panel->panelLayout().boardTop - s / 8);
    panel->setPieceSet(PIECES_3D_BIG);
    EXPECT_EQ(picture().pixelColor(aboveA8), pieceColour(BLACK_ROOK, PIECES_3D_BIG));
    panel->setPieceSet(PIECES_3D_MEDIUM);
    EXPECT_EQ(picture().pixelColor(aboveA8), background());
}

TEST_F(PanelPaintTest, LastMoveIsFramedOnBothSquares)
{
    ASSERT_EQ(controller->requestUserMove(6, 0, 5, 2), 1); // g1f3
    const int s = panel->panelLayout().squareSize;
    // The frame's thickness is an eighth of the square rounded to the nearest pixel: for s = 68,
    // 72 / 8 = 9.
    const int t = (s + 4) / 8;
    for (bool reversedBoard : { false, true }) {
        SCOPED_TRACE(reversedBoard ? "reversed" : "white below");
        panel->setReversed(reversedBoard);
        QImage image = picture();
        for (const char* square : { "g1", "f3" }) {
            QPoint cell = displayCellOf(square[0] - 'a', square[1] - '1');
            QPoint corner = cellCorner(cell.x(), cell.y());
            // The middle of each of the four bars, then the innermost framed pixels at two
            // corners. With t = 9 the frame covers offsets 0 to 8, so (8, 8) is framed, and on the
            // far side it begins at s - t.
            for (QPoint bar : { QPoint(s / 2, 0), QPoint(s / 2, s - 1), QPoint(0, s / 2), QPoint(s - 1, s / 2),
                     QPoint(t - 1, t - 1), QPoint(s - t, s - t) })
                EXPECT_EQ(image.pixelColor(corner + bar), FRAME) << square << " " << bar.x() << ", " << bar.y();
            // One pixel further in, the square shows again, so the frame is no thicker than t.
            EXPECT_EQ(image.pixelColor(corner + QPoint(t, t)), squareColour(cell.x(), cell.y())) << square;
        }
        // Other squares have no frame.
        QPoint e1 = cellCorner(displayCellOf(4, 0).x(), displayCellOf(4, 0).y());
        // The middle of the left edge, which the frame would cover if e1 had one.
        EXPECT_NE(image.pixelColor(e1 + QPoint(0, s / 2)), FRAME);
    }
}

TEST_F(PanelPaintTest, CaptureSlidesHalfWayOverTheCapturedPiece)
{
    for (bool reversedBoard : { false, true }) {
        SCOPED_TRACE(reversedBoard ? "reversed" : "white below");
        setPosition("k7/8/8/n7/8/8/8/R6K w - - 0 1");
        panel->setReversed(reversedBoard);
        // As the game loop does: the move is on the positions, the board copy
        // is refreshed after the slide has started.
        gametest::play(*game, { "a1a5" });
        // File and rank of the start, then of the target: a1 to a5. Starting the slide before the
        // board copy is refreshed matters, since the captured knight is gone from the refreshed
        // copy and must still be drawn.
        panel->startMoveAnimation(0, 0, 0, 4);
        controller->refreshBoardCopy();
        // The slide lasts 250, so one tick of 125 leaves it exactly half way.
        EXPECT_FALSE(panel->animationTick(125));
        EXPECT_EQ(panel->animRemaining(), 125);

        QImage image = picture();
        QColor rook = pieceColour(WHITE_ROOK, PIECES_3D_MEDIUM);
        QPoint from = centreOf("a1");
        QPoint to = centreOf("a5");
        // Half way between a1 and a5 is the centre of a3, whichever way the board is turned.
        EXPECT_EQ(image.pixelColor((from + to) / 2), rook);
        // The knight stays visible under the approaching rook, and a1 is already empty: the rook
        // appears only on its way.
        EXPECT_EQ(image.pixelColor(to), pieceColour(BLACK_KNIGHT, PIECES_3D_MEDIUM));
        QPoint fromCell = displayCellOf(0, 0);
        EXPECT_EQ(image.pixelColor(from), squareColour(fromCell.x(), fromCell.y()));

        // At the end of the slide the rook stands on a5; the next tick ends it.
        EXPECT_FALSE(panel->animationTick(125));
        EXPECT_EQ(picture().pixelColor(to), rook);
        EXPECT_TRUE(panel->isAnimating());
        // Reaching zero does not end the slide; the tick after it does. This leaves one painted
        // picture with the piece on its target. A further tick with no slide running returns false
        // and changes nothing.
        EXPECT_FALSE(panel->animationTick(50));
        EXPECT_FALSE(panel->isAnimating());
        EXPECT_EQ(panel->animRemaining(), 0);
        EXPECT_FALSE(panel->animationTick(50));
        game->newGame();
    }
}

TEST_F(PanelPaintTest, FinishedSlideDuringAutoPlayAsksForTheNextMove)
{
    panel->startMoveAnimation(4, 1, 4, 3);
    panel->setPlaying(true);
    // 200 of 250 leaves 50, so nothing is asked for yet. The next tick of 100 overshoots the end,
    // and true tells the caller to play the next move. The slide still counts as running at that
    // point.
    EXPECT_FALSE(panel->animationTick(200));
    EXPECT_TRUE(panel->animationTick(100));
    EXPECT_TRUE(panel->isAnimating());
    // Auto-play switched off meanwhile: the next tick ends the slide.
    panel->setPlaying(false);
    EXPECT_FALSE(panel->animationTick(50));
    EXPECT_FALSE(panel->isAnimating());
}

TEST_F(PanelPaintTest, PromotionStripShowsThePiecesOfTheSideToMove)
{
    const int s = panel->panelLayout().squareSize;
    const QColor strip(64, 128, 255);
    // The stone board's background has the strip's own colour, so the strip could not be told from
    // it there.
    panel->setBoardKind(BOARD_WOODEN1);
    for (int side : { 0, 1 }) {
        SCOPED_TRACE(side == 0 ? "White" : "Black");
        controller->setTwoHumans(true);
        panel->setReversed(side == 1);
        // Whatever the set, the choices are drawn one cell each inside the strip.
        panel->setPieceSet(side == 0 ? PIECES_3D_MEDIUM : PIECES_3D_BIG);
        setPosition(side == 0 ? "k7/4P3/8/8/8/8/8/7K w - - 0 1" : "k7/8/8/8/8/8/3p4/7K b - - 0 1");
        drag(side == 0 ? "e7" : "d2", side == 0 ? "e8" : "d1");
        ASSERT_TRUE(panel->isPromotionPending());
        QImage image = picture();
        const QPoint corner(panel->panelLayout().promotionStripX, panel->panelLayout().promotionStripY);
        EXPECT_EQ(image.pixelColor(corner + QPoint(1, 1)), strip);
        // The strip is four squares wide and one high; this is its last pixel.
        EXPECT_EQ(image.pixelColor(corner + QPoint(4 * s - 1, s - 1)), strip);
        // White's codes in strip order. Adding BLACK_PAWN, the first black code, turns each into
        // its black counterpart.
        const int order[4] = { WHITE_QUEN, WHITE_ROOK, WHITE_KNIGHT, WHITE_BISHOP };
        for (int i = 0; i < 4; ++i) {
            QPoint cell = corner + QPoint(i * s, 0);
            EXPECT_EQ(image.pixelColor(cell + QPoint(s / 2, s / 2)),
                pieceColour(order[i] + (side == 1 ? BLACK_PAWN : 0), PIECES_3D_SMALL))
                << i;
            // A point left of the picture but inside the cell. The colour is the same for every 3D
            // size, so this is what shows that the choices are drawn small, even with the big set
            // selected.
            EXPECT_EQ(image.pixelColor(cell + QPoint(s / 4 - 2, s / 2)), strip) << i;
        }
        panel->cancelInput();
        EXPECT_EQ(picture().pixelColor(corner + QPoint(1, 1)), background());
    }
}

TEST_F(PanelPaintTest, DraggedPieceFollowsTheMouse)
{
    QTest::mousePress(panel.get(), Qt::LeftButton, {}, centreOf("g1"));
    // Slightly off the centre of e4, so that the mouse is not where a piece at rest would be
    // centred.
    QPoint to = centreOf("e4") + QPoint(7, -5);
    QTest::mouseMove(panel.get(), to);
    ASSERT_TRUE(panel->isDragging());
    QImage image = picture();
    EXPECT_EQ(image.pixelColor(to), pieceColour(WHITE_KNIGHT, PIECES_3D_MEDIUM));
    // While it is dragged the knight is not drawn at home as well.
    EXPECT_EQ(image.pixelColor(centreOf("g1")), squareColour(6, 0));
    QTest::mouseRelease(panel.get(), Qt::LeftButton, {}, to);
    // Not a legal square: the knight is drawn at home again.
    image = picture();
    EXPECT_EQ(image.pixelColor(centreOf("g1")), pieceColour(WHITE_KNIGHT, PIECES_3D_MEDIUM));
    EXPECT_EQ(image.pixelColor(to), squareColour(4, 3));
}

TEST_F(PanelPaintTest, EditPaletteShowsTheTwelve3DPieces)
{
    const int s = panel->panelLayout().squareSize;
    // A classic set on the board shows that the palette uses the 3D pictures whatever set is
    // chosen.
    panel->setPieceSet(PIECES_CLASSIC1);
    panel->setMode(PanelMode::EDIT_BOARD);
    for (int detail : { 0, 1 }) {
        panel->setImageDetail(detail);
        QImage image = picture();
        for (int k = 0; k < COUNT; ++k) {
            // Palette cells are half a square wide and begin one square in from the board's left
            // edge. For s = 64 and k = 3 the centre lies 64 + 96 + 16 = 176 to the right of it.
            QPoint centre(
                panel->panelLayout().boardLeft + s + k * (s / 2) + s / 4, panel->panelLayout().boardTop - s / 2);
            EXPECT_EQ(image.pixelColor(centre), pieceColour(k, PIECES_3D_SMALL)) << k;
        }
    }
    // The palette takes the info row: no clock texts under it.
    panel->setAntialiasing(false);
    QImage image = picture();
    QColor info(192, 255, 128);
    for (int y = panel->panelLayout().areaTop; y < panel->panelLayout().boardTop; ++y) {
        for (int x = 0; x < panel->width(); ++x)
            ASSERT_NE(image.pixelColor(x, y), info) << x << ", " << y;
    }
    panel->setMode(PanelMode::GAME);
    EXPECT_EQ(picture().pixelColor(panel->panelLayout().boardLeft + s + s / 4, panel->panelLayout().boardTop - s / 2),
        background());
}

TEST_F(PanelPaintTest, ReplayButtonsAndThePlayHighlight)
{
    const int s = panel->panelLayout().squareSize;
    // The top-left corner of button k. Multiplying before dividing by 3 keeps the rounding from
    // adding up: for s = 60 and k = 3 the offset is 120 + 10 + 120 = 250.
    auto corner = [&](int k) {
        return QPoint(panel->panelLayout().boardLeft + (2 * k * s) / 3 + s / 6 + 2 * s,
            panel->panelLayout().boardTop - (3 * s) / 4);
    };
    panel->setMode(PanelMode::REPLAY);
    // Entering replay mode switches automatic play on by itself.
    ASSERT_TRUE(panel->isPlaying());
    QImage image = picture();
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(image.pixelColor(corner(k) + QPoint(s / 4, s / 4)), flat(replayName(k))) << k;
    // The button's picture leaves its corner pixel free, so the highlight behind the running PLAY
    // button shows there, and the plain background behind the others.
    EXPECT_EQ(image.pixelColor(corner(3) + QPoint(1, 1)), QColor(255, 128, 64));
    EXPECT_EQ(image.pixelColor(corner(4) + QPoint(1, 1)), background());
    panel->setPlaying(false);
    EXPECT_EQ(picture().pixelColor(corner(3) + QPoint(1, 1)), background());
    panel->setMode(PanelMode::GAME);
    EXPECT_EQ(picture().pixelColor(corner(0) + QPoint(s / 4, s / 4)), background());
}

// The colours found in a rectangle of the picture.
std::set<QRgb> coloursIn(const QImage& image, const QRect& area)
{
    // The bounds are inclusive, as QRect's right() and bottom() name the last pixel inside.
    // Callers convert to RGB32 first so that the raw values compare equal to qRgb().
    std::set<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            colours.insert(image.pixel(x, y));
    }
    return colours;
}

TEST_F(PanelPaintTest, CoordinatesAndClocksInTheirColoursAndAntialiasing)
{
    const int s = panel->panelLayout().squareSize;
    const int m = panel->panelLayout().marginSize;
    const QRect leftMargin(
        panel->panelLayout().boardLeft - m, panel->panelLayout().boardTop, m, panel->panelLayout().boardPixels);
    const QRect bottomMargin(panel->panelLayout().boardLeft,
        panel->panelLayout().boardTop + panel->panelLayout().boardPixels, panel->panelLayout().boardPixels, m);
    const QRect infoRow(
        panel->panelLayout().boardLeft, panel->panelLayout().areaTop, panel->panelLayout().boardPixels, s);
    for (int kind : { BOARD_STONE, BOARD_WOODEN2 }) {
        panel->setBoardKind(kind);
        const QRgb coordinate = kind == BOARD_STONE ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        const QRgb info = kind == BOARD_STONE ? qRgb(192, 255, 128) : qRgb(255, 192, 128);
        const QRgb back = background().rgb();

        // Without smoothing, text adds exactly one colour. Comparing whole sets thus shows both
        // that the text is there and that nothing else is drawn in the area.
        panel->setAntialiasing(false);
        QImage image = picture().convertToFormat(QImage::Format_RGB32);
        for (const QRect& margin : { leftMargin, bottomMargin })
            EXPECT_EQ(coloursIn(image, margin), (std::set<QRgb> { back, coordinate })) << kind;
        EXPECT_EQ(coloursIn(image, infoRow), (std::set<QRgb> { back, info })) << kind;

        panel->setAntialiasing(true);
        image = picture().convertToFormat(QImage::Format_RGB32);
        // Smoothed edges add blends of text and background, hence more than two colours.
        EXPECT_GT(coloursIn(image, leftMargin).size(), 2u) << kind;
        EXPECT_GT(coloursIn(image, infoRow).size(), 2u) << kind;
    }
    // The clock on the right ends at the board's right edge.
    panel->setAntialiasing(false);
    QImage image = picture().convertToFormat(QImage::Format_RGB32);
    // Columns are scanned from left to right, so the last assignment is the rightmost drawn one.
    // If nothing is drawn it stays at -1 and the check fails.
    int rightmost = -1;
    for (int x = infoRow.left(); x <= infoRow.right(); ++x) {
        for (int y = infoRow.top(); y <= infoRow.bottom(); ++y) {
            if (image.pixel(x, y) != background().rgb())
                rightmost = x;
        }
    }
    // The board's right edge is the first pixel past it, so the text must reach into the last four
    // columns.
    EXPECT_GE(rightmost, panel->panelLayout().boardLeft + panel->panelLayout().boardPixels - 4);
}

// In Watch and Analyse a clock in its long form (under ten seconds, below
// zero) ends before the replay buttons at every board size, and is drawn.
TEST_F(PanelPaintTest, TheClocksEndBeforeTheReplayButtonsAtEverySize)
{
    const QRgb info = qRgb(192, 255, 128);
    controller->setTwoHumans(true);
    panel->setAntialiasing(false);
    panel->setMode(PanelMode::REPLAY);
    // White's and Black's times. The long form appears on each side in turn, then on both with
    // large values.
    const std::pair<int, int> clocks[] = { { 1000, -5805 }, { -5805, 1000 }, { -6000000, -59999 } };
    for (QSize size : { QSize(200, 218), QSize(306, 333), QSize(450, 490), QSize(612, 666), QSize(1000, 1088) }) {
        showPanel(size.width(), size.height());
        // Read again after each resize, as all the rectangles below depend on it.
        const ChessBoarPanel::Layout& layout = panel->panelLayout();
        const int s = layout.squareSize;
        auto button = [&](int k) {
            // Half a square wide and as high as the info row, so text above or below the picture
            // counts as well.
            return QRect(layout.boardLeft + (2 * k * s) / 3 + s / 6 + 2 * s, layout.areaTop, s / 2, s);
        };
        const QRect leftClock(layout.boardLeft, layout.areaTop, button(0).left() - layout.boardLeft, s);
        // right() is the button's last pixel, hence the + 1 and - 1. With s = 48 and a board of
        // 384 the last button ends at offset 287, leaving 96 pixels for this clock; the left one
        // has 104.
        const QRect rightClock(
            button(5).right() + 1, layout.areaTop, layout.boardLeft + layout.boardPixels - button(5).right() - 1, s);
        for (auto [white, black] : clocks) {
            controller->setClock(0, white, -1);
            controller->setClock(1, black, -1);
            SCOPED_TRACE(
                std::to_string(size.width()) + " " + controller->clockText(0) + " " + controller->clockText(1));
            QImage image = picture().convertToFormat(QImage::Format_RGB32);
            // The outer buttons are enough: a clock text growing inwards from either side meets
            // one of them first.
            for (int k : { 0, 5 })
                EXPECT_EQ(coloursIn(image, button(k)).count(info), 0u) << k;
            // A set holds a colour at most once, so 1 means that some text was drawn here.
            EXPECT_EQ(coloursIn(image, leftClock).count(info), 1u);
            EXPECT_EQ(coloursIn(image, rightClock).count(info), 1u);
        }
    }
}

TEST_F(PanelPaintTest, TurnedBoardRunsItsDigitsDownAndItsLettersBack)
{
    const int s = panel->panelLayout().squareSize;
    const int m = panel->panelLayout().marginSize;
    // Counted from the top, so cell 0 holds the digit 8 with White below and the digit 1 when
    // turned.
    auto digitCell = [&](int fromTop) {
        return QRect(panel->panelLayout().boardLeft - m, panel->panelLayout().boardTop + fromTop * s, m, s);
    };
    auto letterCell = [&](int fromLeft) {
        return QRect(panel->panelLayout().boardLeft + fromLeft * s,
            panel->panelLayout().boardTop + panel->panelLayout().boardPixels, s, m);
    };
    QImage normal = picture();
    panel->setReversed(true);
    QImage turned = picture();
    for (int i = 0; i < 8; ++i) {
        // Cell i must reappear, pixel for pixel, as cell 7 - i: the 8 moves from the top to the
        // bottom.
        EXPECT_EQ(normal.copy(digitCell(i)), turned.copy(digitCell(7 - i))) << "digit " << 8 - i;
        EXPECT_EQ(normal.copy(letterCell(i)), turned.copy(letterCell(7 - i))) << "letter " << char('A' + i);
    }
    // Guards the comparisons above, which would also pass if all the cells were blank or alike.
    EXPECT_NE(normal.copy(digitCell(0)), normal.copy(digitCell(1)));
}

} // namespace
