/*
 * Registers the skin name's holder for ordered destruction and loads layouts from the folder that
 * name selects, so the name must be set before the first load.
 */
#include "Main/skinmanager.h"

#include "Main/logger.h"

#include <CEGUI/CEGUI.h>

namespace {

constexpr DestructionPhase SKIN_MANAGER_PHASE = 10;

}  // namespace

RenaiSkinManager::RenaiSkinManager()
{
    RegisterDestructor(SKIN_MANAGER_PHASE);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiSkinManager initialized.");
}

RenaiSkinManager::~RenaiSkinManager()
{
    // At this point the logger may already be destroyed; its accessor then gives null and the line
    // is dropped.
    if (RenaiLogger* logger = RenaiLogger::GetSingleton())
        logger->Write(RENAI_LOG_INFO, "RenaiSkinManager deinitialized.");
}

CEGUI::Window* RenaiLoadSkinLayout(const std::string& file)
{
    const std::string path =
        "./datafiles/" + RenaiSkinManager::GetSingleton()->mySkinName + "/layouts/" + file;
    try
    {
        return CEGUI::WindowManager::getSingleton().loadLayoutFromFile(path, "");
    }
    catch (const CEGUI::Exception& e)
    {
        RenaiLogger::GetSingleton()->Quit("Could not load %s: %s", path.c_str(),
                                          e.getMessage().c_str());
    }
}
