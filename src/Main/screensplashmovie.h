// The screen shown first while the opening movie's gallery entry is locked. This build has no
// movie player yet, so the screen reports the missing movie and goes on to the main menu.
#pragma once

#include "Main/screen.h"

class RenaiScreenSplashMovie : public RenaiScreen
{
public:
    RenaiScreenSplashMovie();
    ~RenaiScreenSplashMovie() override;

    void Show() override;
};
