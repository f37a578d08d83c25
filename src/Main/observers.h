// What the engine bridge tells the client. Client objects implement the interfaces they need and
// register with RenaiEngine; they are told in registration order and are not owned.
#pragma once

class RenaiObserverEngineExtras
{
public:
    virtual void GameBegin() = 0;
    virtual void GameEnd() = 0;
    virtual void GameSessionBegin() = 0;
    virtual void GameSessionEnd() = 0;
    virtual void PeriodBegin() = 0;
    virtual void PeriodEnd() = 0;
    virtual void DateHasAdvanced() = 0;
    virtual void HaveEvent() = 0;
    virtual void HaveCmdBlock() = 0;
    virtual void HaveDialogue() = 0;

protected:
    ~RenaiObserverEngineExtras() = default;
};

class RenaiObserverGui
{
public:
    virtual void ActivityResult() = 0;

protected:
    ~RenaiObserverGui() = default;
};

class RenaiObserverFile
{
public:
    virtual void SlotSaved(int slot, bool autosave) = 0;
    virtual void SlotLoaded(int slot) = 0;

protected:
    ~RenaiObserverFile() = default;
};
