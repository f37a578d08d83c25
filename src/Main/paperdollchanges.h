// Where the dolls' drawing changed from one frame to the next, from their draws and their
// pictures' squares alone: a doll whose pictures give way to others of their size at the same
// place (a change of face) changes only in the squares where what they show differs; any other
// change of a draw changes where it was and where it is. Does no work on the pictures
// themselves: the paper-doll manager records the draws and unpacks what it needs first.
#pragma once

#include "Main/image.h"
#include "Toolkit/framechange.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// The dolls' draws of one frame, in drawing order.
struct RenaiDollDraws
{
    std::vector<RenaiDrawRecord> draws;
    // The squares of each draw's picture, null where unknown.
    std::vector<std::shared_ptr<const RenaiPixelTiles>> tiles;
    // Each doll drawn (only compared, never followed) and where its draws end in the list.
    std::vector<std::pair<const void*, std::size_t>> dollEnds;

    // Empties the lists and keeps their memory.
    void Clear();
};

// Appends the areas of a window of that size in pixels (the draws' places are fractions of it)
// where now draws otherwise than last. A pixel outside them all is drawn alike in both frames.
// Nothing when the draws are equal.
void RenaiDollDrawChanges(const RenaiDollDraws& now, const RenaiDollDraws& last, float width,
                          float height, std::vector<RenaiFrameArea>* areas);
