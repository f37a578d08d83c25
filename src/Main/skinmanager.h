// The name of the interface skin: the folder of the toolkit data under "./datafiles/" and the
// prefix of the skin's window types, looks and imagesets. Empty until the client sets it.
#pragma once

#include "Main/singleton.h"

#include <string>

class RenaiSkinManager : public RenaiSingleton<RenaiSkinManager>
{
public:
    ~RenaiSkinManager();

    std::string mySkinName;  // read and written directly by its users

private:
    friend class RenaiSingleton<RenaiSkinManager>;
    RenaiSkinManager();
};
