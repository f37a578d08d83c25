// The toolkit counts a press as a double or triple click when it comes within the multi-click time
// (by the wall clock) of the last press of that button, near it and on the same window. Tests run
// a millisecond apart, on screens that stay or on windows made anew at a freed window's address,
// would count the last test's clicks: a press of every button with no window to take it ends each
// button's run, so the next press is a single click however soon it comes.
#pragma once

#include <CEGUI/CEGUI.h>

inline void RenaiForgetClicks()
{
    CEGUI::GUIContext& gui = CEGUI::System::getSingleton().getDefaultGUIContext();
    CEGUI::Window* root = gui.getRootWindow();
    if (root != nullptr)
        gui.setRootWindow(nullptr);
    for (int button = CEGUI::LeftButton; button < CEGUI::MouseButtonCount; ++button)
    {
        gui.injectMouseButtonDown(static_cast<CEGUI::MouseButton>(button));
        gui.injectMouseButtonUp(static_cast<CEGUI::MouseButton>(button));
    }
    if (root != nullptr)
        gui.setRootWindow(root);
}
