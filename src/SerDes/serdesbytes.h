// Little-endian access to byte buffers; the story-data formats store every number this way.
#pragma once

#include <cstdint>
#include <cstring>

inline void SerdesPutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// 0x12345678 is stored as 78 56 34 12. Shifting the value, rather than copying its memory, gives
// these bytes whatever the byte order of the host.
inline void SerdesPutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline void SerdesPutI16(uint8_t* p, int16_t v)
{
    SerdesPutU16(p, static_cast<uint16_t>(v));
}
inline void SerdesPutI32(uint8_t* p, int32_t v)
{
    SerdesPutU32(p, static_cast<uint32_t>(v));
}

inline void SerdesPutF32(uint8_t* p, float v)
{
    // memcpy takes the bit pattern without breaking the aliasing rules; 1.0f, which is 0x3F800000,
    // is stored as 00 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    SerdesPutU32(p, bits);
}

inline uint16_t SerdesGetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t SerdesGetU32(const uint8_t* p)
{
    // Each byte is widened before its shift. A plain p[3] << 24 would be computed in signed int,
    // where a byte of 0x80 or more reaches the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int16_t SerdesGetI16(const uint8_t* p)
{
    return static_cast<int16_t>(SerdesGetU16(p));
}
inline int32_t SerdesGetI32(const uint8_t* p)
{
    return static_cast<int32_t>(SerdesGetU32(p));
}

inline float SerdesGetF32(const uint8_t* p)
{
    uint32_t bits = SerdesGetU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
