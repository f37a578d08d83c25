#include "Main/decalgroup.h"

#include "Main/decal.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmoverwindow.h"
#include "SerDes/serdestypes.h"
#include "Utilities/assertion.h"

#include <CEGUI/Window.h>
#include <GL/gl.h>

namespace {

// The fatal texts name what was wrong: the name string, the tick count, the layer.
void CheckName(const char* string)
{
    RENAI_ASSERT(string);
}
void CheckTicks(int numTicks)
{
    RENAI_ASSERT(numTicks >= 0);
}
void CheckLayer(int where)
{
    RENAI_ASSERT((where == SERDES_ORI_BACK) || (where == SERDES_ORI_FRONT));
}

// The movers take at least one tick.
int MoverTicks(int numTicks)
{
    return numTicks > 0 ? numTicks : 1;
}

}  // namespace

RenaiDecalGroup::RenaiDecalGroup(int where) : myWhere(where)
{}

RenaiDecalGroup::~RenaiDecalGroup()
{
    while (!myHeld.empty())
        Delete(myHeld.begin()->first);
}

void RenaiDecalGroup::CmdShowDecal(const char* name, int where, int numTicks, float x, float y)
{
    CheckName(name);
    CheckTicks(numTicks);
    CheckLayer(where);
    if (where != myWhere)
        return;
    RenaiDecal* decal = new RenaiDecal(name);
    // Owned here, not by the window tree, which would not know how to delete it.
    decal->setDestroyedByParent(false);
    const CEGUI::USize size = decal->getSize();
    decal->setPosition(CEGUI::UVector2(CEGUI::UDim(x, -0.5f * size.d_width.d_offset),
                                       CEGUI::UDim(y, -0.5f * size.d_height.d_offset)));
    decal->setAlpha(0.0f);
    decal->setUserData(this);
    decal->SetDrawnByOwner(myDrawsItsDecals);
    RENAI_ASSERT(GetWindow());
    GetWindow()->addChild(decal);

    // The decal shown before under this name goes; the newer one takes the name.
    auto shown = myDecals.find(name);
    if (shown != myDecals.end() && !myHeld[shown->second])
        FadeOut(shown->second, numTicks);
    myDecals[name] = decal;
    myHeld[decal] = false;

    RenaiWidgetMover* mover = new RenaiWidgetMoverFader(decal, 1.0f, MoverTicks(numTicks), 0, true);
    RenaiWidgetMoverManager::GetSingleton()->Add(mover, decal, false);
}

void RenaiDecalGroup::CmdHideDecal(const char* name, int where, int numTicks)
{
    CheckName(name);
    CheckLayer(where);
    if (where != myWhere)
        return;
    auto shown = myDecals.find(name);
    // Already fading out: that fade-out ends it.
    if (shown == myDecals.end() || myHeld[shown->second])
        return;
    FadeOut(shown->second, numTicks);
}

void RenaiDecalGroup::CmdMoveDecal(const char* name, int where, int numTicks, float x, float y)
{
    CheckName(name);
    CheckTicks(numTicks);
    CheckLayer(where);
    if (where != myWhere)
        return;
    auto shown = myDecals.find(name);
    if (shown == myDecals.end())
        RENAI_ASSERT(false);
    RenaiDecal* decal = shown->second;
    RenaiWidgetMover* mover =
        new RenaiWidgetMoverLinear(decal, x, y, MoverTicks(numTicks), 0, true, true, nullptr, true);
    RenaiWidgetMoverManager::GetSingleton()->Add(mover, decal, false);
}

void RenaiDecalGroup::FadeOut(RenaiDecal* decal, int numTicks)
{
    myHeld[decal] = true;
    RenaiWidgetMover* mover = new RenaiWidgetMoverFader(decal, 0.0f, MoverTicks(numTicks), 0, true);
    mover->RegisterEndCallback(&RenaiDecalGroup::MoverCallbackRemoveFromMap, decal, nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Add(mover, decal, false);
}

void RenaiDecalGroup::MoverCallbackRemoveFromMap(void* decal, void*)
{
    RENAI_ASSERT(decal);
    auto* window = static_cast<RenaiDecal*>(decal);
    auto* decalGroup = static_cast<RenaiDecalGroup*>(window->getUserData());
    window->setUserData(nullptr);
    RENAI_ASSERT(decalGroup);
    if (decalGroup->myHeld.count(window) == 0)
        RENAI_ASSERT(false);
    decalGroup->Delete(window);
}

void RenaiDecalGroup::Delete(RenaiDecal* decal)
{
    auto shown = myDecals.find(decal->GetImageResource());
    // A decal shown again under its name leaves the name to the newer one.
    if (shown != myDecals.end() && shown->second == decal)
        myDecals.erase(shown);
    myHeld.erase(decal);
    // Its parent may have gone before it.
    if (CEGUI::Window* parent = decal->getParent())
        parent->removeChild(decal);
    // Its movers go as the window does, releasing the script.
    delete decal;
}

void RenaiDecalGroup::RemoveAll()
{
    while (!myHeld.empty())
        Delete(myHeld.begin()->first);
}

void RenaiDecalGroup::Draw()
{
    if (!myDrawsItsDecals || myWindow == nullptr)
        return;
    // As a custom draw in the toolkit would: the state and both matrices come back as they were.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    for (size_t i = 0; i < myWindow->getChildCount(); ++i)
    {
        auto* decal = dynamic_cast<RenaiDecal*>(myWindow->getChildAtIdx(i));
        if (decal != nullptr && myHeld.count(decal) != 0)
            decal->Draw();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

CEGUI::Window* RenaiDecalGroup::GetWindow()
{
    return myWindow;
}

void RenaiDecalGroup::SetWindow(CEGUI::Window* window)
{
    myWindow = window;
}

RenaiDecal* RenaiDecalGroup::Find(const std::string& name) const
{
    auto shown = myDecals.find(name);
    return shown != myDecals.end() ? shown->second : nullptr;
}
