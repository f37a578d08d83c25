// Movers without a duration of their own: a parallel group of child movers and a delayed call.
#pragma once

#include "Main/widgetmover.h"

#include <vector>

class RenaiWidgetMoverMeta : public RenaiWidgetMover
{
public:
    RenaiWidgetMoverMeta(CEGUI::Window* window, int delay, bool lockEngine);
    int NumTicksUntilDone() override;
};

class RenaiWidgetMoverComposite : public RenaiWidgetMoverMeta
{
public:
    RenaiWidgetMoverComposite(int delay, bool lockEngine);
    ~RenaiWidgetMoverComposite() override;

    // Children are added before the composite goes to the manager, which looks at their windows
    // once, when the composite is added.
    virtual void AddMover(RenaiWidgetMover* mover);
    void CollectWindows(std::vector<CEGUI::Window*>& windows) const override;
    bool Hides(const CEGUI::Window* window) const override;
    // The children's callbacks too: they would run when the composite deletes them.
    void ClearCallbacks() override;

    int NumTicksUntilDone() override;
    bool IsDone() override;
    void OnInit() override;
    void OnTick() override;

protected:
    bool StepsMarkTheirChanges() const override;

private:
    std::vector<RenaiWidgetMover*> myMovers;  // owned, in the order of AddMover
};

class RenaiWidgetMoverTrigger : public RenaiWidgetMoverMeta
{
public:
    typedef void (*TriggerFunction)(CEGUI::Window* window, void* data);

    RenaiWidgetMoverTrigger(CEGUI::Window* window, TriggerFunction fn, void* data, int delay);

    bool IsDone() override;
    void OnInit() override;
    void OnTick() override;

protected:
    bool StepsMarkTheirChanges() const override;

private:
    TriggerFunction myFunction;
    void* myData;
    bool myDone;
};
