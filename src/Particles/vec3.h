// Small 3-vector for the particle kit (model space of the 3D projection).
#pragma once

#include <cmath>

namespace rpart {

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3& operator+=(const Vec3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    // Compares the components exactly, without tolerance; a vector holding NaN is not even equal
    // to itself.
    constexpr bool operator==(const Vec3&) const = default;

    constexpr float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vec3 Cross(const Vec3& o) const
    {
        // The order of operands matters: x cross y gives z, y cross x gives minus z. The result's
        // length is the area of the parallelogram the two span, which the triangle and rectangle
        // domains use for their size.
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr float LengthSquared() const { return Dot(*this); }
    float Length() const { return std::sqrt(LengthSquared()); }
};

}  // namespace rpart
