/*
 * Describes regions of space that can produce random points, test whether a point lies inside and,
 * for some shapes, report their size. Flat shapes share one helper that turns a point into
 * coordinates along two edges. A union passes the work to its members, using their sizes as
 * weights when it generates, so a member's Size must be in proportion to the share of points it
 * should get.
 */
#include "Particles/domain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rpart {

namespace {

// Tolerance for points that lie on a line or a surface.
constexpr float theOnSurface = 1e-4f;

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Barycentric coordinates (u along e1, v along e2) of p's projection on the plane of the two
// edges; false when p is off the plane or the edges are degenerate.
bool PlaneCoordinates(const Vec3& origin, const Vec3& e1, const Vec3& e2, const Vec3& p, float& u,
                      float& v)
{
    const Vec3 n = e1.Cross(e2);
    const float nn = n.LengthSquared();
    // The cross product is zero when an edge has no length or the two are parallel; there is no
    // plane then, and the divisions below would fail.
    if (nn <= 0.0f)
    {
        return false;
    }
    const Vec3 d = p - origin;
    // n is not of unit length, so dividing by its length turns the dot product into a true
    // distance.
    const float off = d.Dot(n) / std::sqrt(nn);
    if (std::fabs(off) > theOnSurface)
    {
        return false;
    }
    // Solves d = u*e1 + v*e2 from its dot products with both edges, so the edges need not be
    // perpendicular. With e1 (2,0,0), e2 (0,1,0) and d (1,1,0), det is 4, u is 2/4 = 0.5 and v is
    // 4/4 = 1.
    const float d11 = e1.Dot(e1), d12 = e1.Dot(e2), d22 = e2.Dot(e2);
    const float dp1 = d.Dot(e1), dp2 = d.Dot(e2);
    const float det = d11 * d22 - d12 * d12;
    u = (d22 * dp1 - d12 * dp2) / det;
    v = (d11 * dp2 - d12 * dp1) / det;
    return true;
}

}  // namespace

bool PointDomain::Within(const Vec3& p) const
{
    return (p - myPoint).LengthSquared() <= theOnSurface * theOnSurface;
}

SphereDomain::SphereDomain(const Vec3& centre, float outerRadius, float innerRadius)
    : myCentre(centre),
      myOuter(std::max(outerRadius, innerRadius)),
      myInner(std::min(outerRadius, innerRadius))
{
    // A negative inner radius becomes a solid ball: radii 3 and -1 end as outer 3 and inner 0.
    myInner = std::max(myInner, 0.0f);
}

Vec3 SphereDomain::Generate(Rng& rng) const
{
    // Direction uniform on the unit sphere; radius with density r^2 between the two radii.
    const float z = 2.0f * rng.Uniform() - 1.0f;
    const float phi = 2.0f * std::numbers::pi_v<float> * rng.Uniform();
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float i3 = myInner * myInner * myInner;
    const float o3 = myOuter * myOuter * myOuter;
    // Volume grows with the cube of the radius, so the cube is what is drawn evenly. For radii 0
    // and 2 a draw of 0.125 gives cbrt(1) = 1, and the ball of radius 1 does hold an eighth of the
    // volume.
    const float r = std::cbrt(i3 + (o3 - i3) * rng.Uniform());
    return myCentre + Vec3(s * std::cos(phi), s * std::sin(phi), z) * r;
}

bool SphereDomain::Within(const Vec3& p) const
{
    const float d = (p - myCentre).Length();
    return d <= myOuter && d >= myInner;
}

float SphereDomain::Size() const
{
    return 4.0f / 3.0f * std::numbers::pi_v<float> *
           (myOuter * myOuter * myOuter - myInner * myInner * myInner);
}

Vec3 LineDomain::Generate(Rng& rng) const
{
    return myA + (myB - myA) * rng.Uniform();
}

bool LineDomain::Within(const Vec3& p) const
{
    const Vec3 ab = myB - myA;
    const float len2 = ab.LengthSquared();
    // Clamping picks the nearest point of the segment, so points beyond an end are measured from
    // that end. If both ends coincide, t is 0 and the test is against myA.
    const float t = len2 > 0.0f ? Clamp01((p - myA).Dot(ab) / len2) : 0.0f;
    return (p - (myA + ab * t)).LengthSquared() <= theOnSurface * theOnSurface;
}

// Sorts each axis by itself, so any two opposite corners will do: (3,0,0) and (1,2,5) give (1,0,0)
// to (3,2,5).
BoxDomain::BoxDomain(const Vec3& a, const Vec3& b)
    : myMin(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
      myMax(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z))
{}

Vec3 BoxDomain::Generate(Rng& rng) const
{
    const Vec3 d = myMax - myMin;
    const float u = rng.Uniform(), v = rng.Uniform(), w = rng.Uniform();
    return {myMin.x + d.x * u, myMin.y + d.y * v, myMin.z + d.z * w};
}

bool BoxDomain::Within(const Vec3& p) const
{
    return p.x >= myMin.x && p.x <= myMax.x && p.y >= myMin.y && p.y <= myMax.y && p.z >= myMin.z &&
           p.z <= myMax.z;
}

float BoxDomain::Size() const
{
    const Vec3 d = myMax - myMin;
    return d.x * d.y * d.z;
}

Vec3 TriangleDomain::Generate(Rng& rng) const
{
    // Uniform over the area: fold the unit square onto the triangle.
    float u = rng.Uniform(), v = rng.Uniform();
    // A pair beyond the diagonal is mirrored back, which keeps the spread even without a new draw:
    // 0.8 and 0.6 become 0.2 and 0.4.
    if (u + v > 1.0f)
    {
        u = 1.0f - u;
        v = 1.0f - v;
    }
    return myP0 + (myP1 - myP0) * u + (myP2 - myP0) * v;
}

bool TriangleDomain::Within(const Vec3& p) const
{
    float u = 0.0f, v = 0.0f;
    // Allows for rounding at the edges; it is a fraction of an edge, not a distance.
    constexpr float slack = 1e-5f;
    return PlaneCoordinates(myP0, myP1 - myP0, myP2 - myP0, p, u, v) && u >= -slack &&
           v >= -slack && u + v <= 1.0f + slack;
}

Vec3 RectangleDomain::Generate(Rng& rng) const
{
    const float u = rng.Uniform(), v = rng.Uniform();
    return myCorner + myU * u + myV * v;
}

bool RectangleDomain::Within(const Vec3& p) const
{
    float u = 0.0f, v = 0.0f;
    constexpr float slack = 1e-5f;
    return PlaneCoordinates(myCorner, myU, myV, p, u, v) && u >= -slack && v >= -slack &&
           u <= 1.0f + slack && v <= 1.0f + slack;
}

UnionDomain::UnionDomain(const UnionDomain& other)
{
    // Clones the members so that the copy has its own.
    for (const auto& m : other.myMembers)
    {
        myMembers.push_back(m->Clone());
    }
}

Vec3 UnionDomain::Generate(Rng& rng) const
{
    if (myMembers.empty())
    {
        return {};
    }
    const float total = Size();
    if (total <= 0.0f)
    {
        // With no size to weigh by, each member is equally likely; the min keeps the index in
        // range if the product rounds up to the count.
        const size_t i =
            std::min(myMembers.size() - 1, static_cast<size_t>(rng.Uniform() * myMembers.size()));
        return myMembers[i]->Generate(rng);
    }
    // Walks through the sizes until the pick is used up. For sizes 1 and 3 a draw of 0.5 gives 2,
    // then 1, then -2, so the second member is chosen.
    float pick = rng.Uniform() * total;
    for (const auto& m : myMembers)
    {
        pick -= m->Size();
        if (pick < 0.0f)
        {
            return m->Generate(rng);
        }
    }
    // Reached when rounding leaves the pick at zero or just above after the last member.
    return myMembers.back()->Generate(rng);
}

bool UnionDomain::Within(const Vec3& p) const
{
    return std::any_of(myMembers.begin(), myMembers.end(),
                       [&](const auto& m) { return m->Within(p); });
}

float UnionDomain::Size() const
{
    float total = 0.0f;
    for (const auto& m : myMembers)
    {
        // A plain sum: space covered by two members counts twice, and Generate fills it more
        // densely to match.
        total += m->Size();
    }
    return total;
}

}  // namespace rpart
