// The toolkit started once per test program on its Null renderer, with a few looks of our own
// that define the properties the movers and the button animation write. Each test gets a fresh
// root window.
#pragma once

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>
#include <gtest/gtest.h>

class NullToolkitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Each suite derived from this fixture calls this once, but CEGUI::System is a singleton,
        // so later suites reuse the one that the first suite started.
        if (CEGUI::System::getSingletonPtr())
            return;
        // This creates the system and the manager singletons that the calls below use, so it has
        // to come first.
        CEGUI::NullRenderer::bootstrapSystem();
        // Registers the core window renderers, whose names, such as Core/Button, the mappings
        // below refer to.
        CEGUI::SchemeManager::getSingleton().createFromString(
            "<GUIScheme version=\"5\" name=\"test\">"
            "<WindowRendererSet filename=\"CEGUICoreWindowRendererSet\"/></GUIScheme>");
        CEGUI::WidgetLookManager::getSingleton().parseLookNFeelSpecificationFromString(R"(
<Falagard version="7">
  <WidgetLook name="test/Button">
    <PropertyDefinition name="NormalImage" initialValue="" redrawOnWrite="true" type="Image"/>
    <PropertyDefinition name="HoverImage" initialValue="" redrawOnWrite="true" type="Image"/>
    <PropertyDefinition name="PushedImage" initialValue="" redrawOnWrite="true" type="Image"/>
    <StateImagery name="Normal"/><StateImagery name="Hover"/><StateImagery name="Pushed"/>
    <StateImagery name="PushedOff"/><StateImagery name="Disabled"/>
  </WidgetLook>
  <WidgetLook name="test/ProgressBar">
    <PropertyDefinition name="ProgressColor" initialValue="FFFFFFFF" redrawOnWrite="true" type="ColourRect"/>
    <PropertyDefinition name="FrameColor" initialValue="FFFFFFFF" redrawOnWrite="true" type="ColourRect"/>
    <StateImagery name="Enabled"/><StateImagery name="Disabled"/>
    <StateImagery name="EnabledProgress"/><StateImagery name="DisabledProgress"/>
  </WidgetLook>
  <WidgetLook name="test/StaticText">
    <PropertyDefinition name="TextColours" initialValue="" redrawOnWrite="true" type="String"/>
    <StateImagery name="Enabled"/><StateImagery name="Disabled"/>
  </WidgetLook>
</Falagard>)");
        auto& factories = CEGUI::WindowFactoryManager::getSingleton();
        // The arguments are the new type name, the base window type, the look and the window
        // renderer; createWindow knows the type only after this.
        factories.addFalagardWindowMapping("test/Button", "CEGUI/PushButton", "test/Button",
                                           "Core/Button");
        factories.addFalagardWindowMapping("test/ProgressBar", "CEGUI/ProgressBar",
                                           "test/ProgressBar", "Core/ProgressBar");
        factories.addFalagardWindowMapping("test/StaticText", "DefaultWindow", "test/StaticText",
                                           "Core/Default");
    }

    void SetUp() override
    {
        myRoot = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "root");
        // The root is 1000 by 500 pixels in absolute units, so a child's relative width of 0.4 is
        // 400 pixels and a relative height of 0.2 is 100.
        myRoot->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0, 1000),
                                     CEGUI::UDim(0, 500)));
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(myRoot);
    }

    void TearDown() override
    {
        // Detached first so that the GUI context does not keep a pointer to the destroyed root.
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
        CEGUI::WindowManager::getSingleton().destroyWindow(myRoot);
        // destroyWindow only moves windows to the dead pool; this call frees them, so they do not
        // pile up from test to test.
        CEGUI::WindowManager::getSingleton().cleanDeadPool();
    }

    // Without a parent the window goes under the root. It is destroyed along with the root in
    // TearDown, so tests must not delete it; names have to be unique among siblings.
    CEGUI::Window* Create(const char* type, const char* name, CEGUI::Window* parent = nullptr)
    {
        CEGUI::Window* w = CEGUI::WindowManager::getSingleton().createWindow(type, name);
        (parent ? parent : myRoot)->addChild(w);
        return w;
    }

    CEGUI::Window* myRoot = nullptr;
};
