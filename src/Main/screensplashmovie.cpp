#include "Main/screensplashmovie.h"

#include "Datafile/lod.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/movie.h"
#include "Main/storyids.h"
#include "Utilities/assertion.h"

namespace {
const char* const theOpeningMovie = "OPENINGSUB_OGV";
// The opening movie's gallery entry and the one unlocked with it.
const uint32_t theUnlockedOmake[] = {story::kOpeningMovieOmake, story::kOpeningThemeOmake};

RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}
}  // namespace

RenaiScreenSplashMovie::RenaiScreenSplashMovie() : RenaiScreen("layouts/splashMovie.layout", "")
{
    Log()->Write(RENAI_LOG_INFO, "RenaiScreenSplashMovie initialized.");
}

RenaiScreenSplashMovie::~RenaiScreenSplashMovie()
{
    ReleaseMovie();
    Log()->Write(RENAI_LOG_INFO, "RenaiScreenSplashMovie deinitialized.");
}

void RenaiScreenSplashMovie::Show()
{
    RenaiScreen::Show();
    myDone = false;
    if (DfLodLoad(theOpeningMovie) != 0)
    {
        // Without the movie the game still starts: on to the menu, which fades in once.
        Log()->Write(RENAI_LOG_WARNING, "Could not load movie resource.");
        myDone = true;
        NextScreen("MainMenu", 0, false, true);
        return;
    }

    // Unlocked and written before the movie starts, so even a start that is cut short counts.
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    for (uint32_t id : theUnlockedOmake)
    {
        if (SerdesOmake* omake = engine->GetOmake(id))
            omake->counter = 0;
    }
    if (engine->WriteGlobalsFile() != 0)
        Log()->Write(RENAI_LOG_WARNING, "Could not write the global extras file.");

    // The first screen is shown from the load thread; the movie joins the audio manager's task
    // list, which the main thread walks, so it is made on the first tick.
    myStartPending = true;
}

void RenaiScreenSplashMovie::Hide()
{
    RenaiScreen::Hide();
    ReleaseMovie();
}

void RenaiScreenSplashMovie::Tick()
{
    RenaiScreen::Tick();
    if (myStartPending)
    {
        myStartPending = false;
        myMovie = new RenaiMovie(theOpeningMovie, myWindow);
        RENAI_ASSERT(myMovie);
    }
    if (myDone || myMovie == nullptr)
        return;
    // The end and a stream error alike.
    if (myMovie->Update())
        return;
    myDone = true;
    ReleaseMovie();
    NextScreen("MainMenu", 0, false, false);
}

void RenaiScreenSplashMovie::ReleaseMovie()
{
    if (myStartPending)
    {
        myStartPending = false;
        DfLodFree(theOpeningMovie);
        return;
    }
    if (myMovie == nullptr)
        return;
    // The movie reads from the cached data: it goes first.
    delete myMovie;
    myMovie = nullptr;
    DfLodFree(theOpeningMovie);
}
