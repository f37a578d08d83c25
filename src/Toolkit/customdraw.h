// Custom OpenGL drawing in window order: a window queues an empty geometry buffer whose render
// effect calls back into the program, so the callback runs at the window's place among the
// toolkit's geometry, on every frame, also while nothing is redrawn.
#pragma once

#include <CEGUI/RenderEffect.h>
#include <CEGUI/Window.h>

using RenaiCustomDrawCallback = void (*)(void* userData);

// Runs the callback between the toolkit's geometry with the OpenGL state saved around it (the
// switches, colours, blending, texture, scissor and matrices a draw of ours may change, and all
// client state); scissoring and the client arrays are off inside the callback.
class RenaiCustomDrawEffect : public CEGUI::RenderEffect
{
public:
    RenaiCustomDrawCallback myCallback = nullptr;
    void* myUserData = nullptr;
    // Counted as a draw that may change what it shows on every frame (see RenaiCountCustomDraw);
    // the callback may clear it for its own draw.
    bool myCounted = true;

    int getPassCount() const override { return 1; }
    void performPreRenderFunctions(int pass) override;
    void performPostRenderFunctions() override {}
    bool realiseGeometry(CEGUI::RenderingWindow&, CEGUI::GeometryBuffer&) override { return true; }
    bool update(float, CEGUI::RenderingWindow&) override { return false; }
};

// Queues a custom draw into a rendering context. Owns its geometry buffer.
class RenaiCustomDraw
{
public:
    RenaiCustomDraw() = default;
    RenaiCustomDraw(const RenaiCustomDraw&) = delete;
    RenaiCustomDraw& operator=(const RenaiCustomDraw&) = delete;
    ~RenaiCustomDraw();

    void Set(RenaiCustomDrawCallback callback, void* userData);
    // Whether the draw running now counts as one that may change on every frame: a drawer that
    // marks its own changes clears it.
    void SetCounted(bool counted) { myEffect.myCounted = counted; }
    void Queue(const CEGUI::RenderingContext& ctx);

private:
    RenaiCustomDrawEffect myEffect;
    CEGUI::GeometryBuffer* myBuffer = nullptr;  // owned, made on first use
};

// A plain window that draws its own imagery, then its custom draw.
class RenaiCustomDrawWindow : public CEGUI::Window
{
public:
    static const CEGUI::String WidgetTypeName;

    RenaiCustomDrawWindow(const CEGUI::String& type, const CEGUI::String& name);

    void setCustomDraw(RenaiCustomDrawCallback callback, void* userData);

protected:
    void drawSelf(const CEGUI::RenderingContext& ctx) override;

private:
    RenaiCustomDraw myCustomDraw;
};
