#include "Main/skinmanager.h"

#include "Main/logger.h"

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
    if (RenaiLogger* logger = RenaiLogger::GetSingleton())
        logger->Write(RENAI_LOG_INFO, "RenaiSkinManager deinitialized.");
}
