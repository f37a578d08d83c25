// The save and load screen, in three modes (RenaiFileMode): loading from the main menu, loading
// during a game and saving during a game. A list panel scrolls five rows over the save slots (the
// autosave, slot 0, only in the load modes and only when it reads); an overview shows one save in
// detail. The two panels slide in turn. The Angel stands beside them and speaks every prompt,
// which also shows in a message box that asks before loading over unsaved changes, overwriting
// or deleting. Everything works from the keyboard as well. Registered as "File".
#pragma once

#include "Main/screen.h"
#include "Main/widgetframe.h"
#include "Main/widgetmessagebox.h"
#include "SaveFileMetaData/sfmetadata.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CEGUI {
class EventArgs;
class Scrollbar;
class Window;
}  // namespace CEGUI

// Ordinals from the date tables ("1st"), built for numbers the tables lack.
std::string RenaiOrdinal(int number);

// The screen's modes, as given to SetMode.
enum RenaiFileMode : int
{
    RENAI_FILE_LOAD_MENU = 0,  // loading from the main menu
    RENAI_FILE_LOAD_GAME = 1,  // loading during a game
    RENAI_FILE_SAVE = 2        // saving during a game
};

class RenaiScreenFile : public RenaiScreen
{
public:
    // The slot the list remembers when nothing is selected: no row ever shows it.
    static constexpr unsigned NO_SELECTION = 0xFFFFFFFFu;
    static constexpr int NUM_ROWS = 5;
    static constexpr int LAST_SLOT = 50;

    RenaiScreenFile();
    ~RenaiScreenFile() override;

    void Show() override;
    void Hide() override;
    void DrawBackground() override;
    void MarkChanges() override;
    void FadeInComplete() override;
    void FadeOutComplete() override;
    void HandleKeyUp(int scanCode) override;
    void Tick() override;

    void Reset();
    bool HandleDetails(const CEGUI::EventArgs& args);
    void CheckFileSlot(CEGUI::Window* row);
    bool HandleButtonEnter(const CEGUI::EventArgs& args);
    bool HandleButtonLeave(const CEGUI::EventArgs& args);

    // 0 when the slot holds a readable save (record written to *record), else -1.
    int GetSlotData(int slot, SfMetaData_t* record);
    // kind 0 deletes, 1 saves with the memo, 2 loads; the engine's result, -1 for other kinds.
    int ModifyFileData(int slot, int kind);
    bool IsAutoSavePresent();
    bool HandleSaveLoad(const CEGUI::EventArgs& args);
    bool HandleDelete(const CEGUI::EventArgs& args);
    bool HandleCancel(const CEGUI::EventArgs& args);
    void HandleTextBoxClick();
    void HandleTextBoxButton(void* data);
    static void ClickCallback(void* screen, void* data);
    static void ButtonCallback(void* screen, void* data);

    void SetFileData(int row, int slot);
    void UpdateFileList();
    bool ShouldShowSlot0();
    // The slot to preselect (or -1) in *slot; the scroll position that shows it fourth.
    int GetInitialScrollPosition(int* slot);
    bool HandleScroll(const CEGUI::EventArgs& args);
    bool HandleWheel(const CEGUI::EventArgs& args);
    void LoadOverview();

    bool HandleKey(const CEGUI::EventArgs& args);
    bool HandleEnterKey(const CEGUI::EventArgs& args);
    bool HandleClick(const CEGUI::EventArgs& args);
    bool HandleEditCaptureGained(const CEGUI::EventArgs& args);
    bool HandleEditCaptureLost(const CEGUI::EventArgs& args);
    static void PaperdollTick(void* window, void* extra);

    // For tests and scripted input.
    RenaiWidgetMessageBox& GetTextBox() { return myTextBox; }
    CEGUI::Window* GetFileWindow() const { return myFileWindow; }
    CEGUI::Window* GetOverview() const { return myOverview; }
    CEGUI::Window* GetFileList() const { return myFileList; }
    CEGUI::Window* GetMemo() const { return myMemo; }
    CEGUI::Scrollbar* GetScrollbar() const { return myScrollbar; }
    CEGUI::Window* GetKeyboardFocus() const { return myFrame.GetKeyWindow(); }
    unsigned GetNumSlots() const { return myNumSlots; }
    CEGUI::Window* GetRow(int index) const;
    CEGUI::Window* GetSelectedRow() const;
    // The selected row's slot, else the remembered one (NO_SELECTION when there is none).
    unsigned GetSelectedSlot() const;
    // The list panel's buttons by index (Return, Details, Delete, Select); the overview's
    // (Close, Delete, Select).
    CEGUI::Window* GetListButton(int index) const { return myListButtons[index]; }
    CEGUI::Window* GetOverviewButton(int index) const { return myOverviewButtons[index]; }

private:
    template <typename Args>
    void Subscribe(CEGUI::Window* window, const CEGUI::String& event,
                   bool (RenaiScreenFile::*handler)(const Args&));
    CEGUI::Window* Child(CEGUI::Window* parent, const char* path);
    void CreateButtons(
        CEGUI::Window* panel, std::vector<CEGUI::Window*>& buttons,
        const std::vector<
            std::pair<const char*, bool (RenaiScreenFile::*)(const CEGUI::EventArgs&)>>& table);
    void CreateList();
    // The panel on screen: the list panel when visible, else the overview when visible, else null.
    CEGUI::Window* VisiblePanel() const;
    const std::vector<CEGUI::Window*>* VisibleButtons() const;
    bool IsPanelButton(const CEGUI::Window* window) const;
    // The keys work on the panels and what is on them: the buttons, the list's rows and the
    // scrollbar's parts.
    bool TakesKeys(const CEGUI::Window* window) const;
    CEGUI::Window* MoveKeys(CEGUI::Window* from, unsigned key);
    void PressKey(CEGUI::Window* window);
    void MoveSelection(bool up);
    CEGUI::Window* NextButton(CEGUI::Window* window) const;
    CEGUI::Window* PreviousButton(CEGUI::Window* window) const;
    CEGUI::Window* RowShowing(unsigned slot) const;
    int RowIndex(const CEGUI::Window* row) const;
    // The slot of the list's first row: 0 with the autosave row shown, else 1.
    unsigned FirstListedSlot();
    // The scroll position at which a slot is the top row.
    float ListIndex(unsigned slot);
    // Moves the list; the rows are refilled even when the position stays.
    void ScrollTo(float position);
    void Ask(const char* question, int action);
    void Tell(const char* message);
    void Say(const char* text);
    void SetListButtons(bool hasData);
    void SlideListIn(bool tagged);
    void UpdateNumSlots();
    void ReleaseMuteBlock();

    CEGUI::Window* myMemo = nullptr;
    CEGUI::Window* myFileList = nullptr;
    CEGUI::Window* myFileWindow = nullptr;
    CEGUI::Window* myOverview = nullptr;
    CEGUI::Scrollbar* myScrollbar = nullptr;
    unsigned myNumSlots = LAST_SLOT;
    RenaiWidgetMessageBox myTextBox;
    // The slot the list remembers while no row shows it (scrolled away).
    unsigned myRememberedSlot = NO_SELECTION;

    std::vector<CEGUI::Window*> myListButtons;
    std::vector<CEGUI::Window*> myOverviewButtons;
    std::vector<CEGUI::Window*> myRows;
    bool myMuteBlocked = false;
    RenaiWidgetFrame myFrame;
};
