/*
 * Converts an entry to and from its four stored bytes, one at a time, so the format does not
 * depend on the byte order of the machine. Write and Read go through Encode and CreateFromBuffer,
 * which must stay mirror images.
 */
#include "FlipBook/flipbookframe.h"

namespace {
void Encode(const FlipBookFrame& frame, std::uint8_t* bytes)
{
    // Low byte first: 0x0102 is stored as 02 01.
    bytes[0] = static_cast<std::uint8_t>(frame.myFrame & 0xff);
    bytes[1] = static_cast<std::uint8_t>(frame.myFrame >> 8);
    bytes[2] = static_cast<std::uint8_t>(frame.myDuration & 0xff);
    bytes[3] = static_cast<std::uint8_t>(frame.myDuration >> 8);
}
}  // namespace

int FlipBookFrame::Write(std::FILE* file) const
{
    std::uint8_t bytes[theRecordSize];
    Encode(*this, bytes);
    return std::fwrite(bytes, sizeof(bytes), 1, file) == 1 ? 0 : -1;
}

int FlipBookFrame::Read(std::FILE* file)
{
    std::uint8_t bytes[theRecordSize];
    // A partial record also fails, leaving both fields unchanged.
    if (std::fread(bytes, sizeof(bytes), 1, file) != 1)
        return -1;
    CreateFromBuffer(bytes);
    return 0;
}

const std::uint8_t* FlipBookFrame::CreateFromBuffer(const std::uint8_t* buffer)
{
    myFrame = static_cast<std::uint16_t>(buffer[0] | (buffer[1] << 8));
    myDuration = static_cast<std::uint16_t>(buffer[2] | (buffer[3] << 8));
    return buffer + theRecordSize;
}
