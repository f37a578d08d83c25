/*
 * Loads named resources into the data-file cache in the background while a picture box asks the
 * player to wait. A load command raises the count of a name already cached, or appends it to a
 * list that one loader thread drains. A free command cancels a queued name, puts off one that is
 * being loaded, or releases it at once. The list, the idle and running flags and the put-off frees
 * share one mutex. Tick has to keep being called, because it alone marks a burst as over.
 */
#include "Main/widgetwaitbox.h"

#include "Datafile/lod.h"
#include "Main/clientrandom.h"
#include "Main/logger.h"
#include "Main/screen.h"
#include "Main/screenmanager.h"
#include "Main/skinmanager.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"
#include "Utilities/workers.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

constexpr float theBoxWidth = 0.143f;
constexpr float theBoxHeight = 0.4f;
// Ticks between Show and the start of the fade-in; the fade-out has no such delay.
constexpr int theShowDelay = 120;
constexpr int theFadeTicks = 30;
const char* const theCaptionFont = "Fontin-Bold-16";
const char* const thePrefixes[11] = {"Alice", "Aya",    "Hiroshi", "Kasumi", "Kazuki", "Kiku",
                                     "Naoko", "Player", "Rena",    "Suzu",   "Yui"};

RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}

// A voice's lip data: "X_OGG" has the twin "X_LIP"; other names have none (empty).
std::string Twin(const std::string& name)
{
    const std::string suffix = "_OGG";
    if (name.size() < suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::string();
    // Cuts the last three letters and keeps the underscore: "A_OGG" gives "A_" and then "A_LIP".
    return name.substr(0, name.size() - 3) + "LIP";
}

}  // namespace

// Atomic because a loader thread reads it while another thread may be storing a new one.
std::atomic<RenaiWidgetWaitBox::LoadFunction> RenaiWidgetWaitBox::theLoadFunction{&DfLodLoad};

RenaiWidgetWaitBox::RenaiWidgetWaitBox(bool observe) : myObserve(observe)
{
    myResourceListMutex = MutexCreate();
    RENAI_ASSERT(MutexIsValid(myResourceListMutex));

    const CEGUI::String skin = RenaiSkinManager::GetSingleton()->mySkinName;
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    myWindow = windows.createWindow(skin + "/StaticImage");
    setRelativeArea(myWindow, (1.0f - theBoxWidth) * 0.5f, (1.0f - theBoxHeight) * 0.5f,
                    theBoxWidth, theBoxHeight);
    myWindow->setAlwaysOnTop(true);
    myWindow->setEnabled(false);

    CEGUI::Window* caption = windows.createWindow(skin + "/StaticText");
    caption->setFont(theCaptionFont);
    setUserText(caption, "Please wait...");
    caption->setProperty("HorzFormatting", "CentreAligned");
    caption->setProperty("TextColours", "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF");
    setRelativePosition(caption, -0.42f, 1.0f);
    const CEGUI::Font* font = caption->getFont();
    const float lineHeight = font != nullptr ? font->getLineSpacing() : 0.0f;
    caption->setSize(CEGUI::USize(CEGUI::UDim(2.0f, 0.0f), CEGUI::UDim(0.0f, lineHeight)));
    // The caption starts at the box's lower edge and is twice as wide as the box, so clipping to
    // the parent would hide it.
    caption->setClippedByParent(false);
    myWindow->addChild(caption);

    myNumFrames = 2;
    SetImageSet("mainscreen");
    myWindow->setVisible(false);
    // Registered last: a command may use the mutex and the window, so both must exist by now.
    if (myObserve)
        myResourceObserver.Register(this);
}

RenaiWidgetWaitBox::~RenaiWidgetWaitBox()
{
    // The order matters. No command may queue names after the list is cleared, the lock is let go
    // before the join because the loader needs it to finish, and the mutex goes only after the
    // join.
    myResourceObserver.Deregister();
    {
        MutexLock lock(myResourceListMutex);
        myResourceList.clear();
    }
    // The loader ends after its current load.
    if (myLoader.joinable())
        myLoader.join();
    MutexDestroy(myResourceListMutex);
    // At shutdown the window manager may already be gone, or a parent may have destroyed this
    // window along with itself.
    if (CEGUI::WindowManager::getSingletonPtr() != nullptr &&
        CEGUI::WindowManager::getSingleton().isAlive(myWindow))
        CEGUI::WindowManager::getSingleton().destroyWindow(myWindow);
}

void RenaiWidgetWaitBox::SetParent(CEGUI::Window* parent)
{
    parent->addChild(myWindow);
}

void RenaiWidgetWaitBox::SetPrefix(const CEGUI::String& prefix)
{
    myWindow->setUserString("prefix", prefix);
}

void RenaiWidgetWaitBox::SetImageSet(const CEGUI::String& imageset)
{
    myWindow->setUserString("imageset", imageset);
}

void RenaiWidgetWaitBox::Show()
{
    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    RenaiScreen* currentScreen = screens->Get(screens->GetCurrentScreen());
    RENAI_ASSERT(currentScreen);
    // Without a faded screen only the box is skipped; the names still load and the burst still
    // holds its busy count.
    if (!currentScreen->IsFaded())
        return;
    // The 11 is the length of thePrefixes, so the two must change together.
    if (myObserve)
        SetPrefix(thePrefixes[RenaiRandom() % 11]);
    myCurrentFrame = 0;
    myTicks = 0;
    myWindow->moveToFront();
    auto* fader = new RenaiWidgetMoverFader(myWindow, 1.0f, theFadeTicks, theShowDelay, false);
    // The fader makes the window visible, not this method, and Tick leaves the picture alone until
    // then.
    fader->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myWindow, nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Add(fader, this, true);
}

void RenaiWidgetWaitBox::Hide()
{
    auto* fader = new RenaiWidgetMoverFader(myWindow, 0.0f, theFadeTicks, 0, false);
    fader->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myWindow, nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Add(fader, this, true);
}

void RenaiWidgetWaitBox::Tick()
{
    {
        MutexLock lock(myResourceListMutex);
        // Queue adds names and sets the running flag under one lock, so this cannot mistake a
        // burst that is just starting for one that has ended.
        if (!myIdle && !myThreadRunning && myResourceList.empty())
        {
            myIdle = true;
            myBusy.Release();
            Hide();
        }
    }

    // Show zeroes myTicks, so at a rate of 30 the picture can change at ticks 0, 30, 60 and so on
    // after it. With two frames the number goes 0, 1, 0.
    if (myWindow->isEffectiveVisible() && myTicks % myFrameRate == 0)
    {
        myCurrentFrame = (myCurrentFrame + 1) % myNumFrames;
        // Builds the picture's name from its parts: prefix "Aya", frame 1 and set "mainscreen"
        // give "mainscreen/Aya1".
        CEGUI::String image = std::to_string(myCurrentFrame).c_str();
        if (myWindow->isUserStringDefined("prefix"))
            image = myWindow->getUserString("prefix") + image;
        // A set without that picture leaves the last one up.
        if (myWindow->isUserStringDefined("imageset"))
        {
            image = myWindow->getUserString("imageset") + "/" + image;
            if (CEGUI::ImageManager::getSingleton().isDefined(image))
                myWindow->setProperty("Image", image);
        }
    }
    ++myTicks;
}

void RenaiWidgetWaitBox::CmdLoadResource(const char* name)
{
    const std::string twin = Twin(name);
    if (DfLodHas(name))
    {
        // The twin keeps pace with its voice, so a later free cannot unload lip data that the
        // voice still needs.
        DfLodRefInc(name);
        if (twin.empty())
            return;
        if (DfLodHas(twin.c_str()))
            DfLodRefInc(twin.c_str());
        else
            Queue({twin});
        return;
    }
    // Both names go in with one call, voice first, so they belong to the same burst.
    if (twin.empty())
        Queue({name});
    else
        Queue({name, twin});
}

void RenaiWidgetWaitBox::Queue(const std::vector<std::string>& names)
{
    {
        MutexLock lock(myResourceListMutex);
        myResourceList.insert(myResourceList.end(), names.begin(), names.end());
        // If the last loader has finished but Tick has not yet seen it, myIdle is still false. The
        // new names then extend that burst, with no second Hold for Tick's single Release to miss.
        if (myIdle)
        {
            Show();
            myIdle = false;
            myBusy.Hold();
        }
        // The running loader looks at the list again under this mutex before it ends, so it will
        // find the new names.
        if (myThreadRunning)
            return;
        myThreadRunning = true;
    }
    // The last burst's loader has said it is done: it ends at once.
    if (myLoader.joinable())
        myLoader.join();
    // Runs outside the lock because the loader function takes the mutex itself. In the fallback
    // the whole list is loaded before Queue returns, and the next Tick ends the burst.
    if (!WorkerThreadStart(myLoader, "wait-box-load", [this] { LoadResourceThreadFunction(this); }))
        LoadResourceThreadFunction(this);
}

void RenaiWidgetWaitBox::CmdFreeResource(const char* name)
{
    Log()->Write(RENAI_LOG_INFO, "Freeing: %s", name);
    Free(name);
    const std::string twin = Twin(name);
    if (!twin.empty())
    {
        Log()->Write(RENAI_LOG_INFO, "Freeing: %s", twin.c_str());
        Free(twin);
    }
}

void RenaiWidgetWaitBox::Free(const std::string& name)
{
    {
        MutexLock lock(myResourceListMutex);
        // A name not loaded yet is simply not loaded; one being loaded is freed after its load.
        auto queued = std::find(myResourceList.begin(), myResourceList.end(), name);
        if (queued != myResourceList.end())
        {
            // Cancels one request only: a name queued twice is still loaded once.
            myResourceList.erase(queued);
            return;
        }
        if (myThreadRunning && name == myLoading)
        {
            myPendingFrees.push_back(name);
            return;
        }
    }
    DfLodFree(name.c_str());
}

void* RenaiWidgetWaitBox::LoadResourceThreadFunction(void* waitBox)
{
    Log()->Write(RENAI_LOG_INFO, "Loading thread started.");
    RENAI_ASSERT(waitBox);
    auto* self = static_cast<RenaiWidgetWaitBox*>(waitBox);
    // Read once for each run, so a function set during a burst takes effect with the next loader.
    LoadFunction load = theLoadFunction.load();

    MutexAcquire(self->myResourceListMutex);
    // The mutex is held at each test and let go only around the load. The list is thus found empty
    // and the running flag cleared under one hold, and no name can slip in between and be left
    // without a loader.
    while (!self->myResourceList.empty())
    {
        self->myLoading = self->myResourceList.front();
        self->myResourceList.pop_front();
        // A copy of its own, since the load runs without the lock and myLoading is cleared before
        // the name is last used.
        const std::string name = self->myLoading;
        MutexRelease(self->myResourceListMutex);
        Log()->Write(RENAI_LOG_INFO, "Loading: %s", name.c_str());
        load(name.c_str());
        MutexAcquire(self->myResourceListMutex);
        self->myLoading.clear();
        auto frees = std::remove(self->myPendingFrees.begin(), self->myPendingFrees.end(), name);
        // Frees once for each request that came during the load. std::remove leaves unspecified
        // strings in this tail, so the loop counts them and uses name instead.
        for (auto free = frees; free != self->myPendingFrees.end(); ++free)
            DfLodFree(name.c_str());
        self->myPendingFrees.erase(frees, self->myPendingFrees.end());
    }
    Log()->Write(RENAI_LOG_INFO, "Loading thread done.");
    // The last touch of the box: its destructor may go on once this is seen.
    self->myThreadRunning = false;
    MutexRelease(self->myResourceListMutex);
    return nullptr;
}

void RenaiWidgetWaitBox::SetLoadFunction(LoadFunction load)
{
    // Null puts the default back, so the loader never calls a null pointer.
    theLoadFunction.store(load != nullptr ? load : &DfLodLoad);
}

bool RenaiWidgetWaitBox::IsIdle()
{
    MutexLock lock(myResourceListMutex);
    // Stays false after the loader has ended until the next Tick, whereas IsLoading turns false at
    // once.
    return myIdle;
}

bool RenaiWidgetWaitBox::IsLoading()
{
    MutexLock lock(myResourceListMutex);
    return myThreadRunning;
}
