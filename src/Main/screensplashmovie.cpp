#include "Main/screensplashmovie.h"

#include "Main/logger.h"

RenaiScreenSplashMovie::RenaiScreenSplashMovie() : RenaiScreen("layouts/splashMovie.layout", "")
{
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiScreenSplashMovie initialized.");
}

RenaiScreenSplashMovie::~RenaiScreenSplashMovie()
{
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiScreenSplashMovie deinitialized.");
}

void RenaiScreenSplashMovie::Show()
{
    RenaiScreen::Show();
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                       "Opening movie not available; going to the main menu.");
    NextScreen("MainMenu", 0, false, true);
}
