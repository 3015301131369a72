/*
 * Names the program's colours as Windows $BBGGRR values and takes each colour's red, green and
 * blue channels apart again.
 */
#pragma once
#include <cstdint>

namespace ksef {

// Windows colour values, written $BBGGRR.
using Colour = uint32_t;

constexpr Colour BaseColour = 15789543; // $F0EDE7
constexpr Colour clMaroon = 0x000080;
constexpr Colour clSilver = 0xC0C0C0;
constexpr Colour clBlack = 0x000000;
constexpr Colour clWhite = 0xFFFFFF;
constexpr Colour clGreen = 0x008000;
constexpr Colour clLime = 0x00FF00;
// Red sits in the low byte, so clRed is 0x0000FF and redOf(clRed) is 255.
constexpr Colour clRed = 0x0000FF;
constexpr Colour clBtnFace = 0xF0F0F0;

constexpr int redOf(Colour c) {
    return int(c & 0xFF);
}
constexpr int greenOf(Colour c) {
    return int((c >> 8) & 0xFF);
}
constexpr int blueOf(Colour c) {
    return int((c >> 16) & 0xFF);
}

} // namespace ksef
