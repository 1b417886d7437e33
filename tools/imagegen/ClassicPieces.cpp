/*
 * Draws one chess piece as a vector picture and returns it as an image. Small path helpers supply
 * boxes, circles and turned bodies, and one function per piece and family assembles them into a
 * Figure in a 100 x 100 frame with y running downward. figureFor picks that function from the
 * style and kind, and drawClassicPiece scales the frame to the wanted size. It then paints a rim
 * for black pieces, the parts in list order, and last the lines and marks. The order of the
 * push_back calls therefore decides what hides what.
 */
#include "ClassicPieces.h"

#include "ImageCatalogue.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <vector>

namespace {

// A piece drawn in a 100 x 100 frame: parts are filled and outlined one after
// the other, so a later part covers the outline of an earlier one; lines and
// marks are the carved details inside the silhouette.
struct Figure {
    std::vector<QPainterPath> parts;
    std::vector<QPainterPath> lines;
    std::vector<QPainterPath> marks;
};

// Takes two opposite corners, not a corner and a size: roundedBox(23, 77, 77, 89, 3.5) is 54 wide
// and 12 high.
QPainterPath roundedBox(double x0, double y0, double x1, double y1, double r)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(x0, y0, x1 - x0, y1 - y0), r, r);
    return p;
}

QPainterPath circle(double cx, double cy, double r)
{
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

QPainterPath ellipse(double cx, double cy, double rx, double ry)
{
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), rx, ry);
    return p;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    bool first = true;
    for (QPointF q : points) {
        // The first point has to open the subpath; a lineTo on an empty path would draw an edge
        // from the origin.
        if (first)
            p.moveTo(q);
        else
            p.lineTo(q);
        first = false;
    }
    p.closeSubpath();
    return p;
}

// Leaves the path open, so it has no area to fill and shows only when stroked. That is why such
// paths go into a figure's lines and not its marks.
QPainterPath line(QPointF a, QPointF b)
{
    QPainterPath p;
    p.moveTo(a);
    p.lineTo(b);
    return p;
}

// A turned body between two heights: half widths at the top and the bottom,
// with the sides drawn in toward the centre by `waist`.
QPainterPath turnedBody(double yTop, double halfTop, double yBottom, double halfBottom, double waist)
{
    // Runs down the left side, across the bottom and up the right side, whose control points are
    // the left ones mirrored about x = 50 and taken in reverse order. For the diagram pawn (50,
    // 8.5, 79, 20, 4) the left side starts at x 41.5, is pulled toward 42.3 and 34, and ends at
    // 30; the right side has 70, 66, 57.7 and 58.5.
    QPainterPath p;
    double h = yBottom - yTop;
    p.moveTo(50 - halfTop, yTop);
    p.cubicTo(50 - halfTop + waist * 0.2, yTop + h * 0.45, 50 - halfBottom + waist, yTop + h * 0.75, 50 - halfBottom,
        yBottom);
    p.lineTo(50 + halfBottom, yBottom);
    p.cubicTo(
        50 + halfBottom - waist, yTop + h * 0.75, 50 + halfTop - waist * 0.2, yTop + h * 0.45, 50 + halfTop, yTop);
    p.closeSubpath();
    return p;
}

// ---- The first family: a printed-diagram set ----

Figure diagramPawn()
{
    Figure f;
    f.parts.push_back(turnedBody(50, 8.5, 79, 20, 4));
    f.parts.push_back(roundedBox(23, 77, 77, 89, 3.5));
    f.parts.push_back(circle(50, 33.5, 12));
    // The collar comes last because it hides the joint: the head reaches down to 45.5, the body
    // begins at 50, and the collar spans 45 to 51.5.
    f.parts.push_back(roundedBox(36.5, 45, 63.5, 51.5, 3.2));
    return f;
}

Figure diagramRook()
{
    Figure f;
    f.parts.push_back(polygon({ { 34, 73 }, { 36, 41 }, { 64, 41 }, { 66, 73 } }));
    f.parts.push_back(roundedBox(22, 79, 78, 89, 3.5));
    f.parts.push_back(roundedBox(27.5, 72, 72.5, 80, 2.5));
    f.parts.push_back(roundedBox(30, 35.5, 70, 42, 2));
    // Battlements: two notches cut from y 17 down to 24 leave three teeth 10.5, 11 and 10.5 wide.
    // The lower edge at 36 overlaps the ledge, which starts at 35.5, so no gap opens between them.
    f.parts.push_back(polygon({ { 28, 36 }, { 28, 17 }, { 38.5, 17 }, { 38.5, 24 }, { 44.5, 24 }, { 44.5, 17 },
        { 55.5, 17 }, { 55.5, 24 }, { 61.5, 24 }, { 61.5, 17 }, { 72, 17 }, { 72, 36 } }));
    f.lines.push_back(line({ 36, 62 }, { 64, 62 }));
    return f;
}

// The head faces left and is traced from the foot of the chest round to the back of the neck. The
// closing edge along y = 79 lies below the top of the base at 77, so the base has to be added
// after the head to cover it.
QPainterPath diagramKnightHead()
{
    QPainterPath p;
    p.moveTo(27, 79);
    // Chest up to the throat.
    p.cubicTo(23, 70, 26, 62.5, 36.5, 57);
    // Under the jaw to the chin.
    p.cubicTo(30.5, 59.5, 24.5, 61, 19.5, 61.5);
    // Lower lip, the corner of the mouth, the upper lip.
    p.cubicTo(15.5, 62, 12.5, 60.8, 12.5, 58.3);
    p.lineTo(17.5, 57.2);
    p.lineTo(11, 55.6);
    p.cubicTo(8.6, 54.8, 8.3, 51, 10.5, 48.8);
    // Up the nose, drawn in a little at the bridge, and over the brow.
    p.cubicTo(14.5, 44.5, 19.5, 40.5, 23.5, 35.5);
    p.cubicTo(26.5, 32, 28.5, 28.5, 30.5, 24.5);
    // The ear.
    p.cubicTo(32.5, 19.5, 35.5, 13.5, 40, 8);
    p.cubicTo(42.5, 10.5, 45, 14, 46.5, 17.5);
    // The crest of the mane and down the back of the neck.
    p.cubicTo(63, 18.5, 76.5, 31, 78.5, 49);
    p.cubicTo(80, 61, 77, 71, 74, 79);
    p.closeSubpath();
    return p;
}

Figure diagramKnight()
{
    Figure f;
    f.parts.push_back(diagramKnightHead());
    f.parts.push_back(roundedBox(22, 77, 78, 89, 3.5));
    QPainterPath mane;
    mane.moveTo(48, 21.5);
    mane.cubicTo(61, 23.5, 70.5, 35, 72, 50);
    mane.cubicTo(73, 60, 71, 68, 68.5, 74);
    f.lines.push_back(mane);
    QPainterPath cheek;
    // Starts at the throat point where the chest curve of the head ends, so the cheek line grows
    // out of the silhouette; move both together.
    cheek.moveTo(36.5, 57);
    cheek.cubicTo(41.5, 53.5, 43, 46.5, 38.5, 40.5);
    f.lines.push_back(cheek);
    QPainterPath eye;
    eye.addEllipse(QPointF(0, 0), 2.9, 2.1);
    // The ellipse is built round the origin because the transform turns it first and shifts it
    // afterwards. The turn thus happens in place, raising the right end of the eye along the slope
    // of the face.
    f.marks.push_back(QTransform().translate(29.5, 31.5).rotate(-35).map(eye));
    f.marks.push_back(ellipse(14, 50.5, 1.5, 1.9));
    return f;
}

Figure diagramBishop()
{
    Figure f;
    f.parts.push_back(turnedBody(57, 9.5, 80, 20.5, 5));
    f.parts.push_back(roundedBox(23, 78, 77, 89, 3.5));
    f.parts.push_back(roundedBox(38, 49, 62, 55, 2.5));
    f.parts.push_back(roundedBox(34, 53.5, 66, 59.5, 3));
    QPainterPath mitre;
    mitre.moveTo(50, 18);
    mitre.cubicTo(58, 24, 66.5, 32.5, 66, 41.5);
    mitre.cubicTo(65.5, 48.5, 59, 51.5, 50, 51.5);
    mitre.cubicTo(41, 51.5, 34.5, 48.5, 34, 41.5);
    mitre.cubicTo(33.5, 32.5, 42, 24, 50, 18);
    mitre.closeSubpath();
    // The slit is cut out of the shape, not drawn on it, so its edges get the normal outline and
    // the background shows through. The cutter reaches beyond the right edge of the mitre, which
    // leaves the slit open on that side.
    mitre = mitre.subtracted(polygon({ { 51.5, 42 }, { 48.5, 39 }, { 64.5, 24 }, { 68.5, 28 } }));
    // The ball goes in before the mitre, so the tip of the mitre at y 18 covers the bottom of the
    // ball, which reaches 19.1.
    f.parts.push_back(circle(50, 14.5, 4.6));
    f.parts.push_back(mitre);
    return f;
}

Figure diagramQueen()
{
    Figure f;
    f.parts.push_back(turnedBody(57, 15, 75, 21, 3.5));
    f.parts.push_back(roundedBox(22, 79, 78, 89, 3.5));
    f.parts.push_back(roundedBox(27, 73, 73, 80.5, 2.5));
    f.parts.push_back(polygon({ { 33, 55 }, { 20.5, 27 }, { 36, 42 }, { 35.5, 21.5 }, { 46, 40 }, { 50, 17 },
        { 54, 40 }, { 64.5, 21.5 }, { 64, 42 }, { 79.5, 27 }, { 67, 55 } }));
    // This band covers both the lower edge of the crown at y 55 and the top of the body at 57.
    f.parts.push_back(roundedBox(31.5, 52, 68.5, 58.5, 3));
    // The balls follow the crown so that they sit over its points. The test on y singles out the
    // middle one, at 16, for the larger radius; the others lie at 21 or lower in the picture.
    for (QPointF c :
        { QPointF(20.5, 26.5), QPointF(35.5, 21), QPointF(50, 16), QPointF(64.5, 21), QPointF(79.5, 26.5) })
        f.parts.push_back(circle(c.x(), c.y(), c.y() < 18 ? 4.4 : 3.9));
    return f;
}

Figure diagramKing()
{
    Figure f;
    f.parts.push_back(turnedBody(57, 14, 75, 21, 3.5));
    f.parts.push_back(roundedBox(22, 79, 78, 89, 3.5));
    f.parts.push_back(roundedBox(27, 73, 73, 80.5, 2.5));
    // The two bars are united into one part; as separate parts, the outline of one would run
    // across the other where they meet.
    f.parts.push_back(roundedBox(46.8, 6.5, 53.2, 33, 1.2).united(roundedBox(40.5, 12.5, 59.5, 18.9, 1.2)));
    QPainterPath crown;
    crown.moveTo(33, 55);
    crown.cubicTo(20, 47, 19.5, 32, 31.5, 29.5);
    crown.cubicTo(39, 28, 46, 31.5, 50, 37.5);
    crown.cubicTo(54, 31.5, 61, 28, 68.5, 29.5);
    crown.cubicTo(80.5, 32, 80, 47, 67, 55);
    crown.closeSubpath();
    f.parts.push_back(crown);
    f.parts.push_back(roundedBox(31.5, 52, 68.5, 58.5, 3));
    f.lines.push_back(line({ 50, 38 }, { 50, 52 }));
    QPainterPath arch;
    arch.moveTo(31, 47);
    arch.cubicTo(40, 42, 60, 42, 69, 47);
    f.lines.push_back(arch);
    return f;
}

// ---- The second family: bold, rounded forms ----

QPainterPath chunkyBase(double y0, double y1, double half)
{
    QPainterPath p;
    p.moveTo(50 - half + 3, y0);
    p.lineTo(50 + half - 3, y0);
    p.quadTo(50 + half, y0, 50 + half, y0 + 3);
    p.lineTo(50 + half + 1.5, y1 - 3);
    p.quadTo(50 + half + 1.5, y1, 50 + half - 1.5, y1);
    p.lineTo(50 - half + 1.5, y1);
    p.quadTo(50 - half - 1.5, y1, 50 - half - 1.5, y1 - 3);
    p.lineTo(50 - half, y0 + 3);
    p.quadTo(50 - half, y0, 50 - half + 3, y0);
    p.closeSubpath();
    return p;
}

Figure boldPawn()
{
    Figure f;
    QPainterPath body;
    body.moveTo(43, 50);
    body.cubicTo(43, 60, 35, 68, 31, 78);
    body.lineTo(69, 78);
    body.cubicTo(65, 68, 57, 60, 57, 50);
    body.closeSubpath();
    // Body and base become one part, so no outline separates them. The overlap from y 76 to 78
    // makes the union a single shape; the other bold pieces join their bases the same way.
    f.parts.push_back(body.united(chunkyBase(76, 88, 23)));
    f.parts.push_back(circle(50, 36, 14.5));
    return f;
}

Figure boldRook()
{
    Figure f;
    QPainterPath tower;
    tower.moveTo(31, 76);
    tower.lineTo(33.5, 44);
    tower.lineTo(66.5, 44);
    tower.lineTo(69, 76);
    tower.closeSubpath();
    f.parts.push_back(tower.united(chunkyBase(74, 88, 25)));
    QPainterPath top = roundedBox(26, 22, 74, 45, 2.5);
    // The cutters start at y 18, above the top edge at 22, so their upper corners fall outside and
    // just the rounded lower ones shape the notches. What stays standing is 12, 11 and 12 wide.
    top = top.subtracted(roundedBox(38, 18, 44.5, 31, 1.5)).subtracted(roundedBox(55.5, 18, 62, 31, 1.5));
    f.parts.push_back(top);
    f.lines.push_back(line({ 34.5, 57 }, { 65.5, 57 }));
    return f;
}

QPainterPath boldKnightHead()
{
    QPainterPath p;
    p.moveTo(31, 77);
    // Breast, then in under the jaw.
    p.cubicTo(29, 68, 33, 61, 42, 56);
    p.lineTo(25, 60.5);
    // Chin, the notch of the mouth, the blunt muzzle.
    p.lineTo(17, 62);
    p.quadTo(12.5, 62.5, 12.5, 59);
    p.lineTo(19, 56.5);
    p.lineTo(11, 55);
    p.quadTo(7.5, 53.5, 9, 49.5);
    // A long straight face to the brow.
    p.lineTo(26, 27.5);
    // Two ears.
    p.lineTo(30.5, 10);
    p.lineTo(38, 20);
    p.lineTo(42.5, 8.5);
    p.lineTo(48, 19);
    // The mane as a row of locks down the back of the neck.
    const QPointF locks[] = { { 58, 19 }, { 57.5, 22.5 }, { 66, 25 }, { 64, 28.5 }, { 72, 33.5 }, { 69, 37 },
        { 76.5, 44 }, { 72.5, 47 }, { 78.5, 56 }, { 74, 58.5 }, { 78.5, 68 }, { 73.5, 70 }, { 75, 77 } };
    for (QPointF q : locks)
        p.lineTo(q);
    p.closeSubpath();
    return p;
}

Figure boldKnight()
{
    Figure f;
    f.parts.push_back(boldKnightHead().united(chunkyBase(75, 88, 24)));
    f.marks.push_back(circle(29.5, 34, 3.0));
    f.marks.push_back(ellipse(13.5, 51, 1.8, 1.5));
    return f;
}

Figure boldBishop()
{
    Figure f;
    QPainterPath body;
    body.moveTo(43.5, 56);
    body.cubicTo(43.5, 64, 36, 70, 31, 77);
    body.lineTo(69, 77);
    body.cubicTo(64, 70, 56.5, 64, 56.5, 56);
    body.closeSubpath();
    f.parts.push_back(body.united(chunkyBase(75, 88, 23)));
    QPainterPath head;
    head.moveTo(50, 15);
    head.cubicTo(62, 24, 70, 35, 68, 45);
    head.cubicTo(66.5, 53, 59, 56, 50, 56);
    head.cubicTo(41, 56, 33.5, 53, 32, 45);
    head.cubicTo(30, 35, 38, 24, 50, 15);
    head.closeSubpath();
    head = head.united(circle(50, 12, 5.5));
    // A round cut through the mitre instead of a slit.
    head = head.subtracted(ellipse(50, 39, 4.0, 6.5));
    f.parts.push_back(head);
    f.parts.push_back(roundedBox(35, 54, 65, 61, 3.5));
    return f;
}

Figure boldQueen()
{
    Figure f;
    QPainterPath body;
    body.moveTo(36, 54);
    body.cubicTo(38, 64, 33, 70, 28, 77);
    body.lineTo(72, 77);
    body.cubicTo(67, 70, 62, 64, 64, 54);
    body.closeSubpath();
    f.parts.push_back(body.united(chunkyBase(75, 88, 25)));
    // A cup-shaped crown with a row of balls on its rim.
    QPainterPath cup;
    cup.moveTo(30, 30);
    cup.cubicTo(38, 38, 62, 38, 70, 30);
    cup.lineTo(65, 57);
    cup.lineTo(35, 57);
    cup.closeSubpath();
    for (QPointF c :
        { QPointF(27.5, 27.5), QPointF(38.5, 23.5), QPointF(50, 22), QPointF(61.5, 23.5), QPointF(72.5, 27.5) })
        cup = cup.united(circle(c.x(), c.y(), 4.5));
    cup = cup.united(circle(50, 12.5, 5));
    cup = cup.united(polygon({ { 47, 16 }, { 53, 16 }, { 55, 24 }, { 45, 24 } }));
    f.parts.push_back(cup);
    // Added last to hide the overlap of the cup, which ends at y 57, with the body, which starts
    // at 54.
    f.parts.push_back(roundedBox(32.5, 53, 67.5, 60, 3.5));
    return f;
}

Figure boldKing()
{
    Figure f;
    QPainterPath body;
    body.moveTo(37, 54);
    body.cubicTo(39, 64, 33, 70, 28, 77);
    body.lineTo(72, 77);
    body.cubicTo(67, 70, 61, 64, 63, 54);
    body.closeSubpath();
    f.parts.push_back(body.united(chunkyBase(75, 88, 25)));
    QPainterPath crown;
    crown.moveTo(35, 57);
    crown.lineTo(28, 33);
    crown.quadTo(50, 24, 72, 33);
    crown.lineTo(65, 57);
    crown.closeSubpath();
    // A cross with flared arms.
    QPainterPath cross = polygon({ { 46.5, 29 }, { 47.5, 17.5 }, { 40, 18.5 }, { 40, 11.5 }, { 47.5, 12.5 },
        { 46.5, 4.5 }, { 53.5, 4.5 }, { 52.5, 12.5 }, { 60, 11.5 }, { 60, 18.5 }, { 52.5, 17.5 }, { 53.5, 29 } });
    // The cross precedes the crown so that the crown hides its foot: the foot stands at y 29,
    // while the curved top of the crown rises to 28.5 in the middle.
    f.parts.push_back(cross);
    f.parts.push_back(crown);
    f.parts.push_back(roundedBox(32.5, 53, 67.5, 60, 3.5));
    // Ends just inside the crown, whose slanting sides are at about x 30.3 and 69.7 at this
    // height. A change to the crown's outline needs new ends here.
    f.lines.push_back(line({ 31, 41 }, { 69, 41 }));
    return f;
}

// A style other than CLASSIC2 yields the diagram set. The switch names the six kinds without a
// default; a value outside them falls through to an empty figure, which paints nothing.
Figure figureFor(PieceStyle style, PieceKind kind)
{
    bool bold = style == PieceStyle::CLASSIC2;
    switch (kind) {
    case PieceKind::PAWN:
        return bold ? boldPawn() : diagramPawn();
    case PieceKind::ROOK:
        return bold ? boldRook() : diagramRook();
    case PieceKind::KNIGHT:
        return bold ? boldKnight() : diagramKnight();
    case PieceKind::BISHOP:
        return bold ? boldBishop() : diagramBishop();
    case PieceKind::QUEEN:
        return bold ? boldQueen() : diagramQueen();
    case PieceKind::KING:
        return bold ? boldKing() : diagramKing();
    }
    return {};
}

}

QImage drawClassicPiece(const ImageSpec& spec)
{
    const bool bold = spec.style == PieceStyle::CLASSIC2;
    const Figure figure = figureFor(spec.style, spec.kind);

    QImage image(spec.width, spec.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Pen widths are in frame units too and grow with the picture: an outline of 2.3 becomes 4.6
    // pixels in an image 200 pixels wide.
    p.scale(spec.width / 100.0, spec.height / 100.0);

    const double outline = bold ? 3.2 : 2.3;
    const double detail = bold ? 2.4 : 1.9;
    const QColor ink = spec.black ? QColor(12, 12, 14) : QColor(24, 22, 20);
    // Dark details would vanish on the dark fill of a black piece, so those are drawn light.
    const QColor detailInk = spec.black ? QColor(214, 212, 204) : ink;

    QBrush fill;
    if (bold) {
        // Light from the left: the fill darkens across the piece.
        QLinearGradient g(22, 0, 78, 0);
        // The gradient is fixed to the frame and not to a part, so the parts share one continuous
        // shading. The middle stop of a white piece falls at 22 + 0.55 * 56 = 52.8.
        if (spec.black) {
            g.setColorAt(0, QColor(112, 108, 104));
            g.setColorAt(0.45, QColor(58, 56, 54));
            g.setColorAt(1, QColor(26, 25, 24));
        } else {
            g.setColorAt(0, QColor(255, 255, 253));
            g.setColorAt(0.55, QColor(246, 243, 235));
            g.setColorAt(1, QColor(212, 206, 194));
        }
        fill = QBrush(g);
    } else {
        fill = QBrush(spec.black ? QColor(44, 42, 40) : QColor(252, 250, 244));
    }

    // The union has no inner edges between overlapping parts, so the rim follows the contour of
    // the piece as a whole.
    QPainterPath silhouette;
    for (const QPainterPath& part : figure.parts)
        silhouette = silhouette.united(part);

    if (spec.black) {
        // A light rim round the whole piece keeps it visible on a dark square.
        QPen rim(QColor(226, 224, 216), outline + (bold ? 3.4 : 2.8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // Painted before the parts, which then cover its inner half. The stroke is centred on the
        // edge: for the thin set it is 5.1 wide, 2.55 of it outside, and the ink later takes 1.15
        // of that, leaving 1.4 visible.
        p.strokePath(silhouette, rim);
    }

    QPen pen(ink, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Fill and outline must alternate part by part; stroking after all the fills would bring back
    // the edges that later parts are meant to hide.
    for (const QPainterPath& part : figure.parts) {
        p.fillPath(part, fill);
        p.strokePath(part, pen);
    }
    QPen detailPen(detailInk, detail, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (const QPainterPath& l : figure.lines)
        p.strokePath(l, detailPen);
    for (const QPainterPath& m : figure.marks)
        p.fillPath(m, detailInk);
    // Painting has to be finished before the pixels are converted to straight, non-premultiplied
    // alpha for the caller.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}
