// The toolkit as the game starts it, on the Null renderer: our resource provider (default group
// "normal"), image codec, TinyXML parser and text parser, run from the content folder so the
// skin's paths resolve. Logs go to a private scratch folder.
#pragma once

#include "../Main/scratchfolder.h"
#include "Main/resourceprovider.h"
#include "Toolkit/font.h"
#include "Toolkit/toolkit.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>

#include <filesystem>

// Brings up a working CEGUI toolkit for each test and takes it down afterwards, so that tests can
// load the skin and fonts and build windows without a screen. SetUp creates the renderer and
// provider before the toolkit that takes them, then puts a root window in the default GUI context.
// The helpers go through the CEGUI singletons, so they work only between SetUp and TearDown.
class ToolkitTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        myPreviousFolder = std::filesystem::current_path();
        std::filesystem::current_path(BQ_BINARY_DIR "/content");
        myRenderer = &CEGUI::NullRenderer::create();
        myProvider = new RenaiResourceProvider;
        myProvider->setDefaultResourceGroup("normal");
        RenaiToolkitStart(*myRenderer, myProvider, (myRoot + "/CEGUI.log").c_str());
        const CEGUI::Sizef screen(1024, 768);
        myRenderer->setDisplaySize(screen);
        // The system passes the new size on to what it manages, so relative areas resolve: half
        // the root's width is 512 pixels.
        CEGUI::System::getSingleton().notifyDisplaySizeChanged(screen);
        myRoot_ = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "root");
        Context().setRootWindow(myRoot_);
    }

    void TearDown() override
    {
        // The toolkit goes first, since it was started with the renderer and provider that are
        // freed next.
        RenaiToolkitStop();
        delete myProvider;
        CEGUI::NullRenderer::destroy(*myRenderer);
        std::filesystem::current_path(myPreviousFolder);
        ScratchFolderTest::TearDown();
    }

    static CEGUI::GUIContext& Context()
    {
        return CEGUI::System::getSingleton().getDefaultGUIContext();
    }

    static void LoadScheme()
    {
        CEGUI::SchemeManager::getSingleton().createFromFile(
            "./datafiles/tavoni/schemes/skin.scheme");
    }

    static CEGUI::Font& LoadFont(const char* name)
    {
        return RenaiCreateFont(CEGUI::String("./datafiles/tavoni/fonts/") + name + ".font");
    }

    // Without a parent the window goes under the root. CEGUI throws if the parent already has a
    // child of that name.
    CEGUI::Window* Create(const char* type, const char* name, CEGUI::Window* parent = nullptr)
    {
        CEGUI::Window* window = CEGUI::WindowManager::getSingleton().createWindow(type, name);
        (parent ? parent : myRoot_)->addChild(window);
        return window;
    }

    CEGUI::NullRenderer* myRenderer = nullptr;
    RenaiResourceProvider* myProvider = nullptr;
    // The root window, not the inherited myRoot, which is the folder path the log goes to.
    CEGUI::Window* myRoot_ = nullptr;
    std::filesystem::path myPreviousFolder;
};
