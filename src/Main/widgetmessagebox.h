// A question or notice in the dialogue box's panel, driven by its owner (the file screen); it
// never hears from the engine:
//
//     box.SetClickCallback(screen, &Screen::OnNoticeClicked);  // fn(data, null)
//     box.SetButtonCallback(screen, &Screen::OnAnswer);        // fn(data, option's data)
//     box.Show();
//     box.SetText("Overwrite this file?");  // typed out; holds the script until answered
//     box.ShowOptions(2);                   // ends the typing at once
//     box.SetOptionText(0, "Yes");
//     box.SetOptionText(1, "No");
//     box.SetOptionData(0, &yes);
//     box.SetOptionData(1, &no);
//     ... box.Tick() every tick; box.Hide() when done.
//
// A notice (SetText without options) completes on the first click and answers on the second;
// every SetText must be answered before the next, or the script stays held. Keys: Return or
// keypad Enter clicks, Up and Down move between options 0 and 1.
//
// The layout's windows belong to the toolkit: the owner adds GetWindow() under its own tree and
// destroys them with it. Main thread only.
#pragma once

#include "Main/busyhold.h"
#include "Main/textboxparts.h"
#include "Main/widgetframe.h"

#include <string>
#include <vector>

class RenaiWidgetMessageBox
{
public:
    typedef void (*Callback)(void* data, void* extra);

    RenaiWidgetMessageBox();
    ~RenaiWidgetMessageBox();
    RenaiWidgetMessageBox(const RenaiWidgetMessageBox&) = delete;
    RenaiWidgetMessageBox& operator=(const RenaiWidgetMessageBox&) = delete;

    CEGUI::Window* GetWindow() const { return myFrame.GetWindow(); }

    void Show();
    void Hide();
    // Releases everything the box holds and hides it.
    void Reset();
    void Tick();
    bool IsVisible() const;
    // Re-fires a complete key-down event at the panel.
    void Notify(const CEGUI::EventArgs& args);

    void SetClickCallback(void* data, Callback fn);
    void SetButtonCallback(void* data, Callback fn);
    void SetText(const std::string& text);
    void ShowOptions(int count);
    void SetOptionText(int option, const std::string& text);
    void SetOptionData(int option, void* data);

    // For the owner and tests: windows of the tree.
    CEGUI::Window* GetPanel() const { return myPanel; }
    CEGUI::Window* GetConsole() const { return myConsole; }
    CEGUI::Window* GetOption(int option) const;
    CEGUI::Window* GetIdle() const { return myIdle; }
    CEGUI::Window* GetAvatar() const { return myAvatar; }
    int GetPendingLines() const { return static_cast<int>(myPendingLines.size()); }
    float GetCharsLeft() const { return myTyped.charsLeft; }

private:
    void ApplyStoredSettings();
    void SetScrollSpeed(int level);
    void ReleaseLines(bool all);
    void CompleteText();
    // The option the window is, or the option whose icon it is; -1 for neither.
    int OptionIndex(const CEGUI::Window* window) const;
    bool IsOption(const CEGUI::Window* window) const;

    bool HandleClick(const CEGUI::EventArgs& args);
    bool HandleKeyDown(const CEGUI::EventArgs& args);
    bool HandlePanelSized(const CEGUI::EventArgs& args);
    bool HandleOptionClick(const CEGUI::EventArgs& args);
    bool HandleOptionEnters(const CEGUI::EventArgs& args);
    bool HandleOptionLeaves(const CEGUI::EventArgs& args);
    bool HandleOptionTextChanged(const CEGUI::EventArgs& args);

    static void MoverDone(void* messageBox, void* extra);

    RenaiWidgetFrame myFrame;  // the layout's root; its windows are the toolkit's
    CEGUI::Window* myPanel = nullptr;
    CEGUI::Window* myConsole = nullptr;
    CEGUI::Window* myIdle = nullptr;
    CEGUI::Window* myAvatar = nullptr;
    CEGUI::Window* myOptions = nullptr;
    CEGUI::Window* myOptionWindows[TEXTBOX_MAX_LINE_COUNT] = {};
    void* myOptionData[TEXTBOX_MAX_LINE_COUNT] = {};  // handed to the button callback
    CEGUI::Window* myLastHovered = nullptr;  // the option the panel hands its focus back to
    textbox::PanelBorder myBorder;
    textbox::TypedLine myTyped;
    int myOptionCount = 0;
    int myOptionLines = 0;    // formatted lines the options take
    bool myOverflow = false;  // an option did not fit; the ones after it stay hidden
    float myPanelHeight = 0.0f;
    float myConsoleHeight = 0.0f;
    float myLineHeight = 0.0f;
    float myOptionSpacing = 0.0f;
    float myScrollSpeed = 0.25f;
    uint32_t myTickCount = 0;
    uint32_t myIdleFrame = 1;
    Callback myClickCallback = nullptr;
    void* myClickData = nullptr;
    Callback myButtonCallback = nullptr;
    void* myButtonData = nullptr;
    std::vector<RenaiBusyHold> myPendingLines;  // one per text shown and not yet answered
};
