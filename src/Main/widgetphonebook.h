// The phone of the game screen: a book of up to ten contacts the story has unlocked, a card with
// the chosen contact and a call button, and the dial-up panel that rings and then connects. A call
// by the player runs the contact's call event; the story's own calls (incoming or outgoing) run
// none. Owned by the game screen; the windows come from its layout (the book adds the contacts).
#pragma once

#include "Main/widgetmodal.h"
#include "Main/widgetpopupframe.h"

#include <CEGUI/Event.h>

#include <cstdint>
#include <string>
#include <vector>

class RenaiWidgetPhoneBook : public RenaiWidgetModal
{
public:
    static constexpr int theContactCount = 10;
    static constexpr int theRingTicks = 122;  // from the call button to "Connected to:"

    explicit RenaiWidgetPhoneBook(CEGUI::Window* root);
    ~RenaiWidgetPhoneBook() override;

    void Show(CloseCallback closeCallback, void* data);
    void Hide();
    bool IsVisible() const { return myFrame.IsVisible(); }
    // The story's call: scriptIndex names the character (0 Alice, 2 Aya, 3 Hiroshi, 4 Kasumi,
    // 5 Kazuki, 6 Kiku, 7 Naoko, 8 Rena, 9 Suzu, 10 Yui).
    void Dial(int scriptIndex, bool incoming);
    void Notify(const CEGUI::EventArgs& args);
    void Tick();
    // The panel's Phone button, which takes the keyboard back when the book closes.
    void SetThumbnailSource(RenaiWidgetPopupFrame::ThumbnailSource source)
    {
        myFrame.SetThumbnailSource(std::move(source));
    }

    // Read by tests.
    RenaiWidgetPopupFrame& GetFrame() { return myFrame; }
    CEGUI::Window* GetContact(uint32_t characterId) const;
    // The slot (1..10) a shown contact has, 0 when it is not in the book.
    int GetSlot(const CEGUI::Window* contact) const;
    int GetContactCount() const { return myContactCount; }
    CEGUI::Window* GetCallButton() const { return myCall; }
    bool IsRinging() const { return myRinging; }
    std::string GetStatus() const;

private:
    void CreateContacts();
    void UpdatePhoneBook();
    void SetPopup(uint32_t characterId, const CEGUI::String& text);
    int ContactIndex(const CEGUI::Window* window) const;
    CEGUI::Window* ContactInSlot(int slot) const;
    // The book's focus order: the contact an arrow reaches from one (from null: the first or
    // last slot), and Return on the book or a contact.
    CEGUI::Window* MoveFrom(CEGUI::Window* contact, unsigned key) const;
    void Press(CEGUI::Window* window);
    void ShowPopup();
    void HidePopup();
    void StartRinging();
    void ScriptedMaximize();
    void SetStatus(int dots);

    static void PhoneDialing(void* book, void* extra);
    static void PhoneDialingSetupIncoming(void* book, void* extra);

    bool HandleKey(const CEGUI::EventArgs& args);
    bool HandleNameClick(const CEGUI::EventArgs& args);
    bool HandleNameEnters(const CEGUI::EventArgs& args);
    bool HandleNameLeaves(const CEGUI::EventArgs& args);
    bool HandleDial(const CEGUI::EventArgs& args);
    bool HandleDialEnters(const CEGUI::EventArgs& args);
    bool HandleDialLeaves(const CEGUI::EventArgs& args);

    RenaiWidgetPopupFrame myFrame;
    CEGUI::Window* myBookWindow;                      // the body, in the layout
    CEGUI::Window* myInfo;                            // in the layout
    CEGUI::Window* myDialUp;                          // in the layout
    CEGUI::Window* myCall;                            // in the layout
    CEGUI::Window* myIcon;                            // in the layout
    CEGUI::Window* myContacts[theContactCount] = {};  // children of myBookWindow, table order
    int mySlots[theContactCount] = {};                // 0: not in the book
    int myContactCount = 0;
    uint32_t myCallCharacter = 0;  // the one being called
    uint32_t myCallEvent = 0;      // her call event, run when a player's call connects
    std::string myCallAvatar;      // her picture once connected
    bool myPlayerInitiated = false;
    bool myIncoming = false;
    bool myRinging = false;
    unsigned myTicks = 0;
    unsigned myRingFrame = 0;
};
