#include "ContactSheet.h"

#include <QPainter>

namespace {

const char pieceLetters[] = "prnbqk";

QString pieceName(int index, const char* suffix)
{
    return QString("%1%2%3.png").arg(pieceLetters[index % 6]).arg(index < 6 ? 'w' : 'b').arg(suffix);
}

// Draws a piece as the board panel does: the shaded family 1.25 squares wide
// and high, standing on the cell's bottom edge; the others fill the cell.
void drawPiece(QPainter& p, const QImage& image, int x, int y, int s, bool oversized)
{
    QRect target = oversized ? QRect(x - s / 8, y - s / 4, s + s / 4, s + s / 4) : QRect(x, y, s, s);
    p.drawImage(target, image);
}

// The large 3D size: 1.5 squares, likewise standing on the bottom edge.
void drawBigPiece(QPainter& p, const QImage& image, int x, int y, int s)
{
    p.drawImage(QRect(x - s / 4, y - s / 2, s + s / 2, s + s / 2), image);
}

// A game after 1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O, rank 8 first.
const char* const position[8]
    = { "r.bqkb.r", ".ppp.ppp", "p.n..n..", "....p...", "B...P...", ".....N..", "PPPP.PPP", "RNBQ.RK." };

int pieceIndex(char c)
{
    const char* letters = "PRNBQKprnbqk";
    for (int i = 0; i < 12; ++i)
        if (letters[i] == c)
            return i;
    return -1;
}

}

QImage drawContactSheet(const std::map<QString, QImage>& images)
{
    auto img = [&](const QString& name) -> const QImage& { return images.at(name); };

    const int margin = 16;
    const int width = 2 * margin + 9 * 144;
    const int big = 96, small = 40;
    const int boardSquare = 60;
    const int height = 2 * (boardSquare / 2 + 8 * boardSquare + 16) + margin + 4 * (big / 4 + 2 * big + 12)
        + 2 * (small / 4 + 4 * small + 16) + 2 * 144 + 16 + 3 * (4 * 36 + 12) + 2 * 64 + 48 + 2 * margin;

    QImage sheet(width, height, QImage::Format_ARGB32);
    sheet.fill(QColor(96, 96, 100));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);

    struct Family {
        const char* suffix;
        bool oversized;
        const char* light;
        const char* dark;
    };
    const Family families[] = {
        { "c", false, "fwl.png", "fbl.png" },
        { "a", false, "f2wl1.png", "f2bl1.png" },
        { "l", true, "f3wl2.png", "f3bl2.png" },
        { "", true, "f2wl3.png", "f2bl3.png" },
    };

    // Each family at 96 pixels: all twelve on light squares, then on dark ones.
    int y = margin;
    for (const Family& f : families) {
        y += big / 4;
        for (int row = 0; row < 2; ++row) {
            const QImage& square = img(row == 0 ? f.light : f.dark);
            for (int k = 0; k < 12; ++k)
                p.drawImage(QRect(margin + k * big, y + row * big, big, big), square);
        }
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 12; ++k)
                drawPiece(p, img(pieceName(k, f.suffix)), margin + k * big, y + row * big, big, f.oversized);
        y += 2 * big + 12;
    }

    // At 40 pixels, as on a small board: two families side by side.
    for (int pair = 0; pair < 2; ++pair) {
        y += small / 4;
        for (int side = 0; side < 2; ++side) {
            const Family& f = families[2 * pair + side];
            int x0 = margin + side * (12 * small + 48);
            for (int row = 0; row < 4; ++row)
                for (int k = 0; k < 12; ++k) {
                    bool dark = (row + k) % 2 == 1;
                    p.drawImage(
                        QRect(x0 + k * small, y + row * small, small, small), img(dark ? "f2bl2.png" : "f2wl2.png"));
                }
            for (int row = 0; row < 4; ++row)
                for (int k = 0; k < 12; ++k)
                    drawPiece(p, img(pieceName(row < 2 ? k % 6 : 6 + k % 6, f.suffix)), x0 + k * small, y + row * small,
                        small, f.oversized);
        }
        y += 4 * small + 16;
    }

    // The square textures at full size.
    const char* squares[] = { "fwl.png", "fbl.png", "f2wl1.png", "f2wl2.png", "f2wl3.png", "f2wl4.png", "f3wl1.png",
        "f3wl2.png", "f3wl3.png", "f3wl4.png", "f2bl1.png", "f2bl2.png", "f2bl3.png", "f2bl4.png", "f3bl1.png",
        "f3bl2.png", "f3bl3.png", "f3bl4.png" };
    for (int i = 0; i < 18; ++i) {
        // Stone in the first column, then each wood's light row above its dark row.
        int col = i < 2 ? 0 : (i - 2) % 8 + 1;
        int row = i < 2 ? i : (i - 2) / 8;
        p.drawImage(QPoint(margin + col * 144, y + row * 144), img(squares[i]));
    }
    y += 2 * 144 + 16;

    // Each board as four rows of eight squares at 36 pixels, variants mixed as the panel mixes them.
    const int variants[32]
        = { 0, 2, 1, 3, 2, 0, 3, 1, 1, 3, 0, 2, 3, 1, 2, 0, 2, 1, 3, 0, 1, 2, 0, 3, 3, 0, 2, 1, 0, 3, 1, 2 };
    for (int board = 0; board < 3; ++board) {
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 8; ++col) {
                bool dark = (row + col) % 2 == 1;
                QString name;
                if (board == 0)
                    name = dark ? "fbl.png" : "fwl.png";
                else
                    name
                        = QString("f%1%2l%3.png").arg(board + 1).arg(dark ? "b" : "w").arg(variants[row * 8 + col] + 1);
                p.drawImage(QRect(margin + col * 36, y + row * 36, 36, 36), img(name));
            }
        // Beside each board, pieces of the shaded family standing on it at 36 pixels.
        const int show[8] = { 1, 2, 3, 4, 5, 3, 2, 1 };
        for (int col = 0; col < 8; ++col) {
            drawPiece(p, img(pieceName(6 + show[col], "")), margin + col * 36, y, 36, true);
            drawPiece(p, img(pieceName(show[col], "")), margin + col * 36, y + 3 * 36, 36, true);
        }
        y += 4 * 36 + 12;
    }

    // Replay buttons at full size on a light and a dark square, then at the
    // panel's size on the three board backgrounds.
    for (int row = 0; row < 2; ++row)
        for (int b = 0; b < 6; ++b) {
            QRect cell(margin + b * 64, y + row * 64, 64, 64);
            p.drawImage(cell, img(row == 0 ? "f2wl1.png" : "f2bl1.png"));
            p.drawImage(cell, img(QString("r%1.png").arg(b + 1)));
        }
    y += 2 * 64;
    const QColor backgrounds[3] = { QColor(64, 128, 255), QColor(16, 32, 0), QColor(32, 64, 0) };
    for (int bg = 0; bg < 3; ++bg) {
        int x0 = margin + bg * (6 * 48 + 24);
        p.fillRect(QRect(x0, y, 6 * 48, 48), backgrounds[bg]);
        for (int b = 0; b < 6; ++b) {
            QRect cell(x0 + 6 + b * 48, y + 6, 36, 36);
            if (b == 3)
                p.fillRect(cell, QColor(255, 128, 64));
            p.drawImage(cell, img(QString("r%1.png").arg(b + 1)));
        }
    }
    y += 48 + 16;

    // Four boards in play as the panel shows them: each board kind with another piece set.
    struct Board {
        int kind; // 0 stone, 1 and 2 the woods
        const char* suffix;
        int drawing; // 0 in the cell, 1 at 1.25 squares, 2 at 1.5 squares
    };
    const Board boards[4] = { { 0, "c", 0 }, { 1, "a", 0 }, { 2, "l", 1 }, { 1, "", 2 } };
    for (int b = 0; b < 4; ++b) {
        const int s = boardSquare;
        int x0 = margin + (b % 2) * (8 * s + 32);
        int y0 = y + (b / 2) * (8 * s + s / 2 + 16) + s / 2;
        for (int r = 7; r >= 0; --r)
            for (int c = 0; c < 8; ++c) {
                bool dark = (r + c) % 2 == 0;
                QString name = boards[b].kind == 0 ? QString(dark ? "fbl.png" : "fwl.png")
                                                   : QString("f%1%2l%3.png")
                                                         .arg(boards[b].kind + 1)
                                                         .arg(dark ? "b" : "w")
                                                         .arg(variants[((7 - r) * 8 + c) % 32] + 1);
                p.drawImage(QRect(x0 + c * s, y0 + (7 - r) * s, s, s), img(name));
            }
        for (int r = 7; r >= 0; --r)
            for (int c = 0; c < 8; ++c) {
                int k = pieceIndex(position[7 - r][c]);
                if (k < 0)
                    continue;
                const QImage& piece = img(pieceName(k, boards[b].suffix));
                int x = x0 + c * s, yy = y0 + (7 - r) * s;
                if (boards[b].drawing == 2)
                    drawBigPiece(p, piece, x, yy, s);
                else
                    drawPiece(p, piece, x, yy, s, boards[b].drawing == 1);
            }
    }
    p.end();
    return sheet;
}
