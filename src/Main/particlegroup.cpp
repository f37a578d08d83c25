#include "Main/particlegroup.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "Main/config.h"
#include "Main/model.h"
#include "Main/projection.h"
#include "Toolkit/frameclip.h"
#include "Utilities/assertion.h"

const float RenaiParticleGroup::theGravity = -0.004f;

const EgDate RenaiParticleGroup::theSpringEquinox(1, 3, 21);
const EgDate RenaiParticleGroup::theSummerSolstice(1, 6, 21);
const EgDate RenaiParticleGroup::theAutumnEquinox(1, 9, 23);
const EgDate RenaiParticleGroup::theWinterSolstice(1, 12, 22);
const CEGUI::Colour RenaiParticleGroup::theColorSpring(0.898f, 0.651f, 0.808f, 1.0f);
const CEGUI::Colour RenaiParticleGroup::theColorSummer(0.553f, 0.847f, 0.396f, 1.0f);
const CEGUI::Colour RenaiParticleGroup::theColorAutumn(0.933f, 0.518f, 0.173f, 1.0f);
const CEGUI::Colour RenaiParticleGroup::theColorWinter(0.419f, 0.725f, 0.973f, 1.0f);

EgDate (*RenaiParticleGroup::theCurrentDateSource)() = nullptr;

RenaiParticleGroup::RenaiParticleGroup() = default;

RenaiParticleGroup::~RenaiParticleGroup()
{
    if (myInitialised)
    {
        myContext->DeleteGroup(myGroupHandle);
    }
}

int RenaiParticleGroup::Init(int maxParticles, RenaiModel* model, bool lit, bool spin,
                             unsigned long lifespan)
{
    // The kit group lives in the context of the list the group was added to.
    RENAI_ASSERT(myContext != nullptr);
    RENAI_ASSERT(!myInitialised);
    myModel = model;
    myLit = lit;
    mySpin = spin;
    myLifespan = lifespan;
    myGroupHandle = myContext->GenGroup(maxParticles > 0 ? static_cast<size_t>(maxParticles) : 0);
    myInitialised = true;
    return 0;
}

void RenaiParticleGroup::SetColor(const CEGUI::Colour& color)
{
    myColor = color;
}

rpart::Context* RenaiParticleGroup::GetContext()
{
    return myContext;
}

rpart::Group* RenaiParticleGroup::GetKitGroup() const
{
    return myInitialised ? myContext->Get(myGroupHandle) : nullptr;
}

namespace {
// Where a particle's model can draw: it turns inside a sphere around the particle, and the cube
// around that sphere is projected as Switch3D projects it. False when a corner lies nearer than
// the near plane and projects nowhere.
bool ParticleArea(const rpart::Vec3& at, float radius, float width, float height,
                  RenaiFrameArea* area)
{
    *area = {width, height, 0.0f, 0.0f};
    for (int corner = 0; corner < 8; ++corner)
    {
        const float x = at.x + ((corner & 1) != 0 ? radius : -radius);
        const float y = at.y + ((corner & 2) != 0 ? radius : -radius);
        const float z = at.z + ((corner & 4) != 0 ? radius : -radius);
        float sx = 0.0f;
        float sy = 0.0f;
        if (!ProjectToScreen(x, y, z, width, height, &sx, &sy))
            return false;
        *area = {std::min(area->left, sx), std::min(area->top, sy), std::max(area->right, sx),
                 std::max(area->bottom, sy)};
    }
    return true;
}
}  // namespace

void RenaiParticleGroup::Tick()
{
    ++myTickCount;
    rpart::Group* group = GetKitGroup();
    if (myLifespan != 0 && group != nullptr)
    {
        group->KillOld(static_cast<float>(myLifespan));
    }
}

void RenaiParticleGroup::Draw()
{
    const rpart::Group* group = GetKitGroup();
    if (group == nullptr || group->Size() == 0 || myModel == nullptr)
    {
        return;
    }
    // One draw for the whole group, in the lighting set here: a draw per particle, with the
    // lighting switched around each, made the software renderer keep a copy of its whole drawing
    // state for every particle until the frame was out.
    Switch3D(myLit);
    const rpart::Particle* particles = group->Data();
    RenaiConfig* config = RenaiConfig::GetSingleton();
    const float width = static_cast<float>(config->GetInt("ScreenWidth"));
    const float height = static_cast<float>(config->GetInt("ScreenHeight"));
    // Without a lifespan the first particle keeps the colour it finds; the rest are white.
    GLfloat colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (myLifespan == 0)
        glGetFloatv(GL_CURRENT_COLOR, colour);
    myBatch.Begin(*myModel);
    for (size_t i = 0; i < group->Size(); ++i)
    {
        const rpart::Particle& p = particles[i];
        // A frame drawn by areas draws each particle only in the areas it meets.
        RenaiFrameArea area;
        if (RenaiHasFrameClip() &&
            ParticleArea(p.pos, myModel->GetRadius(), width, height, &area) &&
            !RenaiFrameClipMeets(area))
            continue;
        const float speed = p.rvel.Length();
        const float angle = mySpin && speed > 0.0f ? static_cast<float>(myTickCount) * speed : 0.0f;
        if (myLifespan != 0)
        {
            const float fade = 1.0f - p.age / static_cast<float>(myLifespan);
            colour[0] = myColor.getRed();
            colour[1] = myColor.getGreen();
            colour[2] = myColor.getBlue();
            colour[3] = myColor.getAlpha() * fade;
        }
        myBatch.Add(p.pos, angle, p.rvel, colour);
        colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    }
    myBatch.Draw();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    Switch2D();
}

bool RenaiParticleGroup::AddDrawnAreas(std::vector<RenaiFrameArea>* areas, float width,
                                       float height) const
{
    const rpart::Group* group = GetKitGroup();
    if (group == nullptr || group->Size() == 0 || myModel == nullptr)
        return true;
    const rpart::Particle* particles = group->Data();
    for (size_t i = 0; i < group->Size(); ++i)
    {
        RenaiFrameArea area;
        if (!ParticleArea(particles[i].pos, myModel->GetRadius(), width, height, &area))
            return false;
        areas->push_back(area);
    }
    return true;
}

void RenaiParticleGroup::SetCurrentDateSource(EgDate (*source)())
{
    theCurrentDateSource = source;
}

CEGUI::Colour RenaiParticleGroup::theSeasonalColor()
{
    if (theCurrentDateSource == nullptr)
    {
        return CEGUI::Colour(1.0f, 1.0f, 1.0f, 1.0f);
    }
    return SeasonalColorFor(theCurrentDateSource());
}

CEGUI::Colour RenaiParticleGroup::SeasonalColorFor(const EgDate& date)
{
    // Normalised through the scalar so that any date falls into one interval below.
    EgDate d(date.GetScalar());
    d.year = 1;
    const int scalar = d.GetScalar();

    struct Interval
    {
        EgDate start;
        EgDate end;
        const CEGUI::Colour* from;
        const CEGUI::Colour* to;
    };
    const Interval intervals[] = {
        {EgDate(0, 12, 22), theSpringEquinox, &theColorWinter, &theColorSpring},
        {theSpringEquinox, theSummerSolstice, &theColorSpring, &theColorSummer},
        {theSummerSolstice, theAutumnEquinox, &theColorSummer, &theColorAutumn},
        {theAutumnEquinox, theWinterSolstice, &theColorAutumn, &theColorWinter},
        {theWinterSolstice, EgDate(2, 3, 21), &theColorWinter, &theColorSpring},
    };
    for (const Interval& in : intervals)
    {
        const int start = in.start.GetScalar();
        const int end = in.end.GetScalar();
        if (scalar > start && scalar <= end)
        {
            const float f = static_cast<float>(scalar - start) / static_cast<float>(end - start);
            const CEGUI::Colour& a = *in.from;
            const CEGUI::Colour& b = *in.to;
            return CEGUI::Colour(a.getRed() + (b.getRed() - a.getRed()) * f,
                                 a.getGreen() + (b.getGreen() - a.getGreen()) * f,
                                 a.getBlue() + (b.getBlue() - a.getBlue()) * f,
                                 a.getAlpha() + (b.getAlpha() - a.getAlpha()) * f);
        }
    }
    RENAI_ASSERT(false);
    return theColorWinter;
}
