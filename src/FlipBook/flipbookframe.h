// One entry of a mouth flip book: a logical mouth frame and the ticks it is held. Stored in lip
// data and flip-book files as 4 bytes, little-endian: frame, then duration.
#pragma once

#include <cstdint>
#include <cstdio>

class FlipBookFrame
{
public:
    static constexpr std::size_t theRecordSize = 4;

    FlipBookFrame(std::uint16_t frame = 0, std::uint16_t duration = 0)
        : myFrame(frame), myDuration(duration)
    {}
    ~FlipBookFrame() {}

    // One 4-byte item to or from the stream; 0 when exactly one item was transferred, else -1.
    int Write(std::FILE* file) const;
    int Read(std::FILE* file);
    // Fills the record from the 4 bytes at buffer; returns buffer + 4.
    const std::uint8_t* CreateFromBuffer(const std::uint8_t* buffer);

    std::uint16_t myFrame;
    std::uint16_t myDuration;
};

static_assert(sizeof(FlipBookFrame) == FlipBookFrame::theRecordSize);
