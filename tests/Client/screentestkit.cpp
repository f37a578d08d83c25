/*
 * Prepares the ground for screen tests without a real renderer: one CEGUI system per process, two
 * layout files in a scratch skin, and a working directory that points at that skin while a test
 * runs. The suite step writes the files, then the per-test step enters the folder and lets running
 * fades end. The teardown ends fades again before it removes the test's screens and goes back.
 */
#include "screentestkit.h"

#include "../freshclicks.h"
#include "clientenv.h"

#include "Main/engine.h"
#include "Main/screenfader.h"
#include "Main/screenmanager.h"
#include "Main/skinmanager.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>

#include <fstream>

namespace {
const char* const thePlainLayout = R"(<?xml version="1.0"?>
<GUILayout version="4">
  <Window type="DefaultWindow" name="plain">
    <Property name="Area" value="{{0,0},{0,0},{1,0},{1,0}}"/>
  </Window>
</GUILayout>)";

const char* const theQuitBoxLayout = R"(<?xml version="1.0"?>
<GUILayout version="4">
  <Window type="DefaultWindow" name="quitbox">
    <Property name="Area" value="{{0,0},{0,0},{0.4,0},{0.2,0}}"/>
    <Property name="Visible" value="false"/>
    <Property name="Alpha" value="0"/>
    <Window type="DefaultWindow" name="ok">
      <Property name="Area" value="{{0.1,0},{0.5,0},{0.4,0},{0.9,0}}"/>
    </Window>
    <Window type="DefaultWindow" name="cancel">
      <Property name="Area" value="{{0.6,0},{0.5,0},{0.9,0},{0.9,0}}"/>
    </Window>
  </Window>
</GUILayout>)";

std::string SkinFolder()
{
    return ClientTestFolder() + "/resources";
}
}  // namespace

void ScreenTest::SetUpTestSuite()
{
    // CEGUI::System is a singleton, so later suites reuse the one made here.
    if (CEGUI::System::getSingletonPtr() == nullptr)
    {
        // The toolkit's log goes to the scratch folder, not the working directory.
        CEGUI::System::create(CEGUI::NullRenderer::create(), nullptr, nullptr, nullptr, nullptr, "",
                              ClientTestFolder() + "/CEGUI.log");
        CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(1024, 768));
    }
    const std::string layouts = SkinFolder() + "/datafiles/test/layouts";
    // An ofstream makes no folders, so they must exist before the layouts are written.
    std::filesystem::create_directories(layouts);
    std::ofstream(layouts + "/plain.layout") << thePlainLayout;
    std::ofstream(layouts + "/quitbox.layout") << theQuitBoxLayout;
}

void ScreenTest::SetUp()
{
    ASSERT_TRUE(ClientTestContext());
    RenaiForgetClicks();
    myPrevious = std::filesystem::current_path();
    std::filesystem::current_path(SkinFolder());
    RenaiSkinManager::GetSingleton()->mySkinName = "test";
    FinishFades();
    ASSERT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
}

void ScreenTest::TearDown()
{
    FinishFades();
    RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
    for (const char* name : {"A", "B", "File"})
    {
        if (manager->Get(name) != nullptr)
            manager->UnregisterScreen(name);
    }
    std::filesystem::current_path(myPrevious);
}

void ScreenTest::FinishFades()
{
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    for (int i = 0; i < 200 && !fader->IsDone(); ++i)
    {
        fader->Tick();
        // A callback waiting for a black frame needs Draw as well; with Tick alone the fader would
        // stay pending until the cap.
        fader->Draw();
    }
}
