/*
 * Fills two edit boxes with the player's stored names or with random ones, and keeps what is typed
 * within what a save and the fonts can hold. Typed characters pass HandleEditChar, which joins
 * combining marks to letters, and each change of text passes HandleEditText, which limits the
 * length in UTF-8 bytes. Next and Done first go through NamesGiven, which trims both names and
 * fills in missing ones, and reach the base panel only when both were given. Commit then replaces
 * the strings in the player's record with the boxes' text.
 */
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
    // Going through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes U+00E9. A signed
    // char would turn it into a huge code point.
    CEGUI::String text;
    for (unsigned char byte : word)
        text += static_cast<CEGUI::utf32>(byte);
    return text;
}

// The compositions of a letter and a combining mark that give a letter the fonts hold (they hold
// no combining marks): per mark, pairs of the letter and the composed letter.
struct Composition
{
    // The strings are flat: letters at even positions, each followed by its composed form, with
    // the literal's own terminating zero as the end mark.
    CEGUI::utf32 mark;
    const char16_t* pairs;
};
constexpr Composition theCompositions[] = {
    {0x0300, u"A\u00c0E\u00c8I\u00ccO\u00d2U\u00d9a\u00e0e\u00e8i\u00eco\u00f2u\u00f9"},
    {0x0301,
     u"A\u00c1E\u00c9I\u00cdO\u00d3U\u00daY\u00dda\u00e1e\u00e9i\u00edo\u00f3u\u00fay\u00fdC\u0106c"
     u"\u0107L\u0139l\u013aN\u0143n\u0144R\u0154r\u0155S\u015as\u015bZ\u0179z\u017a"},
    {0x0302,
     u"A\u00c2E\u00caI\u00ceO\u00d4U\u00dba\u00e2e\u00eai\u00eeo\u00f4u\u00fbC\u0108c\u0109G\u011cg"
     u"\u011dH\u0124h\u0125J\u0134j\u0135S\u015cs\u015dW\u0174w\u0175Y\u0176y\u0177"},
    {0x0303, u"A\u00c3N\u00d1O\u00d5a\u00e3n\u00f1o\u00f5I\u0128i\u0129U\u0168u\u0169"},
    {0x0304, u"A\u0100a\u0101E\u0112e\u0113I\u012ai\u012bO\u014co\u014dU\u016au\u016b"},
    {0x0306,
     u"A\u0102a\u0103E\u0114e\u0115G\u011eg\u011fI\u012ci\u012dO\u014eo\u014fU\u016cu\u016d"},
    {0x0307, u"C\u010ac\u010bE\u0116e\u0117G\u0120g\u0121I\u0130Z\u017bz\u017c"},
    {0x0308,
     u"A\u00c4E\u00cbI\u00cfO\u00d6U\u00dca\u00e4e\u00ebi\u00efo\u00f6u\u00fcy\u00ffY\u0178"},
    {0x030A, u"A\u00c5a\u00e5U\u016eu\u016f"},
    {0x030B, u"O\u0150o\u0151U\u0170u\u0171"},
    {0x030C,
     u"C\u010cc\u010dD\u010ed\u010fE\u011ae\u011bL\u013dl\u013eN\u0147n\u0148R\u0158r\u0159S\u0160s"
     u"\u0161T\u0164t\u0165Z\u017dz\u017e"},
    {0x0326, u"S\u0218s\u0219T\u021at\u021b"},
    {0x0327,
     u"C\u00c7c\u00e7G\u0122g\u0123K\u0136k\u0137L\u013bl\u013cN\u0145n\u0146R\u0156r\u0157S\u015es"
     u"\u015fT\u0162t\u0163"},
    {0x0328, u"A\u0104a\u0105E\u0118e\u0119I\u012ei\u012fU\u0172u\u0173"},
};

// Looks up the composed letter for a letter and a mark: 'e' with 0x0301 gives U+00E9. The result 0
// means that the table has no such pair.
CEGUI::utf32 Composed(CEGUI::utf32 letter, CEGUI::utf32 mark)
{
    for (const Composition& composition : theCompositions)
    {
        if (composition.mark != mark)
            continue;
        // Steps by whole pairs, so only the letter positions are compared and the terminating zero
        // is met at one of them.
        for (const char16_t* pair = composition.pairs; pair[0] != 0; pair += 2)
            if (pair[0] == letter)
                return pair[1];
    }
    return 0;
}

// Spaces and the invisible characters among those the fonts hold: a name of only these shows
// nothing.
bool IsBlank(CEGUI::utf32 c)
{
    return c == ' ' || c == 0xA0 || c == 0xAD || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F);
}

// Cuts blanks from both ends and keeps those inside the name. For a text of blanks alone the first
// loop runs to the end, the second has nothing left to do, and the result is empty.
CEGUI::String Trimmed(const CEGUI::String& text)
{
    size_t begin = 0, end = text.length();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The length of one character in UTF-8, needed because the limit counts bytes while the edit box
// counts characters: 'e' takes 1, U+00E9 takes 2.
size_t Utf8Bytes(CEGUI::utf32 codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// A missing player record is fatal here, so Init and Commit use the result without a test of their
// own.
SerdesCharacter* Player()
{
    SerdesCharacter* character = RenaiEngine::GetSingleton()->GetCharacter(story::kPlayer);
    if (character == nullptr)
        RenaiLogger::GetSingleton()->Fatal("failed assertion `character'");
    return character;
}

// Replaces a string of the record, which must be null or come from malloc, as it is freed first.
// The copy includes the terminator, and an empty text still gives an allocated string of one zero
// byte.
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
        Subscribe(edit, CEGUI::Window::EventCharacterKey, &RenaiWidgetCharGenName::HandleEditChar);
    }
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
    // The block ends only when neither box is active, so moving from one name to the other keeps
    // it on.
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

// Keeps a name within what a save holds, cut at a whole character.
bool RenaiWidgetCharGenName::HandleEditText(const CEGUI::EventArgs& args)
{
    CEGUI::Window* edit = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    const CEGUI::String& text = edit->getText();
    // Counts whole characters while their bytes fit: after 510 one-byte letters a two-byte letter
    // would make 512, over the limit of 511, so keep stays at 510.
    size_t bytes = 0;
    size_t keep = 0;
    while (keep < text.length() && bytes + Utf8Bytes(text[keep]) <= theMaxNameBytes)
        bytes += Utf8Bytes(text[keep++]);
    // Setting the text raises the text-changed event and runs this handler again. That second pass
    // finds that everything fits and sets nothing, which ends the recursion.
    if (keep < text.length())
        edit->setText(text.substr(0, keep));
    return true;
}

// The edit box takes only characters its font draws; a combining mark it would refuse joins the
// letter before the caret instead, where the font holds the composed letter.
bool RenaiWidgetCharGenName::HandleEditChar(const CEGUI::EventArgs& args)
{
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    auto* edit = static_cast<CEGUI::Editbox*>(key.window);
    const size_t caret = edit->getCaretIndex();
    // Composing needs a letter before the caret and no selection, since typing over a selection
    // replaces it. Returning false leaves the key to the edit box.
    if (caret == 0 || edit->getSelectionLength() != 0 || edit->isReadOnly())
        return false;
    const CEGUI::utf32 composed = Composed(edit->getText()[caret - 1], key.codepoint);
    if (composed == 0 || edit->getFont() == nullptr ||
        !edit->getFont()->isCodepointAvailable(composed))
        return false;
    CEGUI::String text = edit->getText();
    text[caret - 1] = composed;
    edit->setText(text);
    edit->setCaretIndex(caret);
    return true;
}

// Both names without blanks at their ends. A name left empty gets a drawn one, and the panel stays
// so that the player sees it before it is taken; false then.
bool RenaiWidgetCharGenName::NamesGiven()
{
    bool given = true;
    const struct
    {
        CEGUI::Window* edit;
        const char* file;
        const char* which;
    } names[] = {{myFirstName, theFirstNameFile, "first"}, {myLastName, theLastNameFile, "last"}};
    // Both boxes are handled without an early exit, so one press of Next or Done fills in both
    // names if both are blank.
    for (const auto& name : names)
    {
        const CEGUI::String trimmed = Trimmed(name.edit->getText());
        if (trimmed.empty())
        {
            name.edit->setText(FromBytes(RandomName(name.file, name.which)));
            given = false;
        }
        else if (trimmed != name.edit->getText())
        {
            // A name that merely had blanks at its ends still counts as given, so trimming does
            // not hold the player back.
            name.edit->setText(trimmed);
        }
    }
    return given;
}

// Reads the whole file on each call and draws one word; a word listed twice is drawn twice as
// often. If the file cannot be opened or has no words, the name becomes "Error" and a warning is
// logged.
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
    // Converting to an unsigned type before the remainder keeps the index below the size whatever
    // the sign of the draw. The empty list was handled above, so there is no division by zero.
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
    // Both names must be present. If either is missing or empty, both are drawn anew, and a stored
    // first name without a last name is not shown.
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
    // Takes the boxes as they stand; trimming and filling in are done earlier, by NamesGiven in
    // HandleNext and HandleDone.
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
    // Returning before the base handler keeps the panel open with the drawn name in view. A second
    // press finds both boxes filled and goes on.
    if (!NamesGiven())
        return true;
    return RenaiWidgetModalPanel::HandleNext(args);
}

bool RenaiWidgetCharGenName::HandleDone(const CEGUI::EventArgs& args)
{
    if (!NamesGiven())
        return true;
    return RenaiWidgetModalPanel::HandleDone(args);
}
