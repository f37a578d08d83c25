#include "Main/widgetchargenname.h"

#include "Main/clientrandom.h"
#include "Main/engine.h"
#include "Main/keys.h"
#include "Main/logger.h"
#include "Main/storyids.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr const char* theFirstNameFile = "datafiles/randomfirstnames.txt";
constexpr const char* theLastNameFile = "datafiles/randomlastnames.txt";

// Each byte of a name file's word is one character.
CEGUI::String FromBytes(const std::string& word)
{
    CEGUI::String text;
    for (unsigned char byte : word)
        text += static_cast<CEGUI::utf32>(byte);
    return text;
}

size_t Utf8Bytes(CEGUI::utf32 codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

SerdesCharacter* Player()
{
    SerdesCharacter* character = RenaiEngine::GetSingleton()->GetCharacter(story::kPlayer);
    if (character == nullptr)
        RenaiLogger::GetSingleton()->Fatal("failed assertion `character'");
    return character;
}

void Store(char*& field, const CEGUI::String& text)
{
    std::free(field);
    const char* bytes = text.c_str();
    const size_t length = std::strlen(bytes);
    field = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(field, bytes, length + 1);
}

}  // namespace

RenaiWidgetCharGenName::RenaiWidgetCharGenName()
    : RenaiWidgetModalPanel("chargenname.layout", thePanelId),
      myFirstName(Child("firstName")),
      myLastName(Child("lastName"))
{
    for (CEGUI::Window* edit : {myLastName, myFirstName})
    {
        Subscribe(edit, CEGUI::Window::EventActivated,
                  &RenaiWidgetCharGenName::HandleEditCaptureGained);
        Subscribe(edit, CEGUI::Window::EventDeactivated,
                  &RenaiWidgetCharGenName::HandleEditCaptureLost);
        Subscribe(edit, CEGUI::Window::EventKeyDown, &RenaiWidgetCharGenName::HandleEditKey);
        Subscribe(edit, CEGUI::Window::EventTextChanged, &RenaiWidgetCharGenName::HandleEditText);
    }
    for (const char* name : {"lastName", "firstName", "buttonChoose", "buttonNext", "buttonDone"})
        Subscribe(Child(name), CEGUI::Window::EventMouseMove,
                  &RenaiWidgetCharGenName::HandleEditMove);
    Subscribe(Child("buttonChoose"), CEGUI::Window::EventMouseButtonUp,
              &RenaiWidgetCharGenName::HandleGenerate);
    Subscribe(Child("buttonNext"), CEGUI::Window::EventMouseButtonUp,
              &RenaiWidgetCharGenName::HandleNext);
    Subscribe(Child("buttonDone"), CEGUI::Window::EventMouseButtonUp,
              &RenaiWidgetCharGenName::HandleDone);
}

bool RenaiWidgetCharGenName::HandleEditCaptureGained(const CEGUI::EventArgs& args)
{
    BlockToggleMute(true);
    return RenaiWidgetModalPanel::HandleEditCaptureLost(args);
}

bool RenaiWidgetCharGenName::HandleEditCaptureLost(const CEGUI::EventArgs& args)
{
    BlockToggleMute(myFirstName->isActive() || myLastName->isActive());
    return RenaiWidgetModalPanel::HandleEditCaptureLost(args);
}

// The edit box sees its keys first; only the navigation keys stop there, so Backspace and the
// caret keys still edit.
bool RenaiWidgetCharGenName::HandleEditKey(const CEGUI::EventArgs& args)
{
    Notify(args);
    const unsigned key = static_cast<const CEGUI::KeyEventArgs&>(args).scancode;
    return key == RENAI_KEY_TAB || key == RENAI_KEY_RETURN || key == RENAI_KEY_ENTER;
}

bool RenaiWidgetCharGenName::HandleEditMove(const CEGUI::EventArgs&)
{
    CEGUI::WindowEventArgs plain(GetWindow());
    GetWindow()->fireEvent(CEGUI::Window::EventMouseMove, plain, CEGUI::Window::EventNamespace);
    return true;
}

// Keeps a name within what a save holds, cut at a whole character.
bool RenaiWidgetCharGenName::HandleEditText(const CEGUI::EventArgs& args)
{
    CEGUI::Window* edit = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    const CEGUI::String& text = edit->getText();
    size_t bytes = 0;
    size_t keep = 0;
    while (keep < text.length() && bytes + Utf8Bytes(text[keep]) <= theMaxNameBytes)
        bytes += Utf8Bytes(text[keep++]);
    if (keep < text.length())
        edit->setText(text.substr(0, keep));
    return true;
}

std::string RenaiWidgetCharGenName::RandomName(const char* path, const char* which)
{
    std::ifstream in(path);
    if (!in)
    {
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                           "Could not open random (%s) name file.", which);
        return "Error";
    }
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    if (words.empty())
    {
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING, "Random (%s) name file empty.",
                                           which);
        return "Error";
    }
    return words[static_cast<size_t>(RenaiRandom()) % words.size()];
}

bool RenaiWidgetCharGenName::HandleGenerate(const CEGUI::EventArgs&)
{
    const std::string first = RandomName(theFirstNameFile, "first");
    const std::string last = RandomName(theLastNameFile, "last");
    myFirstName->setText(FromBytes(first));
    myLastName->setText(FromBytes(last));
    return true;
}

void RenaiWidgetCharGenName::Init()
{
    RenaiWidgetModalPanel::Init();
    SerdesCharacter* player = Player();
    if (player->firstName != nullptr && player->firstName[0] != '\0' &&
        player->lastName != nullptr && player->lastName[0] != '\0')
    {
        // Stored names are UTF-8, as Commit writes them; a save may hold anything.
        myFirstName->setText(stringFromUtf8(player->firstName));
        myLastName->setText(stringFromUtf8(player->lastName));
    }
    else
    {
        HandleGenerate(CEGUI::EventArgs());
    }
}

void RenaiWidgetCharGenName::Enable()
{
    RenaiWidgetModalPanel::Enable();
    myFirstName->setEnabled(!IsReadOnly());
    myLastName->setEnabled(!IsReadOnly());
}

void RenaiWidgetCharGenName::Commit()
{
    RenaiWidgetModalPanel::Commit();
    const CEGUI::String first = myFirstName->getText();
    const CEGUI::String last = myLastName->getText();
    SerdesCharacter* player = Player();
    Store(player->firstName, first);
    Store(player->lastName, last);
}

bool RenaiWidgetCharGenName::HandleBack(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleBack(args);
}

bool RenaiWidgetCharGenName::HandleNext(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleNext(args);
}

bool RenaiWidgetCharGenName::HandleDone(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleDone(args);
}
