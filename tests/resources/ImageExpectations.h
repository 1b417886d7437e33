#pragma once

#include "ImageNames.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <set>
#include <string>

// What the board panel expects of each picture, from its name alone.
struct ExpectedImage {
    int size = 0; // width and height
    bool palette = true; // 8-bit palette; otherwise 32-bit with alpha
    bool transparent = false; // a piece or a button on a transparent ground
    bool square = false;
};

inline ExpectedImage expectedImage(const std::string& name)
{
    ExpectedImage e;
    if (name.rfind("/f", 0) == 0) {
        e.size = 144;
        e.square = true;
        return e;
    }
    e.transparent = true;
    if (name.size() == 7 && name[1] == 'r' && name[2] >= '1' && name[2] <= '6') {
        e.size = 64;
        return e;
    }
    // Piece: letter, colour, then the family's suffix (none for the 32-bit 3D pictures).
    char suffix = name[3];
    e.size = suffix == 'c' ? 200 : 144;
    e.palette = suffix != '.';
    return e;
}

// Every distinct name in the panel's tables, in a fixed order.
inline std::set<std::string> panelImageNames()
{
    std::set<std::string> names;
    for (const auto& pair : SQUARE_IMAGE_NAMES)
        for (const char* n : pair)
            names.insert(n);
    for (const auto& family : PIECE_IMAGE_NAMES)
        for (const auto& detail : family)
            for (const char* n : detail)
                names.insert(n);
    for (const char* n : REPLAY_IMAGE_NAMES)
        names.insert(n);
    return names;
}

// The raw bytes of a compiled-in resource, empty when there is none.
inline QByteArray resourceBytes(const std::string& name)
{
    QFile file(QString::fromStdString(":" + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Width, height, bit depth and colour type from a PNG's header chunk.
struct PngHeader {
    bool valid = false;
    int width = 0, height = 0, bitDepth = 0, colourType = -1;
};

inline PngHeader pngHeader(const QByteArray& bytes)
{
    PngHeader h;
    if (bytes.size() < 26 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR")
        return h;
    auto u32 = [&](int at) {
        return (static_cast<uint8_t>(bytes[at]) << 24) | (static_cast<uint8_t>(bytes[at + 1]) << 16)
            | (static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]);
    };
    h.valid = true;
    h.width = static_cast<int>(u32(16));
    h.height = static_cast<int>(u32(20));
    h.bitDepth = static_cast<uint8_t>(bytes[24]);
    h.colourType = static_cast<uint8_t>(bytes[25]);
    return h;
}

constexpr int PNG_PALETTE = 3;
constexpr int PNG_RGBA = 6;
