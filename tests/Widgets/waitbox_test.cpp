// The resource loader and its wait box on the real cache files and skin: bursts, threads and
// busy counts, voices with their lip data, frees, and when the box shows. A gate in front of
// the cache's load lets a test hold the loader thread on a name for as long as it likes.
#include "widgetfixture.h"

#include "Datafile/lod.h"
#include "Main/screen.h"
#include "Main/screenmanager.h"
#include "Main/widgetwaitbox.h"
#include "Utilities/workers.h"

#include <CEGUI/CEGUI.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kPicture = "BACKGROUNDCLASSROOM_PNG";
const char* const kVoice = "VOICEANGELWELCOME0_OGG";
const char* const kLip = "VOICEANGELWELCOME0_LIP";

// The loads the thread has started, and a gate that holds each one until it is let through.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> started;
    std::vector<std::string> finished;
    bool open = true;
};
Gate theGate;

int GatedLoad(const char* name)
{
    std::unique_lock<std::mutex> lock(theGate.mutex);
    theGate.started.push_back(name);
    theGate.changed.notify_all();
    theGate.changed.wait(lock, [] { return theGate.open; });
    lock.unlock();
    const int result = DfLodLoad(name);
    lock.lock();
    theGate.finished.push_back(name);
    theGate.changed.notify_all();
    return result;
}

// A current screen whose fade the test sets.
class StillScreen : public RenaiScreen
{
public:
    StillScreen() : RenaiScreen("layouts/quitbox.layout", "waitbox") {}
    void Show() override {}
    void Hide() override {}
    void FadeIn(bool) override {}
    bool IsFaded() override { return myFaded; }
    bool myFaded = true;
};

class WaitBoxTest : public WidgetTest
{
protected:
    static void SetUpTestSuite()
    {
        theScreen = new StillScreen;
        RenaiScreenManager::get_instance()->AddScreen("WaitBoxTest", theScreen);
        RenaiScreenManager::GetSingleton()->ShowScreen("WaitBoxTest", false);
    }
    static void TearDownTestSuite()
    {
        RenaiScreenManager::GetSingleton()->UnregisterScreen("WaitBoxTest");
        theScreen = nullptr;
    }

    void SetUp() override
    {
        WidgetTest::SetUp();
        theScreen->myFaded = true;
        {
            std::lock_guard<std::mutex> lock(theGate.mutex);
            theGate.started.clear();
            theGate.finished.clear();
            theGate.open = true;
        }
        RenaiWidgetWaitBox::SetLoadFunction(&GatedLoad);
        myBox = std::make_unique<RenaiWidgetWaitBox>(false);
        myBox->SetParent(Root());
        myLogStart = LogText().size();
    }

    void TearDown() override
    {
        Open();
        myBox.reset();
        RenaiWidgetWaitBox::SetLoadFunction(nullptr);
        WidgetTest::TearDown();
    }

    static void Close()
    {
        std::lock_guard<std::mutex> lock(theGate.mutex);
        theGate.open = false;
    }
    static void Open()
    {
        std::lock_guard<std::mutex> lock(theGate.mutex);
        theGate.open = true;
        theGate.changed.notify_all();
    }
    // Waits until the thread has started its n-th load.
    static void AwaitStarted(size_t n)
    {
        std::unique_lock<std::mutex> lock(theGate.mutex);
        ASSERT_TRUE(theGate.changed.wait_for(lock, std::chrono::seconds(10),
                                             [n] { return theGate.started.size() >= n; }));
    }
    static std::vector<std::string> Finished()
    {
        std::lock_guard<std::mutex> lock(theGate.mutex);
        return theGate.finished;
    }

    // One tick of the game screen's order: the box, then the movers.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            myBox->Tick();
            TickMovers(1);
        }
    }
    // Waits for the loader thread to end, then takes up the burst's end with one tick.
    static void TickUntilIdle(RenaiWidgetWaitBox& box)
    {
        for (int i = 0; i < 10000 && box.IsLoading(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(box.IsLoading());
        box.Tick();
        TickMovers(1);
        ASSERT_TRUE(box.IsIdle());
    }
    void TickUntilIdle() { TickUntilIdle(*myBox); }
    std::string NewLog() const { return LogText().substr(myLogStart); }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }
    bool Visible() const { return myBox->GetWindow()->isEffectiveVisible(); }

    static StillScreen* theScreen;
    std::unique_ptr<RenaiWidgetWaitBox> myBox;
    size_t myLogStart = 0;
};
StillScreen* WaitBoxTest::theScreen = nullptr;

TEST_F(WaitBoxTest, OneBurstIsOneThreadAndOneCountAndEveryNameIsLoadedBeforeItDrops)
{
    Close();
    myBox->CmdLoadResource("BACKGROUNDCLASSROOM_PNG");
    myBox->CmdLoadResource("BACKGROUNDROOM_PNG");
    myBox->CmdLoadResource("BACKGROUNDCLASSROOMSCREEN_PNG");
    EXPECT_TRUE(EngineBusy());
    AwaitStarted(1);
    // A name queued while the thread is on the first goes to the same thread.
    myBox->CmdLoadResource("BACKGROUNDROOMNIGHT_PNG");
    Tick(5);
    EXPECT_TRUE(EngineBusy());
    Open();
    TickUntilIdle();
    EXPECT_FALSE(EngineBusy()) << "the count was raised more than once";
    EXPECT_EQ(Finished(), (std::vector<std::string>{"BACKGROUNDCLASSROOM_PNG", "BACKGROUNDROOM_PNG",
                                                    "BACKGROUNDCLASSROOMSCREEN_PNG",
                                                    "BACKGROUNDROOMNIGHT_PNG"}));
    const std::string log = NewLog();
    EXPECT_EQ(Count(log, "Loading thread started."), 1u);
    EXPECT_EQ(Count(log, "Loading thread done."), 1u);
    for (const char* name : {"BACKGROUNDCLASSROOM_PNG", "BACKGROUNDROOM_PNG",
                             "BACKGROUNDCLASSROOMSCREEN_PNG", "BACKGROUNDROOMNIGHT_PNG"})
    {
        EXPECT_NE(DfLodFind(name), nullptr) << name;
        myBox->CmdFreeResource(name);
        EXPECT_EQ(DfLodFind(name), nullptr) << name;
    }
}

// When the system will not start a loader, the burst is loaded on the caller before the command
// returns, and it ends on the next tick as a loader's does.
TEST_F(WaitBoxTest, ABurstWhoseLoaderCannotStartIsLoadedOnTheCaller)
{
    WorkerThreadSetStartsFail(true);
    myBox->CmdLoadResource(kPicture);
    myBox->CmdLoadResource(kVoice);
    WorkerThreadSetStartsFail(false);
    EXPECT_EQ(Finished(), (std::vector<std::string>{kPicture, kVoice, kLip}));
    EXPECT_TRUE(EngineBusy());
    EXPECT_FALSE(myBox->IsLoading());
    Tick();
    EXPECT_TRUE(myBox->IsIdle());
    EXPECT_FALSE(EngineBusy());
    myBox->CmdFreeResource(kPicture);
    myBox->CmdFreeResource(kVoice);
    EXPECT_EQ(DfLodFind(kLip), nullptr);
}

TEST_F(WaitBoxTest, OnlyAnUppercaseOggNameOfFourOrMoreCharactersBringsItsLipData)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> loads;
    } cases[] = {
        {kVoice, {kVoice, kLip}}, {"VOICEANGELWELCOME0_ogg", {"VOICEANGELWELCOME0_ogg"}},
        {"OGG", {"OGG"}},         {"_OGG", {"_OGG", "_LIP"}},
        {kPicture, {kPicture}},
    };
    for (const Case& c : cases)
    {
        {
            std::lock_guard<std::mutex> lock(theGate.mutex);
            theGate.finished.clear();
        }
        const size_t logStart = LogText().size();
        myBox->CmdLoadResource(c.name);
        TickUntilIdle();
        EXPECT_EQ(Finished(), c.loads) << c.name;
        const std::string log = LogText().substr(logStart);
        size_t at = 0;
        for (const std::string& load : c.loads)
        {
            at = log.find("LOG: Loading: " + load + "\n", at);
            EXPECT_NE(at, std::string::npos) << load << " not logged in order";
        }
        myBox->CmdFreeResource(c.name);
        for (const std::string& load : c.loads)
            EXPECT_EQ(DfLodFind(load.c_str()), nullptr) << load << " still cached";
    }
}

TEST_F(WaitBoxTest, ACachedNameOnlyGainsAReferenceAndItsLipDataKeepsPace)
{
    ASSERT_EQ(DfLodLoad(kVoice), 0);
    ASSERT_EQ(DfLodLoad(kLip), 0);
    myBox->CmdLoadResource(kVoice);
    EXPECT_TRUE(myBox->IsIdle());
    EXPECT_FALSE(EngineBusy());
    EXPECT_TRUE(Finished().empty());
    EXPECT_EQ(NewLog().find("Loading"), std::string::npos);
    // The story's free and then the first load's own: both go only with the second.
    myBox->CmdFreeResource(kVoice);
    EXPECT_NE(DfLodFind(kVoice), nullptr);
    EXPECT_NE(DfLodFind(kLip), nullptr);
    myBox->CmdFreeResource(kVoice);
    EXPECT_EQ(DfLodFind(kVoice), nullptr);
    EXPECT_EQ(DfLodFind(kLip), nullptr);

    // A voice cached without its lip data (as a settings sample) has the lip data loaded.
    ASSERT_EQ(DfLodLoad(kVoice), 0);
    myBox->CmdLoadResource(kVoice);
    TickUntilIdle();
    EXPECT_EQ(Finished(), std::vector<std::string>{kLip});
    myBox->CmdFreeResource(kVoice);
    EXPECT_NE(DfLodFind(kVoice), nullptr);
    EXPECT_EQ(DfLodFind(kLip), nullptr);
    DfLodFree(kVoice);
}

TEST_F(WaitBoxTest, ANameNoFileHoldsIsLoggedAndSkipped)
{
    myBox->CmdLoadResource("NOSUCHPICTURE_PNG");
    myBox->CmdLoadResource(kPicture);
    TickUntilIdle();
    EXPECT_FALSE(EngineBusy());
    EXPECT_NE(NewLog().find("LOG: Loading: NOSUCHPICTURE_PNG"), std::string::npos);
    EXPECT_EQ(DfLodFind("NOSUCHPICTURE_PNG"), nullptr);
    EXPECT_NE(DfLodFind(kPicture), nullptr);
    myBox->CmdFreeResource("NOSUCHPICTURE_PNG");
    myBox->CmdFreeResource(kPicture);
    EXPECT_EQ(DfLodFind(kPicture), nullptr);
}

TEST_F(WaitBoxTest, AFreeOfANameNotYetLoadedIsHonoured)
{
    Close();
    myBox->CmdLoadResource(kPicture);
    myBox->CmdLoadResource(kVoice);
    AwaitStarted(1);
    // The picture is being loaded, the voice and its lip data are still queued.
    myBox->CmdFreeResource(kVoice);
    myBox->CmdFreeResource(kPicture);
    Open();
    TickUntilIdle();
    EXPECT_EQ(Finished(), std::vector<std::string>{kPicture});
    for (const char* name : {kPicture, kVoice, kLip})
        EXPECT_EQ(DfLodFind(name), nullptr) << name;
    EXPECT_FALSE(EngineBusy());
}

TEST_F(WaitBoxTest, TheBoxShowsOnlyForABurstOfMoreThan120TicksOnAFadedScreen)
{
    // Short: never visible.
    Close();
    myBox->CmdLoadResource(kPicture);
    AwaitStarted(1);
    for (int i = 0; i < 100; ++i)
    {
        Tick();
        ASSERT_FALSE(Visible()) << "tick " << i;
    }
    Open();
    TickUntilIdle();
    for (int i = 0; i < 200; ++i)
    {
        Tick();
        ASSERT_FALSE(Visible()) << "tick " << i;
    }
    myBox->CmdFreeResource(kPicture);

    // Long: visible from about tick 120, then a 30-tick fade-out after the last load.
    Close();
    myBox->CmdLoadResource(kPicture);
    Tick(119);
    EXPECT_FALSE(Visible());
    Tick(2);
    EXPECT_TRUE(Visible());
    Tick(40);
    EXPECT_FLOAT_EQ(myBox->GetWindow()->getAlpha(), 1.0f);
    Open();
    TickUntilIdle();
    EXPECT_FALSE(EngineBusy());
    Tick(28);
    EXPECT_TRUE(Visible());
    EXPECT_LT(myBox->GetWindow()->getAlpha(), 0.2f);
    Tick(3);
    EXPECT_FALSE(Visible());
    myBox->CmdFreeResource(kPicture);

    // A screen that is not faded: the burst runs as usual, the box stays hidden.
    theScreen->myFaded = false;
    Close();
    myBox->CmdLoadResource(kPicture);
    for (int i = 0; i < 200; ++i)
    {
        Tick();
        ASSERT_FALSE(Visible()) << "tick " << i;
    }
    EXPECT_TRUE(EngineBusy());
    Open();
    TickUntilIdle();
    EXPECT_FALSE(EngineBusy());
    myBox->CmdFreeResource(kPicture);
}

TEST_F(WaitBoxTest, ThePictureAlternatesEvery30TicksWhileVisible)
{
    RenaiWidgetWaitBox observing(true);
    observing.SetParent(Root());
    Close();
    observing.CmdLoadResource(kPicture);
    std::vector<std::string> images;
    for (int i = 0; i < 240; ++i)
    {
        observing.Tick();
        TickMovers(1);
        images.push_back(ToStd(observing.GetWindow()->getProperty("Image")));
    }
    const CEGUI::Window* window = observing.GetWindow();
    ASSERT_TRUE(window->isEffectiveVisible());
    const std::string prefix = ToStd(window->getUserString("prefix"));
    EXPECT_NE(
        std::string("Alice Aya Hiroshi Kasumi Kazuki Kiku Naoko Player Rena Suzu Yui").find(prefix),
        std::string::npos);
    // Shown at 120 or 121; its first picture change is on the next multiple of 30 of its
    // counter, then every 30 ticks.
    std::vector<int> changes;
    for (size_t i = 1; i < images.size(); ++i)
        if (images[i] != images[i - 1])
            changes.push_back(static_cast<int>(i));
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes[1] - changes[0], 30);
    EXPECT_EQ(changes[2] - changes[1], 30);
    EXPECT_EQ(images[changes[0]], "mainscreen/" + prefix + "1");
    EXPECT_EQ(images[changes[1]], "mainscreen/" + prefix + "0");
    Open();
    TickUntilIdle(observing);
    observing.CmdFreeResource(kPicture);
}

TEST_F(WaitBoxTest, DestructionWaitsForTheRunningLoad)
{
    Close();
    myBox->CmdLoadResource(kPicture);
    myBox->CmdLoadResource(kVoice);
    AwaitStarted(1);
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Open();
    });
    myBox.reset();
    opener.join();
    // Only the load under way finished; the queue was dropped and the count released.
    EXPECT_EQ(Finished(), std::vector<std::string>{kPicture});
    EXPECT_FALSE(EngineBusy());
    DfLodFree(kPicture);
}

}  // namespace
