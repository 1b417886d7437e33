/*
 * Draws one replay button with QPainter: a metal plate, then the symbol chosen by the button kind,
 * at whatever size the spec asks for. drawReplayButton scales the painter once, so the plate and
 * the paths from symbol share fixed coordinates in a 64-unit frame. The helpers take a centre line
 * and a half height, and symbol joins their paths before anything is painted.
 */
#include "ReplayButtons.h"

#include "ImageCatalogue.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace {

QPainterPath triangle(double tipX, double backX, double cy, double halfHeight)
{
    QPainterPath p;
    p.moveTo(tipX, cy);
    p.lineTo(backX, cy - halfHeight);
    p.lineTo(backX, cy + halfHeight);
    p.closeSubpath();
    return p;
}

// A thick angle bracket pointing left (tipX < backX) or right.
QPainterPath chevron(double tipX, double backX, double cy, double halfHeight)
{
    QPainterPath line;
    line.moveTo(backX, cy - halfHeight);
    line.lineTo(tipX, cy);
    line.lineTo(backX, cy + halfHeight);
    QPainterPathStroker stroker;
    stroker.setWidth(6.5);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The raw stroke outline can overlap itself at the bend; simplified() leaves only the outer
    // contour, so the pen in drawReplayButton draws no lines inside the symbol.
    return stroker.createStroke(line).simplified();
}

QPainterPath bar(double x0, double x1, double cy, double halfHeight)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(x0, cy - halfHeight, x1 - x0, 2 * halfHeight), 1.5, 1.5);
    return p;
}

// The symbols in a 64 x 64 frame: steps are angle brackets, the first and
// last move add a bar, play is a solid triangle and stop a square.
QPainterPath symbol(ReplayButton b)
{
    const double c = 32;
    switch (b) {
    case ReplayButton::BEGIN:
        return bar(16.5, 22, c, 12).united(chevron(29.5, 42, c, 10.5));
    case ReplayButton::PREVIOUS:
        return chevron(25, 38, c, 12);
    case ReplayButton::STOP: {
        QPainterPath p;
        p.addRoundedRect(QRectF(21, 21, 22, 22), 2, 2);
        return p;
    }
    case ReplayButton::PLAY:
        // The corners average to x = (47 + 22.5 + 22.5) / 3 = 30.7, close to the middle at 32,
        // though the bounding box is centred at 34.75.
        return triangle(47, 22.5, c, 14.5);
    case ReplayButton::NEXT:
        return chevron(39, 26, c, 12);
    // Mirror image of BEGIN about x = 32: 64 - 16.5 = 47.5 and 64 - 29.5 = 34.5. Change both
    // together.
    case ReplayButton::END:
        return bar(42, 47.5, c, 12).united(chevron(34.5, 22, c, 10.5));
    }
    return {};
}

}

QImage drawReplayButton(const ImageSpec& spec)
{
    QImage image(spec.width, spec.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(spec.width / 64.0, spec.height / 64.0);

    // Plate: light metal, lit from above.
    QRectF plate(6, 6, 52, 52);
    QLinearGradient g(0, 6, 0, 58);
    g.setColorAt(0, QColor(250, 250, 246));
    g.setColorAt(0.5, QColor(222, 222, 214));
    g.setColorAt(1, QColor(176, 176, 168));
    p.setPen(QPen(QColor(40, 40, 44), 2.2));
    p.setBrush(g);
    p.drawRoundedRect(plate, 9, 9);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(plate.adjusted(2.2, 2.2, -2.2, -2.2), 7, 7);

    QColor ink = spec.button == ReplayButton::PLAY ? QColor(20, 110, 40)
        : spec.button == ReplayButton::STOP        ? QColor(160, 30, 24)
                                                   : QColor(28, 34, 52);
    p.setPen(QPen(ink.darker(150), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ink);
    p.drawPath(symbol(spec.button));
    // Painting ends before the premultiplied pixels are converted to straight alpha.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}
