// One particle effect: a kit group in one of the particle manager's contexts, the model drawn per
// particle, a lifespan, a colour and the per-tick actions of the effect. Created with new by its
// owner, added to a manager list before Init; the manager deletes it once Done() is true.
#pragma once

#include <CEGUI/Colour.h>

#include "Engine/egdate.h"
#include "Particles/context.h"
#include "Main/modelbatch.h"
#include "Toolkit/framechange.h"

#include <vector>

class RenaiModel;

class RenaiParticleGroup
{
public:
    RenaiParticleGroup();
    RenaiParticleGroup(const RenaiParticleGroup&) = delete;
    RenaiParticleGroup& operator=(const RenaiParticleGroup&) = delete;
    virtual ~RenaiParticleGroup();

    // Creates the kit group of capacity maxParticles in the context the group was added to.
    virtual int Init(int maxParticles, RenaiModel* model, bool lit, bool spin,
                     unsigned long lifespan);
    virtual void SetColor(const CEGUI::Colour& color);
    virtual rpart::Context* GetContext();
    virtual void Draw();
    // Adds where Draw draws on a screen of that size; false when the group cannot tell.
    virtual bool AddDrawnAreas(std::vector<RenaiFrameArea>* areas, float width, float height) const;
    virtual void Tick();
    virtual bool Done() = 0;

    // The kit group, or null before Init.
    rpart::Group* GetKitGroup() const;
    unsigned GetTickCount() const { return myTickCount; }
    const CEGUI::Colour& GetColor() const { return myColor; }

    static const float theGravity;

    static const EgDate theSpringEquinox;
    static const EgDate theSummerSolstice;
    static const EgDate theAutumnEquinox;
    static const EgDate theWinterSolstice;
    static const CEGUI::Colour theColorSpring;
    static const CEGUI::Colour theColorSummer;
    static const CEGUI::Colour theColorAutumn;
    static const CEGUI::Colour theColorWinter;

    // The tint of the current game date (from the date source), or opaque white without one.
    static CEGUI::Colour theSeasonalColor();
    // The tint of a date: only month and day count.
    static CEGUI::Colour SeasonalColorFor(const EgDate& date);
    // The engine bridge installs its reader of the current game date; null removes it.
    static void SetCurrentDateSource(EgDate (*source)());

private:
    friend class RenaiParticleManager;

protected:
    bool myInitialised = false;
    int myGroupHandle = 0;
    RenaiModel* myModel = nullptr;  // not owned
    bool mySpin = false;
    unsigned long myLifespan = 0;         // ticks; 0: particles neither age out nor fade
    rpart::Context* myContext = nullptr;  // the manager's context this group was added to
    unsigned myTickCount = 0;
    bool myLit = false;
    CEGUI::Colour myColor{1.0f, 1.0f, 1.0f, 1.0f};

private:
    RenaiModelBatch myBatch;  // the particles of one Draw; kept for its buffers
    static EgDate (*theCurrentDateSource)();
};
