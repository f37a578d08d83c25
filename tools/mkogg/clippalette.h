// The flat colours of the generated test clips: frame k shows kClipColours[k % 10] with a
// white kClipMarker x kClipMarker block at the picture's top-left corner.
#pragma once

#include <cstdint>

constexpr int kClipMarker = 8;
constexpr std::uint8_t kClipColours[10][3] = {
    {200, 40, 40},  {40, 200, 40},   {40, 40, 200},  {200, 200, 40}, {40, 200, 200},
    {200, 40, 200}, {120, 120, 120}, {230, 150, 60}, {60, 100, 160}, {20, 20, 20},
};
