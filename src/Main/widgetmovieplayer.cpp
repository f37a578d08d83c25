/*
 * Plays one movie at a time in a frame window and decides when the script may go on. A command
 * sets the mode through Maximize or Minimize, then Play takes the hold and Tick advances the
 * movie. A cutscene ends in Tick, where Hide releases the hold. An animation starts a slide at its
 * first frame, and from then on the slide's callbacks report the result, hide the frame and
 * release the hold. SetWindow has to come before any command.
 */
#include "Main/widgetmovieplayer.h"

#include "Datafile/datafile.h"
#include "Main/client.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/movie.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "SerDes/serdestypes.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/Window.h>

#include <algorithm>

namespace {
// Length of the slide in and of the slide out; at 50 ticks per second, 8 ticks are 0.16 seconds.
constexpr int theSlideTicks = 8;
// Offset to either side of the middle, as a fraction of the parent's width.
constexpr float theDrift = 0.01f;
constexpr int theTicksPerSecond = 50;
}  // namespace

RenaiWidgetMoviePlayer::RenaiWidgetMoviePlayer(bool observe)
{
    if (observe)
        myObserver.Register(this);
}

RenaiWidgetMoviePlayer::~RenaiWidgetMoviePlayer()
{
    // The slide's callbacks point here.
    if (RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton())
        movers->RemoveByTag(this);
    delete myMovie;
    // Returns the mouse if the player goes away during a cutscene; does nothing if it is not held.
    HoldMouse(false);
}

void RenaiWidgetMoviePlayer::HoldMouse(bool hold)
{
    // Pairs every disable with a single enable, so callers such as Hide may ask for a release
    // without knowing whether the mouse was taken.
    if (hold == myMouseHeld)
        return;
    myMouseHeld = hold;
    if (RenaiClient* client = RenaiClient::GetSingleton())
    {
        if (hold)
            client->MouseDisable();
        else
            client->MouseEnable();
    }
}

void RenaiWidgetMoviePlayer::SetWindow(CEGUI::Window* display)
{
    myDisplayWindow = display;
    myFrameWindow = display->getParent() != nullptr ? display->getParent() : display;
    // The frame's present area becomes the one Minimize restores, so this must not be called while
    // the frame is maximized.
    myFrameX = getRelativeXPosition(myFrameWindow);
    myFrameY = getRelativeYPosition(myFrameWindow);
    myFrameWidth = getRelativeWidth(myFrameWindow);
    myFrameHeight = getRelativeHeight(myFrameWindow);
}

void RenaiWidgetMoviePlayer::Maximize()
{
    // Set before Play, which reads the mode to decide about the mouse; Tick and Hide read it to
    // decide who releases the hold.
    myCutsceneMode = true;
    setRelativeArea(myFrameWindow, 0.0f, 0.0f, 1.0f, 1.0f);
}

void RenaiWidgetMoviePlayer::Minimize()
{
    myCutsceneMode = false;
    setRelativeArea(myFrameWindow, myFrameX, myFrameY, myFrameWidth, myFrameHeight);
}

void RenaiWidgetMoviePlayer::Play(const char* name)
{
    if (myPlaying)
    {
        // The old movie's slide would hide the new one and release a second time; the
        // script's hold passes on to the new movie.
        RenaiWidgetMoverManager::GetSingleton()->RemoveByTag(this);
        myFrameWindow->setVisible(false);
        delete myMovie;
        myMovie = nullptr;
        myAnimationStarted = false;
    }
    // A movie whose cache file was left out is skipped: the next tick ends it as one that failed
    // before its first frame, so an activity's result still shows.
    if (DfHasObject(name))
        myMovie = new RenaiMovie(name, myDisplayWindow);
    else
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING, "Could not load movie resource %s.",
                                           name);
    myPlayHold.Hold();
    // Passing the condition and not just true also gives the mouse back when an animation replaces
    // a cutscene.
    HoldMouse(myCutsceneMode && !myRetainMouse);
    myPlaying = true;
}

void RenaiWidgetMoviePlayer::Hide()
{
    if (myFrameWindow != nullptr)
        myFrameWindow->setVisible(false);
    if (myPlaying)
    {
        delete myMovie;
        myMovie = nullptr;
        // In animation mode the hold outlasts this call; the slide's end callback or Tick releases
        // it.
        if (myCutsceneMode)
            myPlayHold.Release();
    }
    HoldMouse(false);
    myPlaying = false;
    myAnimationStarted = false;
}

void RenaiWidgetMoviePlayer::Eject()
{
    Hide();
}

void RenaiWidgetMoviePlayer::Tick()
{
    if (!myPlaying)
        return;
    // A movie that could not be loaded counts as ended.
    const bool playing = myMovie != nullptr && myMovie->Update();
    if (myMovie != nullptr && myMovie->GotFirstFrame())
    {
        // The slide must start before the frame is shown: it first puts the frame beyond the right
        // edge, and the other order would show it at its resting place.
        if (!myCutsceneMode && !myAnimationStarted)
            StartSlide();
        myFrameWindow->setVisible(true);
    }
    if (playing)
        return;
    // An animation whose slide has started falls through both branches, as the slide's end
    // callback does the clean-up.
    if (myCutsceneMode)
        Hide();
    else if (!myAnimationStarted)
    {
        // Ended or failed before its first frame: no slide will end it.
        RenaiEngine::GetSingleton()->NotifyActivityResult();
        Hide();
        // Hide keeps the hold in animation mode, so it is released here, after the result was
        // reported.
        myPlayHold.Release();
    }
}

void RenaiWidgetMoviePlayer::StartSlide()
{
    const int ticks = static_cast<int>(myMovie->Length() * theTicksPerSecond);
    // A movie shorter than the two slides still drifts for a tick.
    const int drift = std::max(1, ticks - 2 * theSlideTicks);
    // A movie of 3 seconds has 150 ticks: the drift takes 134 and the slide-out starts at 142. One
    // of 10 ticks gets a drift of 1 and leaves at 9.
    const int out = theSlideTicks + drift;
    const float middle = 0.5f - myFrameWidth / 2.0f;
    setRelativeXPosition(myFrameWindow, 1.0f);

    auto* slide = new RenaiWidgetMoverComposite(0, true);
    // The delays 0, 8 and out chain the three legs. With a frame width of 0.4 the left edge goes
    // from 1.0 to 0.31, then 0.29, then -0.4, fully outside.
    slide->AddMover(new RenaiWidgetMoverLinearCorner(
        myFrameWindow, middle + theDrift, myFrameY, theSlideTicks, 0, true, false, nullptr, false));
    slide->AddMover(new RenaiWidgetMoverLinearCorner(myFrameWindow, middle - theDrift, myFrameY,
                                                     drift, theSlideTicks, true, false, nullptr,
                                                     false));
    slide->AddMover(new RenaiWidgetMoverLinearCorner(
        myFrameWindow, -myFrameWidth, myFrameY, theSlideTicks, out, true, false, nullptr, false));
    // Shares its delay with the slide-out, so the result does not wait for the end callback.
    slide->AddMover(
        new RenaiWidgetMoverTrigger(myFrameWindow, &theActivityResultCallback, nullptr, out));
    slide->RegisterEndCallback(&theMovieMovementDoneCallback, this, nullptr);
    // Tagged with the player, so a new movie can cancel it.
    RenaiWidgetMoverManager::GetSingleton()->Add(slide, this, false);
    myAnimationStarted = true;
}

void RenaiWidgetMoviePlayer::CmdShowCutscene(const char* name)
{
    if (myDisplayWindow == nullptr)
        RenaiLogger::GetSingleton()->Fatal("No window is attach to the movie player.");
    Maximize();
    Play(name);
}

void RenaiWidgetMoviePlayer::CmdShowAnimation(const char* name)
{
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    SerdesEvent* event = engine->GetCurrentEvent();
    RENAI_ASSERT(event);
    if (event->scalars.type == SERDES_EVENT_TYPE_ACTIVITY)
    {
        SerdesActivity* activity = engine->GetActivity(event->scalars.activity);
        RENAI_ASSERT(activity);
        SerdesVariable* skip = engine->GetVariable(activity->checkVariable);
        // A non-zero check variable skips the movie. The result is reported at once, because no
        // slide will run to do it; a missing variable lets the movie play.
        if (skip != nullptr && skip->value != 0)
        {
            engine->NotifyActivityResult();
            return;
        }
    }
    if (myDisplayWindow == nullptr)
        RenaiLogger::GetSingleton()->Fatal("No window is attach to the movie player.");
    Minimize();
    Play(name);
}

void RenaiWidgetMoviePlayer::theMovieMovementDoneCallback(void* player, void*)
{
    auto* moviePlayer = static_cast<RenaiWidgetMoviePlayer*>(player);
    RENAI_ASSERT(moviePlayer);
    // Comes before the release, so the frame is gone when the script goes on.
    moviePlayer->Hide();
    delete moviePlayer->myMovie;
    moviePlayer->myMovie = nullptr;
    moviePlayer->myAnimationStarted = false;
    moviePlayer->myPlayHold.Release();
}

void RenaiWidgetMoviePlayer::theActivityResultCallback(CEGUI::Window*, void*)
{
    RenaiEngine::GetSingleton()->NotifyActivityResult();
}
