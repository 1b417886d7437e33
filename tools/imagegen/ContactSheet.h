#pragma once

#include <QImage>
#include <QString>

#include <map>

// One picture of the whole set for a person to judge: every piece family on
// light and dark squares at a working size and at 40 pixels, the square
// textures at full size and as small boards, and the replay buttons.
QImage drawContactSheet(const std::map<QString, QImage>& images);
