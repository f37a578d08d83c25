// The name of the interface skin: the folder of the toolkit data under "./datafiles/" and the
// prefix of the skin's window types, looks and imagesets. Empty until the client sets it.
#pragma once

#include "Main/singleton.h"

#include <string>

namespace CEGUI {
class Window;
}

class RenaiSkinManager : public RenaiSingleton<RenaiSkinManager>
{
public:
    ~RenaiSkinManager();

    std::string mySkinName;  // read and written directly by its users

private:
    friend class RenaiSingleton<RenaiSkinManager>;
    RenaiSkinManager();
};

// A layout from the skin's "layouts/" folder ("settings.layout"); one that cannot be read is a
// broken installation and ends the program with the toolkit's reason.
CEGUI::Window* RenaiLoadSkinLayout(const std::string& file);
