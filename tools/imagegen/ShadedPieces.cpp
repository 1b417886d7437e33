/*
 * Renders chess pieces as small ray-marched solids and composes each into a 144 x 144 picture with
 * an outline and an optional shadow. A side outline, drawn with y upwards, becomes a Field2
 * distance grid; PieceModel spins it about the y axis and adds or cuts the parts that are not
 * round. render sends parallel rays through the model and uses the same distance function for
 * hits, normals, shadows and occlusion. It shades both colours at once, and layersFor keeps the
 * result per kind, so drawShadedPiece only has to layer stored pixels for a given colour and
 * detail.
 */
#include "ShadedPieces.h"

#include "ImageCatalogue.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct V3 {
    double x, y, z;
};

V3 operator+(V3 a, V3 b)
{
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
V3 operator-(V3 a, V3 b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
V3 operator*(V3 a, double s)
{
    return { a.x * s, a.y * s, a.z * s };
}
double dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(V3 a)
{
    return std::sqrt(dot(a, a));
}
V3 normalised(V3 a)
{
    return a * (1.0 / length(a));
}

double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

// e0 and e1 must differ but may come in either order: with e0 above e1 the curve falls, so
// smoothstep(62, 32, 47) has t = -15 / -30 = 0.5 and returns 0.5.
double smoothstep(double e0, double e1, double x)
{
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Union that rounds the seam between two shapes with a fillet of size k.
double smoothUnion(double a, double b, double k)
{
    // Once the distances differ by k or more, h is 0 or 1 and the plain minimum comes out. Where
    // both are 0 and k is 3, h is 0.5 and the result is -0.75, so the seam is filled.
    double h = clamp01(0.5 + 0.5 * (b - a) / k);
    return b + (a - b) * h - k * h * (1 - h);
}

double roundedBox(V3 p, V3 centre, V3 half, double radius)
{
    V3 q { std::fabs(p.x - centre.x) - half.x + radius, std::fabs(p.y - centre.y) - half.y + radius,
        std::fabs(p.z - centre.z) - half.z + radius };
    V3 outside { std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0) };
    return length(outside) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0) - radius;
}

// Signed distance to a plane region (negative inside), sampled on a grid
// over the region's bounds plus a margin and read back bilinearly.
class Field2 {
public:
    // minX cuts the grid off on the left. Profiles are read with a radius, which is never
    // negative, so -1 saves nearly half the samples; the knight's head is not symmetric and passes
    // -1e9 to keep its full width.
    Field2(const QPainterPath& region, double minX, double cellSize)
        : cell(cellSize)
    {
        // Flatten the curves finely: the shading shows every facet.
        const double fine = 16;
        QList<QPolygonF> rings = region.simplified().toSubpathPolygons(QTransform::fromScale(fine, fine));
        for (const QPolygonF& ring : rings)
            for (int i = 0; i + 1 < ring.size(); ++i)
                segments.push_back({ ring[i] / fine, ring[i + 1] / fine });
        QRectF box = region.boundingRect().adjusted(-margin, -margin, margin, margin);
        x0 = std::max(box.left(), minX);
        y0 = box.top();
        nx = static_cast<int>(std::ceil((box.right() - x0) / cell)) + 1;
        ny = static_cast<int>(std::ceil(box.height() / cell)) + 1;
        values.resize(static_cast<size_t>(nx) * ny);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                values[static_cast<size_t>(j) * nx + i] = static_cast<float>(exact(x0 + i * cell, y0 + j * cell));
    }

    double at(double x, double y) const
    {
        double gx = (x - x0) / cell, gy = (y - y0) / cell;
        // Stopping 1.001 short keeps i at nx - 2 or less, so that row[1] and row[nx] exist; with
        // nx = 41 the largest i is 39.
        double cx = std::clamp(gx, 0.0, nx - 1.001), cy = std::clamp(gy, 0.0, ny - 1.001);
        int i = static_cast<int>(cx), j = static_cast<int>(cy);
        double fx = cx - i, fy = cy - j;
        const float* row = &values[static_cast<size_t>(j) * nx + i];
        double a = row[0] + (row[1] - row[0]) * fx;
        double b = row[nx] + (row[nx + 1] - row[nx]) * fx;
        double inside = a + (b - a) * fy;
        // A distance changes by no more than the way travelled, so inside - away is also a lower
        // bound, and the larger of the two bounds lets a ray take longer steps.
        double away = std::hypot((gx - cx) * cell, (gy - cy) * cell);
        // Off the grid the region is at least as far as the grid's edge.
        return away > 0 ? std::max(away, inside - away) : inside;
    }

private:
    static constexpr double margin = 8;

    // Takes the nearest point over all segments for the size and counts the edges to the right of
    // the point for the sign: an odd count means inside. This is slow, so it runs once per grid
    // node and at() interpolates afterwards.
    double exact(double x, double y) const
    {
        double best = 1e9;
        bool inside = false;
        for (const auto& [a, b] : segments) {
            double ex = b.x() - a.x(), ey = b.y() - a.y();
            double t = std::clamp(((x - a.x()) * ex + (y - a.y()) * ey) / (ex * ex + ey * ey + 1e-12), 0.0, 1.0);
            double dx = x - (a.x() + t * ex), dy = y - (a.y() + t * ey);
            best = std::min(best, dx * dx + dy * dy);
            // The one-sided comparison lets a corner where the outline crosses this height count
            // once, and it skips level edges, so ey is not 0 in the division.
            if ((a.y() > y) != (b.y() > y) && x < a.x() + (y - a.y()) * ex / ey)
                inside = !inside;
        }
        return inside ? -std::sqrt(best) : std::sqrt(best);
    }

    std::vector<std::pair<QPointF, QPointF>> segments;
    std::vector<float> values;
    double x0 = 0, y0 = 0, cell;
    int nx = 0, ny = 0;
};

// ---- Piece outlines, in pixels of the 144-pixel picture, y upwards ----

QPainterPath box2(double x0, double y0, double x1, double y1, double r)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(x0, y0, x1 - x0, y1 - y0), r, r);
    return p;
}

QPainterPath disc(double r, double y0, double y1, double round)
{
    return box2(-r, y0, r, y1, round);
}

QPainterPath ball(double y, double r)
{
    QPainterPath p;
    p.addEllipse(QPointF(0, y), r, r);
    return p;
}

// A body of revolution's side between two heights, drawn in toward the axis
// by `waist` (a concave flare); symmetric about x = 0.
QPainterPath flare(double y0, double r0, double y1, double r1, double waist)
{
    QPainterPath p;
    double h = y1 - y0;
    p.moveTo(-r0, y0);
    p.cubicTo(-r0 + waist, y0 + h * 0.3, -r1 - waist * 0.15, y0 + h * 0.65, -r1, y1);
    p.lineTo(r1, y1);
    p.cubicTo(r1 + waist * 0.15, y0 + h * 0.65, r0 - waist, y0 + h * 0.3, r0, y0);
    p.closeSubpath();
    return p;
}

// The foot every piece stands on: a rounded disc and a bead above it.
QPainterPath foot(double r)
{
    return disc(r, 0, 9, 3.2).united(disc(r - 4, 8, 14, 2.8)).united(flare(13, r - 7, 18, r - 9.5, 0.8));
}

QPainterPath pawnOutline()
{
    return foot(27)
        .united(flare(16, 18, 41, 7.5, 7))
        .united(disc(14.5, 39, 45, 3))
        .united(disc(8.5, 44, 49, 1.5))
        .united(ball(58, 13));
}

QPainterPath rookOutline()
{
    return foot(30)
        .united(flare(16, 22, 62, 18.5, 2.5))
        .united(disc(22.5, 59, 65.5, 2.5))
        .united(disc(25.5, 64, 84, 2.2));
}

QPainterPath bishopOutline()
{
    QPainterPath mitre;
    mitre.moveTo(0, 99);
    mitre.cubicTo(6, 95, 15.5, 86, 15.5, 77);
    mitre.cubicTo(15.5, 69, 10, 64.5, 0, 64);
    mitre.cubicTo(-10, 64.5, -15.5, 69, -15.5, 77);
    mitre.cubicTo(-15.5, 86, -6, 95, 0, 99);
    mitre.closeSubpath();
    return foot(29)
        .united(flare(16, 20.5, 58, 8.5, 8))
        .united(disc(15.5, 55.5, 61.5, 3))
        .united(disc(12, 60.5, 65.5, 2))
        .united(mitre)
        .united(ball(102.5, 4.6))
        .united(disc(2.5, 97, 100, 0.5));
}

QPainterPath queenOutline()
{
    QPainterPath cup;
    cup.moveTo(-11, 85);
    cup.cubicTo(-13, 92, -17, 99, -19, 105.5);
    cup.lineTo(19, 105.5);
    cup.cubicTo(17, 99, 13, 92, 11, 85);
    cup.closeSubpath();
    QPainterPath dome;
    dome.moveTo(-14.5, 104);
    dome.cubicTo(-13, 110, -6, 112.5, 0, 112.5);
    dome.cubicTo(6, 112.5, 13, 110, 14.5, 104);
    dome.closeSubpath();
    return foot(31)
        .united(flare(16, 22, 79, 9.5, 9))
        .united(disc(16.5, 76, 82, 3))
        .united(disc(13, 81, 86, 2))
        .united(cup)
        .united(dome)
        .united(disc(3, 111, 115, 0.5))
        .united(ball(117, 4.4));
}

QPainterPath kingOutline()
{
    QPainterPath cup;
    cup.moveTo(-12, 90);
    cup.cubicTo(-13.5, 96, -16, 101, -17, 106);
    cup.lineTo(17, 106);
    cup.cubicTo(16, 101, 13.5, 96, 12, 90);
    cup.closeSubpath();
    QPainterPath dome;
    dome.moveTo(-16, 106);
    dome.cubicTo(-15, 112, -7, 114.5, 0, 114.5);
    dome.cubicTo(7, 114.5, 15, 112, 16, 106);
    dome.closeSubpath();
    return foot(32)
        .united(flare(16, 23, 84, 10, 9.5))
        .united(disc(17, 81.5, 87.5, 3))
        .united(disc(13.5, 86.5, 91, 2))
        .united(cup)
        .united(disc(18.5, 104, 109, 2.2))
        .united(dome)
        .united(disc(4.5, 113, 117, 1));
}

// The knight's head in profile facing left, drawn in a 100-unit frame with y
// downwards (ear tip at the top, chest and back of the neck standing on the
// collar at y = 80) and mapped into the picture.
QTransform knightFrame()
{
    // Maps x to 0.9 x - 45 and y to 105.6 - 1.12 y: the collar at y = 80 lands on 16, inside the
    // foot, and the ear tip (41, 8) on (-8.1, 96.64).
    return QTransform(0.9, 0, 0, -1.12, -45.0, 16 + 80 * 1.12);
}

QPainterPath knightHeadOutline()
{
    QPainterPath p;
    p.moveTo(28, 80);
    p.cubicTo(24, 71, 27.5, 62, 39, 56.5);
    p.cubicTo(33.5, 58.5, 27, 61.5, 20.5, 62.5);
    p.cubicTo(14, 63.5, 9, 60, 9.5, 54.5);
    p.cubicTo(10, 50.5, 12.5, 47.5, 15.5, 44.5);
    p.cubicTo(20.5, 39.5, 26, 31.5, 30, 24.5);
    p.cubicTo(32.5, 19.5, 36, 12.5, 41, 8);
    p.cubicTo(43.5, 10.5, 46, 14, 47.5, 17);
    p.cubicTo(64, 18.5, 77, 32, 79, 50);
    p.cubicTo(80.5, 62, 78, 72, 75, 80);
    p.closeSubpath();
    return knightFrame().map(p);
}

// Carved lines of the knight: the mane's edge, the jaw, the mouth, the nostril.
QPainterPath knightMarks()
{
    QPainterPath lines;
    lines.moveTo(48.5, 22);
    lines.cubicTo(61, 24, 71, 35.5, 72.5, 50.5);
    lines.cubicTo(73.5, 60, 71.5, 68, 69, 75);
    lines.moveTo(39, 56.5);
    lines.cubicTo(43, 51.5, 44, 45.5, 41.5, 39.5);
    lines.moveTo(10, 57);
    lines.lineTo(19, 58.2);
    QPainterPathStroker stroker;
    stroker.setWidth(1.6);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath marks = stroker.createStroke(lines);
    marks.addEllipse(QPointF(16, 50), 1.5, 1.9);
    return knightFrame().map(marks);
}

// Repeats the numbers of knightFrame by hand for the point (30.5, 30.5), giving (-17.55, 71.44); a
// change to the frame has to be made here too. z is set per side in distance().
const V3 knightEye { -45.0 + 0.9 * 30.5, 16 + (80 - 30.5) * 1.12, 0 };

// The knight's carved lines as a mask over its head.
class MarkMask {
public:
    MarkMask()
    {
        QPainterPath m = knightMarks();
        QRectF b = m.boundingRect().adjusted(-2, -2, 2, 2);
        x0 = b.left();
        y0 = b.top();
        image = QImage(static_cast<int>(b.width() * scale) + 1, static_cast<int>(b.height() * scale) + 1,
            QImage::Format_Grayscale8);
        image.fill(0);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-x0, -y0);
        p.fillPath(m, Qt::white);
    }
    double at(double x, double y) const
    {
        int i = static_cast<int>((x - x0) * scale), j = static_cast<int>((y - y0) * scale);
        if (i < 0 || j < 0 || i >= image.width() || j >= image.height())
            return 0;
        return image.constScanLine(j)[i] / 255.0;
    }

private:
    static constexpr double scale = 6;
    QImage image;
    double x0, y0;
};

// The solid of one piece kind, given as a distance function. head and marks stay null except for
// the knight, and distance() relies on kind to know that. The model is not changed after
// construction, which lets the render threads share it.
struct PieceModel {
    PieceKind kind;
    std::unique_ptr<Field2> profile;
    std::unique_ptr<Field2> head; // knight only
    std::unique_ptr<MarkMask> marks; // knight only
    double height;
    double reach; // largest distance from the axis

    explicit PieceModel(PieceKind k)
        : kind(k)
    {
        QPainterPath outline;
        switch (kind) {
        case PieceKind::PAWN:
            outline = pawnOutline();
            break;
        case PieceKind::ROOK:
            outline = rookOutline();
            break;
        case PieceKind::KNIGHT:
            outline = foot(30).united(flare(16, 21, 22, 19, 1));
            head = std::make_unique<Field2>(knightHeadOutline(), -1e9, 0.25);
            marks = std::make_unique<MarkMask>();
            break;
        case PieceKind::BISHOP:
            outline = bishopOutline();
            break;
        case PieceKind::QUEEN:
            outline = queenOutline();
            break;
        case PieceKind::KING:
            outline = kingOutline();
            break;
        }
        profile = std::make_unique<Field2>(outline, -1.0, 0.25);
        // With y upwards, bottom() is the highest point. march skips everything outside height and
        // reach, so parts added in distance() must stay within them; the queen's rim balls reach
        // 18 + 3.8 = 21.8, well under her foot's 31.
        QRectF b = outline.boundingRect();
        if (head)
            b = b.united(knightHeadOutline().boundingRect());
        // The king's cross stands above its outline (see distance()).
        height = kind == PieceKind::KING ? 133 : b.bottom();
        reach = std::max(std::fabs(b.left()), std::fabs(b.right()));
    }

    // Starts from the spun outline, then adds parts with min and cuts them with max against the
    // negated shape, so the order matters where a later part lies in an earlier cut. The result is
    // negative inside and need not be the exact distance, only near enough for march's shortened
    // steps.
    double distance(V3 p) const
    {
        double rho = std::hypot(p.x, p.z);
        double d = profile->at(rho, p.y);
        switch (kind) {
        case PieceKind::PAWN:
            break;
        case PieceKind::ROOK: {
            // Six gaps in the battlement, one merlon facing the viewer, and a hollow top.
            const double pi = std::acos(-1.0);
            // Each slab runs through the axis and so makes two gaps, which turns three angles into
            // six gaps of width 9.2. Their directions are 30, 90 and 150 degrees from the viewer's
            // side, which leaves 0 degrees solid.
            double slot = 1e9;
            for (double a : { pi / 6, pi / 2, 5 * pi / 6 })
                slot = std::min(slot, std::fabs(p.x * std::cos(a) - p.z * std::sin(a)) - 4.6);
            double gaps = std::max(slot, 75.5 - p.y);
            double hollow = std::max(rho - 17.5, 80.5 - p.y);
            d = std::max(d, -std::min(gaps, hollow));
            break;
        }
        case PieceKind::KNIGHT: {
            double flat = head->at(p.x, p.y);
            // Thicker at the neck than at the muzzle, with rounded edges.
            double half = 8.5 + 4.5 * smoothstep(-30, 10, p.x);
            double round = 6.0;
            // The outline and the half thickness are both shrunk by round and the shape is grown
            // by it again, so the flat sides stay at |z| = half: 8.5 at the muzzle, 10.75 at x =
            // -10 and 13 from x = 10.
            double wx = flat + round, wz = std::fabs(p.z) - (half - round);
            double slab = std::min(std::max(wx, wz), 0.0) + std::hypot(std::max(wx, 0.0), std::max(wz, 0.0)) - round;
            slab = std::max(slab, 15.5 - p.y);
            d = smoothUnion(d, slab, 3.0);
            // The eyes as small hollows in both sides of the head.
            double eyeHalf = 8.5 + 4.5 * smoothstep(-30, 10, knightEye.x);
            for (double side : { 1.0, -1.0 }) {
                // The thickness formula above is repeated at the eye's x so that the ball follows
                // the surface. Its centre is 0.9 outside and its radius 2.7, which leaves a hollow
                // 1.8 deep.
                V3 eye { knightEye.x, knightEye.y, side * (eyeHalf + 0.9) };
                d = std::max(d, -(length(p - eye) - 2.7));
            }
            break;
        }
        case PieceKind::BISHOP: {
            // The mitre's slit, cut from the upper right towards the centre.
            double c = std::cos(0.8), s = std::sin(0.8);
            // qx and qy are measured from the slit's inner end at (-2.5, 77). The cut is 4.2 wide,
            // rises at 0.8 radians and goes right through the piece in z; -along limits it to one
            // side of that end.
            double qx = p.x + 2.5, qy = p.y - 77.0;
            double across = std::fabs(-s * qx + c * qy) - 2.1;
            double along = c * qx + s * qy;
            d = std::max(d, -std::max(across, -along));
            break;
        }
        case PieceKind::QUEEN: {
            // Eight balls on the rim of the crown, with the rim notched between them.
            const double pi = std::acos(-1.0);
            double sector = 2 * pi / 8;
            double angle = std::atan2(p.x, p.z) + sector / 2;
            double local = angle - sector * std::round(angle / sector); // 0 midway between two balls
            double arc = rho * std::fabs(local); // distance round the rim from the notch
            double notch = (98.0 + 1.1 * arc - p.y) / std::sqrt(1 + 1.1 * 1.1);
            double cut = std::max(notch, 14.0 - rho);
            d = std::max(d, -cut);
            double ballAngle = std::atan2(p.x, p.z);
            // Snaps to the closest ball angle, 22.5 degrees plus a multiple of 45, so one distance
            // test serves all eight: 50 degrees gives round(0.61) = 1 and the ball at 67.5.
            double nearest = sector * std::round((ballAngle - sector / 2) / sector) + sector / 2;
            V3 centre { 18.0 * std::sin(nearest), 106.5, 18.0 * std::cos(nearest) };
            d = std::min(d, length(p - centre) - 3.8);
            break;
        }
        case PieceKind::KING: {
            // The upright spans y = 115 to 133. It starts 2 below the top of the outline so that
            // they join, and its top is the height set in the constructor.
            double cross = std::min(roundedBox(p, { 0, 124, 0 }, { 4.0, 9.0, 3.6 }, 1.2),
                roundedBox(p, { 0, 125, 0 }, { 11.5, 3.7, 3.6 }, 1.2));
            d = std::min(d, cross);
            break;
        }
        }
        return d;
    }

    // How much a carved line darkens the surface at p (knight only).
    double mark(V3 p) const;
};

double PieceModel::mark(V3 p) const
{
    if (!marks || p.y < 16)
        return 0;
    return marks->at(p.x, p.y);
}

// ---- Camera and light ----

constexpr int pictureSize = 144;
const double tilt = 16.0 * std::acos(-1.0) / 180.0;
const V3 forward { 0, -std::sin(tilt), -std::cos(tilt) };
const V3 screenUp { 0, std::cos(tilt), -std::sin(tilt) };
const V3 toViewer = forward * -1.0;
// The row of the picture through the centre of the foot's underside.
const double groundRow = pictureSize - 3.0 - 32.0 * std::sin(tilt);

const V3 keyLight = normalised({ -0.62, 0.72, 0.55 });
const V3 fillLight = normalised({ 0.75, 0.3, 0.45 });
const V3 backLight = normalised({ 0.2, 0.55, -0.8 });

struct Material {
    V3 albedo; // linear
    double specular;
    double shininess;
    double rim;
};

double toLinear(double srgb)
{
    return std::pow(srgb / 255.0, 2.2);
}

Material ivory()
{
    return { { toLinear(238), toLinear(222), toLinear(188) }, 0.22, 26, 0.10 };
}

Material ebony()
{
    return { { toLinear(58), toLinear(44), toLinear(36) }, 0.45, 55, 0.55 };
}

struct Hit {
    bool found = false;
    V3 p;
};

// Follows the ray only between its entry into and exit from the box around the piece; an empty
// stretch is a miss without a single distance call.
Hit march(const PieceModel& m, V3 origin, V3 dir)
{
    // Start at the bounding cylinder's box.
    double reach = m.reach + 2;
    double tEnter = 0, tExit = 1e9;
    auto slab = [&](double o, double d, double lo, double hi) {
        // A ray parallel to the slab never crosses its faces and must start inside. Camera rays
        // all take this path for x, as forward.x is 0.
        if (std::fabs(d) < 1e-12) {
            if (o < lo || o > hi)
                tExit = -1;
            return;
        }
        double t0 = (lo - o) / d, t1 = (hi - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        tEnter = std::max(tEnter, t0);
        tExit = std::min(tExit, t1);
    };
    slab(origin.x, dir.x, -reach, reach);
    slab(origin.y, dir.y, -1, m.height + 2);
    slab(origin.z, dir.z, -reach, reach);
    if (tExit <= tEnter)
        return {};
    double t = tEnter;
    for (int i = 0; i < 400 && t < tExit; ++i) {
        V3 p = origin + dir * t;
        double d = m.distance(p);
        if (d < 0.01)
            return { true, p };
        // Advancing 0.8 of the distance leaves room for its error in cut and blended parts, and
        // the 0.01 floor keeps grazing rays moving.
        t += std::max(d * 0.8, 0.01);
    }
    return {};
}

V3 normalAt(const PieceModel& m, V3 p)
{
    const double e = 0.15;
    V3 n { m.distance(p + V3 { e, 0, 0 }) - m.distance(p - V3 { e, 0, 0 }),
        m.distance(p + V3 { 0, e, 0 }) - m.distance(p - V3 { 0, e, 0 }),
        m.distance(p + V3 { 0, 0, e }) - m.distance(p - V3 { 0, 0, e }) };
    return normalised(n);
}

// Returns 1 in full light and 0 in full shadow. The narrowest clearance relative to the way
// travelled sets the penumbra: with k = 10, passing 0.5 from the piece after 10 units gives 10 *
// 0.5 / 10 = 0.5. A smaller k gives softer edges. t starts at 0.4 so that the surface does not
// shadow itself at the first step.
double softShadow(const PieceModel& m, V3 p, V3 dir, double reachFor, double k)
{
    double res = 1, t = 0.4;
    for (int i = 0; i < 80 && t < reachFor; ++i) {
        double d = m.distance(p + dir * t);
        res = std::min(res, k * d / t);
        if (res < 0.001)
            return 0;
        t += std::clamp(d, 0.2, 4.0);
    }
    return clamp01(res);
}

// Over open surface the distance at height h is h and nothing is added. If it were 0 at all five
// points the sum would be 4.31, and 1 - 0.22 * 4.31 leaves about 0.05.
double occlusion(const PieceModel& m, V3 p, V3 n)
{
    double occ = 0, weight = 1;
    for (int i = 1; i <= 5; ++i) {
        double h = 0.9 * i;
        occ += weight * (h - m.distance(p + n * h));
        weight *= 0.6;
    }
    return clamp01(1 - 0.22 * occ);
}

// Returns linear light that may exceed 1, which toSrgb clamps. shadow dims only what the key light
// gives, ao only the sky and rim terms, and mark darkens the albedo by up to 55 % and the
// highlight by up to 70 %.
V3 shade(const Material& mat, V3 p, V3 n, double shadow, double ao, double mark)
{
    double key = std::max(dot(n, keyLight), 0.0) * shadow;
    double fill = std::max(dot(n, fillLight), 0.0);
    double back = std::max(dot(n, backLight), 0.0);
    double sky = 0.55 + 0.45 * n.y;
    // Faint rings of the turned wood, stronger on the dark pieces.
    double ring = 0.5 + 0.5 * std::sin(p.y * 1.7 + 0.8 * std::sin(p.y * 0.31) + std::atan2(p.x, p.z) * 0.6);
    V3 albedo = mat.albedo * (1.0 - 0.05 * ring) * (1.0 - 0.55 * mark);
    double diffuse = 1.05 * key + 0.28 * fill + 0.12 * back + 0.22 * sky * ao;
    V3 colour = albedo * diffuse;

    auto highlight = [&](V3 light, double strength) {
        V3 halfway = normalised(light + toViewer);
        return strength * std::pow(std::max(dot(n, halfway), 0.0), mat.shininess);
    };
    double spec = mat.specular * (highlight(keyLight, 1.0) * shadow + highlight(fillLight, 0.3)) * (1 - 0.7 * mark);
    double facing = std::max(dot(n, toViewer), 0.0);
    double rim = mat.rim * std::pow(1 - facing, 3.0) * ao * (0.6 + 0.4 * std::max(n.y, 0.0));
    return colour + V3 { spec, spec, spec } + V3 { rim * 0.85, rim * 0.88, rim * 0.95 };
}

double toSrgb(double linear)
{
    return std::pow(clamp01(linear), 1 / 2.2);
}

// What one piece kind looks like, before the outline: per pixel the coverage,
// the premultiplied colours of the light and dark piece and the shadow on the board.
struct Layers {
    std::vector<double> coverage;
    std::vector<V3> light;
    std::vector<V3> dark;
    std::vector<double> shadow;
};

Layers render(PieceKind kind)
{
    const PieceModel model(kind);
    const Material lightMaterial = ivory(), darkMaterial = ebony();
    const int n = pictureSize;
    const int grid = 3; // samples per pixel along each axis
    Layers layers;
    layers.coverage.assign(n * n, 0);
    layers.light.assign(n * n, { 0, 0, 0 });
    layers.dark.assign(n * n, { 0, 0, 0 });
    layers.shadow.assign(n * n, 0);

    auto renderRow = [&](int py) {
        for (int px = 0; px < n; ++px) {
            double covered = 0, shadowSum = 0;
            V3 lightSum { 0, 0, 0 }, darkSum { 0, 0, 0 };
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    double X = px + (sx + 0.5) / grid - n / 2.0;
                    // groundRow is about 132.2, so the front edge of a foot of radius 32, which
                    // appears 8.8 lower, ends 3 pixels above the bottom of the picture.
                    double Y = groundRow - (py + (sy + 0.5) / grid);
                    V3 origin = V3 { X, 0, 0 } + screenUp * Y - forward * 300.0;
                    Hit hit = march(model, origin, forward);
                    if (hit.found) {
                        V3 normal = normalAt(model, hit.p);
                        double sh = softShadow(model, hit.p + normal * 0.05, keyLight, 160, 10);
                        double ao = occlusion(model, hit.p, normal);
                        // The mask would smear along the rounded edges of the head, so marks fade
                        // out where the surface turns away from the z direction.
                        double mark = model.mark(hit.p) * smoothstep(0.2, 0.6, std::fabs(normal.z));
                        V3 a = shade(lightMaterial, hit.p, normal, sh, ao, mark);
                        V3 b = shade(darkMaterial, hit.p, normal, sh, ao, mark);
                        lightSum = lightSum + V3 { toSrgb(a.x), toSrgb(a.y), toSrgb(a.z) };
                        darkSum = darkSum + V3 { toSrgb(b.x), toSrgb(b.y), toSrgb(b.z) };
                        covered += 1;
                    } else {
                        // The board under the piece: contact shade and a short cast shadow.
                        double t = -origin.y / forward.y;
                        V3 g = origin + forward * t;
                        double cast = 1 - softShadow(model, g, keyLight, 45, 4);
                        double contact = 0;
                        for (double h : { 1.5, 4.0, 8.0 })
                            contact += clamp01((h - model.distance(g + V3 { 0, h, 0 })) / h) / 3;
                        // Falls from 1 at the model's reach to 0 at 30 further out; for the king
                        // that is 62, inside the 72 pixels to the side edge.
                        double reachOut = smoothstep(model.reach + 30, model.reach, std::hypot(g.x, g.z));
                        shadowSum += clamp01(0.42 * cast * reachOut + 0.35 * contact);
                    }
                }
            }
            double samples = grid * grid;
            int i = py * n + px;
            layers.coverage[i] = covered / samples;
            // Missed samples added nothing, so dividing by all 9 leaves the colour multiplied by
            // coverage: with 5 hits both carry the factor 5/9.
            layers.light[i] = lightSum * (1.0 / samples);
            layers.dark[i] = darkSum * (1.0 / samples);
            layers.shadow[i] = shadowSum / samples;
        }
    };

    // Rows are independent, so threads can share them out; the result does not
    // depend on how many there are.
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    // Each fetch hands out a row once, and a row writes only its own pixels, so no lock is needed.
    std::atomic<int> nextRow { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int row = nextRow++; row < n; row = nextRow++)
                renderRow(row);
        });
    // The threads use this function's locals by reference and must finish before it returns.
    for (std::thread& w : workers)
        w.join();
    return layers;
}

// Renders a kind on first request and keeps it until the program ends. The returned reference
// stays valid, since a std::map does not move its elements when others are added.
const Layers& layersFor(PieceKind kind)
{
    static std::map<PieceKind, Layers> cache;
    auto found = cache.find(kind);
    if (found == cache.end())
        found = cache.emplace(kind, render(kind)).first;
    return found->second;
}

}

// Reads kind, black and detail from the spec; the size is pictureSize whatever width and height
// say.
QImage drawShadedPiece(const ImageSpec& spec)
{
    const Layers& layers = layersFor(spec.kind);
    const int n = pictureSize;
    const std::vector<V3>& colour = spec.black ? layers.dark : layers.light;

    // A thin outline round the silhouette: dark round the light pieces, light
    // round the dark ones, so each shows on both squares.
    const double radius = 1.3;
    std::vector<double> ring(n * n, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double best = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= n || yy >= n)
                        continue;
                    // The weight is 1 at the pixel, 0.8 at distance 1, about 0.39 on the diagonal
                    // and 0 from 2 on, so a window of two pixels each way is enough.
                    double w = clamp01(radius + 0.5 - std::hypot(dx, dy));
                    best = std::max(best, layers.coverage[yy * n + xx] * w);
                }
            ring[y * n + x] = best;
        }
    const V3 outline = spec.black ? V3 { 0.80, 0.78, 0.74 } : V3 { 0.14, 0.11, 0.09 };
    const double outlineAlpha = spec.black ? 0.85 : 0.9;

    QImage image(n, n, QImage::Format_ARGB32);
    for (int y = 0; y < n; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < n; ++x) {
            int i = y * n + x;
            // Back to front: shadow, outline, piece (premultiplied).
            double a = spec.detail == 1 ? layers.shadow[i] : 0;
            V3 c { 0, 0, 0 };
            double o = ring[i] * outlineAlpha;
            c = outline * o + c * (1 - o);
            a = o + a * (1 - o);
            double k = layers.coverage[i];
            // colour[i] already contains the factor k; multiplying again would darken the edges.
            c = colour[i] + c * (1 - k);
            a = k + a * (1 - k);
            if (a <= 0) {
                line[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            // ARGB32 stores straight colour, hence the division: 0.4 at a = 0.5 becomes 0.8, or
            // 204. The test above keeps a from being 0.
            auto ch = [&](double v) { return std::clamp(static_cast<int>(std::lround(255 * v / a)), 0, 255); };
            line[x] = qRgba(ch(c.x), ch(c.y), ch(c.z), std::clamp(static_cast<int>(std::lround(255 * a)), 0, 255));
        }
    }
    return image;
}
