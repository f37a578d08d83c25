// Domains of the particle kit: regions that generate points (for emission and initial
// velocities) and answer whether a point lies within them (for sinks).
#pragma once

#include <memory>
#include <vector>

#include "Particles/rng.h"
#include "Particles/vec3.h"

namespace rpart {

class Domain
{
public:
    virtual ~Domain() = default;
    virtual Vec3 Generate(Rng& rng) const = 0;
    virtual bool Within(const Vec3& p) const = 0;
    // Length, area or volume; a union picks its members in proportion to it.
    virtual float Size() const = 0;
    virtual std::unique_ptr<Domain> Clone() const = 0;
};

class PointDomain : public Domain
{
public:
    explicit PointDomain(const Vec3& p) : myPoint(p) {}
    Vec3 Generate(Rng&) const override { return myPoint; }
    bool Within(const Vec3& p) const override;
    float Size() const override { return 0.0f; }
    std::unique_ptr<Domain> Clone() const override { return std::make_unique<PointDomain>(*this); }

private:
    Vec3 myPoint;
};

// Solid shell between the inner and the outer radius (inner 0: a full ball).
class SphereDomain : public Domain
{
public:
    SphereDomain(const Vec3& centre, float outerRadius, float innerRadius = 0.0f);
    Vec3 Generate(Rng& rng) const override;
    bool Within(const Vec3& p) const override;
    float Size() const override;
    std::unique_ptr<Domain> Clone() const override { return std::make_unique<SphereDomain>(*this); }

private:
    Vec3 myCentre;
    float myOuter, myInner;
};

class LineDomain : public Domain
{
public:
    LineDomain(const Vec3& a, const Vec3& b) : myA(a), myB(b) {}
    Vec3 Generate(Rng& rng) const override;
    bool Within(const Vec3& p) const override;
    float Size() const override { return (myB - myA).Length(); }
    std::unique_ptr<Domain> Clone() const override { return std::make_unique<LineDomain>(*this); }

private:
    Vec3 myA, myB;
};

// Axis-aligned box between two opposite corners, given in any order.
class BoxDomain : public Domain
{
public:
    BoxDomain(const Vec3& a, const Vec3& b);
    Vec3 Generate(Rng& rng) const override;
    bool Within(const Vec3& p) const override;
    float Size() const override;
    std::unique_ptr<Domain> Clone() const override { return std::make_unique<BoxDomain>(*this); }

private:
    Vec3 myMin, myMax;
};

// Half-space: within means on the side the normal points to (or on the plane).
class PlaneDomain : public Domain
{
public:
    PlaneDomain(const Vec3& point, const Vec3& normal) : myPoint(point), myNormal(normal) {}
    Vec3 Generate(Rng&) const override { return myPoint; }
    bool Within(const Vec3& p) const override { return (p - myPoint).Dot(myNormal) >= 0.0f; }
    float Size() const override { return 0.0f; }
    std::unique_ptr<Domain> Clone() const override { return std::make_unique<PlaneDomain>(*this); }

private:
    Vec3 myPoint, myNormal;
};

class TriangleDomain : public Domain
{
public:
    TriangleDomain(const Vec3& p0, const Vec3& p1, const Vec3& p2) : myP0(p0), myP1(p1), myP2(p2) {}
    Vec3 Generate(Rng& rng) const override;
    bool Within(const Vec3& p) const override;
    float Size() const override { return 0.5f * (myP1 - myP0).Cross(myP2 - myP0).Length(); }
    std::unique_ptr<Domain> Clone() const override
    {
        return std::make_unique<TriangleDomain>(*this);
    }

private:
    Vec3 myP0, myP1, myP2;
};

// Parallelogram from a corner and two edge vectors.
class RectangleDomain : public Domain
{
public:
    RectangleDomain(const Vec3& corner, const Vec3& u, const Vec3& v)
        : myCorner(corner), myU(u), myV(v)
    {}
    Vec3 Generate(Rng& rng) const override;
    bool Within(const Vec3& p) const override;
    float Size() const override { return myU.Cross(myV).Length(); }
    std::unique_ptr<Domain> Clone() const override
    {
        return std::make_unique<RectangleDomain>(*this);
    }

private:
    Vec3 myCorner, myU, myV;
};

// Uniform over its members: each is picked in proportion to its size (equally when all are 0).
class UnionDomain : public Domain
{
public:
    UnionDomain() = default;
    UnionDomain(const UnionDomain& other);
    UnionDomain& operator=(const UnionDomain&) = delete;
    void Add(const Domain& member) { myMembers.push_back(member.Clone()); }
    Vec3 Generate(Rng& rng) const override;
    bool Within(const Vec3& p) const override;
    float Size() const override;
    std::unique_ptr<Domain> Clone() const override { return std::make_unique<UnionDomain>(*this); }

private:
    std::vector<std::unique_ptr<Domain>> myMembers;
};

}  // namespace rpart
