/*
 * Reduces a picture to at most 256 colours by repeatedly splitting the box of colours with the
 * largest error. toPalette counts the distinct colours, uses them as they are when they fit the
 * table, and otherwise lets measure find each box's best cut and meanColour turn the finished
 * boxes into table entries. A second pass maps the pixels to their nearest entries. All boxes are
 * ranges of one shared entries vector that measure re-sorts in place, so a box's split index only
 * means something once its range is sorted along that box's axis.
 */
#include "PaletteQuantiser.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

// Colours are compared premultiplied, so that a colour difference counts less
// the more transparent a pixel is; the channel weights follow the eye.
constexpr std::array<double, 4> channelWeight = { 0.9, 1.2, 0.6, 1.0 };

// One distinct colour of the picture. rgba keeps the exact value beside the weighted one, because
// v cannot be turned back into a colour without dividing by alpha.
struct Entry {
    std::array<double, 4> v; // weighted premultiplied r, g, b and alpha
    double count;
    QRgb rgba;
};

// Colour channels are scaled by alpha, alpha itself is not: opaque red 255 gives 229.5, while at
// alpha 51 the same red gives 45.9.
std::array<double, 4> weighted(QRgb c)
{
    double a = qAlpha(c) / 255.0;
    return { qRed(c) * a * channelWeight[0], qGreen(c) * a * channelWeight[1], qBlue(c) * a * channelWeight[2],
        qAlpha(c) * channelWeight[3] };
}

struct Box {
    int begin;
    int end; // entries [begin, end) of the sorted list
    double error; // summed squared distance to the mean
    int axis; // channel along which a split lowers the error most
    // Stays -1 when the box cannot be cut, which is what keeps toPalette from choosing it.
    int split; // first entry of the upper half
};

// Finds the best cut of a box along each channel and keeps the best of them.
void measure(std::vector<Entry>& entries, Box& box)
{
    box.error = 0;
    box.split = -1;
    if (box.end - box.begin < 2)
        return;
    double n = 0;
    std::array<double, 4> sum {}, sumSq {};
    for (int i = box.begin; i < box.end; ++i) {
        n += entries[i].count;
        for (int c = 0; c < 4; ++c) {
            sum[c] += entries[i].v[c] * entries[i].count;
            sumSq[c] += entries[i].v[c] * entries[i].v[c] * entries[i].count;
        }
    }
    // The sum of squares minus the squared sum over n is the squared distance to the mean, without
    // a second pass over the entries.
    for (int c = 0; c < 4; ++c)
        box.error += sumSq[c] - sum[c] * sum[c] / n;

    double bestGain = 0;
    for (int axis = 0; axis < 4; ++axis) {
        std::stable_sort(entries.begin() + box.begin, entries.begin() + box.end,
            [axis](const Entry& a, const Entry& b) { return a.v[axis] < b.v[axis]; });
        double leftN = 0;
        std::array<double, 4> left {};
        for (int i = box.begin; i < box.end - 1; ++i) {
            leftN += entries[i].count;
            for (int c = 0; c < 4; ++c)
                left[c] += entries[i].v[c] * entries[i].count;
            // A cut between equal values would depend on how ties happen to be ordered, so only
            // places where the value changes count.
            if (entries[i].v[axis] == entries[i + 1].v[axis])
                continue;
            double rightN = n - leftN;
            // Lowering of the error by the cut: between-group sum of squares.
            double gain = 0;
            for (int c = 0; c < 4; ++c) {
                double d = left[c] / leftN - (sum[c] - left[c]) / rightN;
                gain += d * d;
            }
            // Counts of 3 and 1 whose values lie 8 apart in one channel give 64 * 3 * 1 / 4 = 48,
            // which is the box's entire error 3 * 4 + 1 * 36.
            gain *= leftN * rightN / n;
            if (gain > bestGain) {
                bestGain = gain;
                box.axis = axis;
                box.split = i + 1;
            }
        }
    }
}

// Weights colour by alpha so that faint pixels barely tint the mean: equal counts of red 200 at
// alpha 255 and red 100 at alpha 85 give (51000 + 8500) / 340 = 175, with a plain average alpha of
// 170.
QRgb meanColour(const std::vector<Entry>& entries, const Box& box)
{
    double n = 0, a = 0, r = 0, g = 0, b = 0;
    for (int i = box.begin; i < box.end; ++i) {
        const Entry& e = entries[i];
        double alpha = qAlpha(e.rgba);
        n += e.count;
        a += alpha * e.count;
        r += qRed(e.rgba) * alpha * e.count;
        g += qGreen(e.rgba) * alpha * e.count;
        b += qBlue(e.rgba) * alpha * e.count;
    }
    auto channel = [](double x) { return std::clamp(static_cast<int>(x + 0.5), 0, 255); };
    if (a <= 0)
        return qRgba(0, 0, 0, 0);
    return qRgba(channel(r / a), channel(g / a), channel(b / a), channel(a / n));
}

double distance(const std::array<double, 4>& a, const std::array<double, 4>& b)
{
    double d = 0;
    for (int c = 0; c < 4; ++c)
        d += (a[c] - b[c]) * (a[c] - b[c]);
    return d;
}

}

QImage toPalette(const QImage& picture, bool transparentEntry)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width(), h = source.height();
    constexpr int transparentBelow = 6;

    // Histogram in colour order, so that the cut does not depend on hashing.
    std::map<QRgb, double> histogram;
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb c = line[x];
            if (transparentEntry && qAlpha(c) < transparentBelow)
                continue;
            if (!transparentEntry)
                c = qRgba(qRed(c), qGreen(c), qBlue(c), 255);
            histogram[c] += 1;
        }
    }
    std::vector<Entry> entries;
    entries.reserve(histogram.size());
    for (const auto& [c, n] : histogram)
        entries.push_back({ weighted(c), n, c });

    // Index 0 is taken by the transparent entry, which leaves 255 for the boxes.
    const int tableSize = transparentEntry ? 255 : 256;
    std::vector<QRgb> table;
    if (transparentEntry)
        table.push_back(qRgba(0, 0, 0, 0));

    if (static_cast<int>(entries.size()) <= tableSize) {
        for (const Entry& e : entries)
            table.push_back(e.rgba);
    } else {
        std::vector<Box> boxes;
        Box all { 0, static_cast<int>(entries.size()), 0, 0, -1 };
        measure(entries, all);
        boxes.push_back(all);
        while (static_cast<int>(boxes.size()) < tableSize) {
            int worst = -1;
            for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
                if (boxes[i].split >= 0 && (worst < 0 || boxes[i].error > boxes[worst].error))
                    worst = i;
            if (worst < 0)
                break;
            Box box = boxes[worst];
            // measure leaves the range sorted by alpha, its last axis, so the order for the chosen
            // axis has to be restored before split is used.
            std::stable_sort(entries.begin() + box.begin, entries.begin() + box.end,
                [axis = box.axis](const Entry& a, const Entry& b) { return a.v[axis] < b.v[axis]; });
            Box low { box.begin, box.split, 0, 0, -1 };
            Box high { box.split, box.end, 0, 0, -1 };
            measure(entries, low);
            measure(entries, high);
            boxes[worst] = low;
            boxes.push_back(high);
        }
        for (const Box& box : boxes)
            table.push_back(meanColour(entries, box));
    }

    std::vector<std::array<double, 4>> tableWeighted;
    for (QRgb c : table)
        tableWeighted.push_back(weighted(c));

    QImage result(w, h, QImage::Format_Indexed8);
    result.setColorTable(QList<QRgb>(table.begin(), table.end()));
    // Remembers the answer per distinct colour, so the search through the table runs once for
    // each.
    std::unordered_map<QRgb, uint8_t> nearest;
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = result.scanLine(y);
        for (int x = 0; x < w; ++x) {
            QRgb c = line[x];
            if (transparentEntry && qAlpha(c) < transparentBelow) {
                out[x] = 0;
                continue;
            }
            if (!transparentEntry)
                c = qRgba(qRed(c), qGreen(c), qBlue(c), 255);
            auto found = nearest.find(c);
            if (found == nearest.end()) {
                std::array<double, 4> v = weighted(c);
                // Starting at 1 keeps visible pixels off the transparent entry. If the table holds
                // nothing else, all pixels were skipped above and this search does not run.
                int best = transparentEntry ? 1 : 0;
                double bestDistance = distance(v, tableWeighted[best]);
                for (int i = best + 1; i < static_cast<int>(table.size()); ++i) {
                    double d = distance(v, tableWeighted[i]);
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = i;
                    }
                }
                found = nearest.emplace(c, static_cast<uint8_t>(best)).first;
            }
            out[x] = found->second;
        }
    }

    // The PNG writer stores a palette of greys as a grey image; keep it a palette.
    if (result.isGrayscale())
        throw std::runtime_error("palette of greys only");
    return result;
}
