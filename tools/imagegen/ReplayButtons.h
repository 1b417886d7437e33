#pragma once

struct ImageSpec;
class QImage;

// A replay button: a rounded plate with its symbol, inside a transparent margin
// so that the panel's highlight behind the play button shows round it.
QImage drawReplayButton(const ImageSpec& spec);
