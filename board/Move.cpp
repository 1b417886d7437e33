#include "Move.h"

std::string Move::toString() const
{
    std::string text;
    text += static_cast<char>('a' + fromFile());
    text += static_cast<char>('1' + fromRank());
    text += static_cast<char>('a' + toFile());
    text += static_cast<char>('1' + toRank());
    // The type sits in the low three bits in every structure's coding.
    switch (promotion & 7) {
    case 2:
        text += 'n';
        break;
    case 3:
        text += 'b';
        break;
    case 4:
        text += 'r';
        break;
    case 5:
        text += 'q';
        break;
    default:
        break;
    }
    return text;
}
