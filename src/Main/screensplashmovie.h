// The screen shown first while the opening movie's gallery entry is locked: it unlocks that entry
// (so every later start goes straight to the main menu), plays the opening movie once in its root
// window and switches to the main menu at the movie's end. Owned by the screen manager.
#pragma once

#include "Main/screen.h"

class RenaiMovie;

class RenaiScreenSplashMovie : public RenaiScreen
{
public:
    RenaiScreenSplashMovie();
    ~RenaiScreenSplashMovie() override;

    void Show() override;
    void Hide() override;
    void Tick() override;

    RenaiMovie* GetMovie() const { return myMovie; }
    bool IsDone() const { return myDone; }

private:
    // Deletes a movie still held, then frees its data in the cache.
    void ReleaseMovie();

    RenaiMovie* myMovie = nullptr;  // owned, while it plays
    bool myDone = false;            // the movie ended and the main menu was asked for
    bool myStartPending = false;    // the movie starts on the next tick
};
