// An engine-observer registration held as a value: registers an observer with the story engine
// and deregisters it when it goes, so an observer never outlives its registration. One member
// per observer kind, declared after whatever the observer's calls touch:
//
//     RenaiObserverRegistration<EgObserverText> myTextObserver{this};
//     RenaiObserverRegistration<RenaiObserverGui> myGuiObserver{this};
//
// If the engine is already gone (the end of the process), there is nothing to deregister from.
#pragma once

#include "Main/engine.h"

#include <utility>

// How each observer kind is registered: one row per kind.
template <class Observer>
struct RenaiObserverCalls;

#define RENAI_OBSERVER_CALLS(Observer, Kind)                                            \
    template <>                                                                         \
    struct RenaiObserverCalls<Observer>                                                 \
    {                                                                                   \
        static void Register(RenaiEngine* e, Observer* o) { e->Register##Kind(o); }     \
        static void Deregister(RenaiEngine* e, Observer* o) { e->Deregister##Kind(o); } \
    };

RENAI_OBSERVER_CALLS(EgObserverEvent, ObserverEvent)
RENAI_OBSERVER_CALLS(EgObserverArc, ObserverArc)
RENAI_OBSERVER_CALLS(EgObserverActivity, ObserverActivity)
RENAI_OBSERVER_CALLS(EgObserverCalendar, ObserverCalendar)
RENAI_OBSERVER_CALLS(EgObserverText, ObserverText)
RENAI_OBSERVER_CALLS(EgObserverAudio, ObserverAudio)
RENAI_OBSERVER_CALLS(EgObserverBackground, ObserverBackground)
RENAI_OBSERVER_CALLS(EgObserverPaperdoll, ObserverPaperdoll)
RENAI_OBSERVER_CALLS(EgObserverWidget, ObserverWidget)
RENAI_OBSERVER_CALLS(EgObserverAnimation, ObserverAnimation)
RENAI_OBSERVER_CALLS(EgObserverVariable, ObserverVariable)
RENAI_OBSERVER_CALLS(EgObserverStat, ObserverStat)
RENAI_OBSERVER_CALLS(EgObserverDebug, ObserverDebug)
RENAI_OBSERVER_CALLS(EgObserverResource, ObserverResource)
RENAI_OBSERVER_CALLS(EgObserverCustom, ObserverCustom)
RENAI_OBSERVER_CALLS(EgObserverFlowControl, ObserverFlowControl)
RENAI_OBSERVER_CALLS(EgObserverDecal, ObserverDecal)
RENAI_OBSERVER_CALLS(EgObserverMiscellaneous, ObserverMiscellaneous)
RENAI_OBSERVER_CALLS(RenaiObserverEngineExtras, ObserverEngineExtras)
RENAI_OBSERVER_CALLS(RenaiObserverGui, ObserverGui)
RENAI_OBSERVER_CALLS(RenaiObserverFile, ObserverFile)

#undef RENAI_OBSERVER_CALLS

template <class Observer>
class RenaiObserverRegistration
{
public:
    RenaiObserverRegistration() = default;
    explicit RenaiObserverRegistration(Observer* observer) { Register(observer); }
    ~RenaiObserverRegistration() { Deregister(); }

    RenaiObserverRegistration(RenaiObserverRegistration&& other) noexcept
        : myObserver(std::exchange(other.myObserver, nullptr))
    {}
    RenaiObserverRegistration& operator=(RenaiObserverRegistration&& other) noexcept
    {
        if (this != &other)
        {
            Deregister();
            myObserver = std::exchange(other.myObserver, nullptr);
        }
        return *this;
    }
    RenaiObserverRegistration(const RenaiObserverRegistration&) = delete;
    RenaiObserverRegistration& operator=(const RenaiObserverRegistration&) = delete;

    // Replaces any earlier registration of this value.
    void Register(Observer* observer)
    {
        Deregister();
        RenaiEngine* engine = RenaiEngine::GetSingleton();
        if (observer == nullptr || engine == nullptr)
            return;
        RenaiObserverCalls<Observer>::Register(engine, observer);
        myObserver = observer;
    }

    void Deregister()
    {
        Observer* observer = std::exchange(myObserver, nullptr);
        if (observer == nullptr)
            return;
        // Null once the engine is gone; its lists went with it.
        if (RenaiEngine* engine = RenaiEngine::GetSingleton())
            RenaiObserverCalls<Observer>::Deregister(engine, observer);
    }

    bool IsRegistered() const { return myObserver != nullptr; }

private:
    Observer* myObserver = nullptr;  // not owned
};
