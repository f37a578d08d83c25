/*
 * Checks who an engine notifies, and in which order, when observers are registered twice, added or
 * deleted, also while a notification is still walking the list. DollObserver registers itself when
 * built and deregisters itself when destroyed, so building or deleting one inside a callback
 * changes the list being walked. Calls are appended to a log shared by the observers of a test,
 * and comparing that log shows both order and number. Engine and log are declared before the
 * observers because a DollObserver uses both by reference until it is destroyed.
 */
#include "Engine/egobservers.h"

#include <gtest/gtest.h>

#include "recordingobserver.h"
#include "scripttestsupport.h"

namespace {

// A paper-doll observer whose call can register or remove other observers of the same list.
class DollObserver : public EgObserverPaperdoll
{
public:
    DollObserver(EgSerdes& engine, std::vector<std::string>& log, std::string name)
        : myEngine(engine), myLog(log), myName(std::move(name))
    {
        myEngine.RegisterObserverPaperdoll(this);
    }
    virtual ~DollObserver() { myEngine.DeregisterObserverPaperdoll(this); }

    void CmdSetCharacterOutfit(uint32_t, int) override
    {
        // The name is logged before the hook runs, because the hook may delete this observer and
        // myName with it.
        myLog.push_back(myName);
        if (myOnCall)
        {
            myOnCall();
        }
    }
    void CmdSetCharacterExpression(uint32_t, int, bool) override {}
    void CmdSetCharacterPosition(uint32_t, short, bool) override {}
    void CmdSetCharacterOrientation(uint32_t, int, bool) override {}
    void CmdSetCharacterAlpha(uint32_t, double, bool) override {}
    void CmdFadeCharacter(uint32_t, bool, bool) override {}
    void CmdPlaceInBackOf(uint32_t, uint32_t) override {}
    void CmdPlaceInFrontOf(uint32_t, uint32_t) override {}
    void CmdResetPaperdolls() override {}

    std::function<void()> myOnCall;

private:
    EgSerdes& myEngine;
    std::vector<std::string>& myLog;
    std::string myName;
};

TEST(EgObserversTest, CalledInRegistrationOrderTwiceWhenRegisteredTwice)
{
    ScriptTestEngine engine;
    std::vector<std::string> calls;
    RecordingObserver first(&calls), second(&calls);
    engine.RegisterObserverText(&first);
    engine.RegisterObserverText(&second);
    engine.RegisterObserverText(&first);
    engine.NotifyCmdSayText(7, "Ann", "Hello", "v1");
    // Both observers write the same text, so only the number can be checked here: first, second,
    // first makes 3.
    EXPECT_EQ(calls.size(), 3u);

    // One deregistration removes every occurrence; the other observer stays.
    calls.clear();
    engine.DeregisterObserverText(&first);
    engine.NotifyCmdSayText(7, "Ann", "Hi", "");
    EXPECT_EQ(calls, (std::vector<std::string>{"CmdSayText(7,Ann,Hi,)"}));

    // A notification without observers of its interface does nothing.
    calls.clear();
    // The observer still registered listens for text only, so these two notifications find no one
    // to call.
    engine.NotifyCmdPrint("x");
    engine.NotifyCmdEnterArc(1);
    EXPECT_TRUE(calls.empty());
}

TEST(EgObserversTest, OrderAcrossObserversIsRegistrationOrder)
{
    ScriptTestEngine engine;
    std::vector<std::string> log;
    DollObserver a(engine, log, "a"), b(engine, log, "b"), c(engine, log, "c");
    engine.NotifyCmdSetCharacterOutfit(1, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(EgObserversTest, ObserverCreatedDuringWalkIsCalledFromTheNextNotification)
{
    ScriptTestEngine engine;
    std::vector<std::string> log;
    std::unique_ptr<DollObserver> created;
    DollObserver creator(engine, log, "creator");
    creator.myOnCall = [&] {
        // Without this guard the second notification would replace the observer made by the first
        // one.
        if (!created)
        {
            created = std::make_unique<DollObserver>(engine, log, "created");
        }
    };
    engine.NotifyCmdSetCharacterOutfit(1, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"creator"}));
    engine.NotifyCmdSetCharacterOutfit(1, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"creator", "creator", "created"}));
}

TEST(EgObserversTest, ObserverDeletedDuringWalkIsNotCalled)
{
    ScriptTestEngine engine;
    std::vector<std::string> log;
    // Registered first, so its hook runs before the walk reaches the other two.
    DollObserver resetter(engine, log, "resetter");
    auto* later = new DollObserver(engine, log, "later");
    auto* last = new DollObserver(engine, log, "last");
    resetter.myOnCall = [&] {
        delete later;  // deregisters itself in the middle of the walk
        later = nullptr;
    };
    engine.NotifyCmdSetCharacterOutfit(1, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"resetter", "last"}));

    // The observer removes itself during its own call, then the list is compacted.
    log.clear();
    resetter.myOnCall = nullptr;
    last->myOnCall = [&] {
        // The lambda and its captures live in the object's myOnCall, so last is cleared first and
        // the delete goes through a local copy.
        DollObserver* self = last;
        last = nullptr;
        delete self;  // nothing of the call may be touched after this
    };
    engine.NotifyCmdSetCharacterOutfit(1, 2);
    // Only resetter is left for this second call, which gives the single trailing name in the log.
    engine.NotifyCmdSetCharacterOutfit(1, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"resetter", "last", "resetter"}));
}

}  // namespace
