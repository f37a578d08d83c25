// Ids of story records the client compiles in: the game's story data must define every one
// (the content tests check the sample story's). Shared by the client, the content tool and the
// tests.
#pragma once

#include "Engine/egserdes.h"

#include <cstdint>

namespace story {

// Characters.
constexpr uint32_t kPlayer = EG_PLAYER_ID;
constexpr uint32_t kAngel = 0x090aae6b;
constexpr uint32_t kYui = 0xa12e1c58;
constexpr uint32_t kAlice = 0xf98fa6ff;
constexpr uint32_t kAya = 0x1a8cd65f;
constexpr uint32_t kSuzu = 0x1d688513;
constexpr uint32_t kKasumi = 0x37c75dd8;
constexpr uint32_t kKiku = 0xf1ad3592;
constexpr uint32_t kKazuki = 0xd6ee90e2;
constexpr uint32_t kNaoko = 0x1f931cb8;
constexpr uint32_t kHiroshi = 0xd203f47d;
constexpr uint32_t kRena = 0xbbb55704;
constexpr uint32_t kAgent = 0x7ba7d70b;
// Speakers of the text box that are no characters: narration in italics, without a name.
constexpr uint32_t kItalicSpeaker = 0x36188409;
constexpr uint32_t kItalicNamedSpeaker = 0xcd962f31;

// Variables the client reads or writes.
constexpr uint32_t kNewGame = 0x568cf5c5;
constexpr uint32_t kCycle = 0x801ac39e;
constexpr uint32_t kBirthday = 0x1ca6133c;
constexpr uint32_t kBloodType = 0x937a6770;
constexpr uint32_t kActivityResult = 0xc18b025c;
constexpr uint32_t kPanicTime = 0x6e41f826;
constexpr uint32_t kSickness = 0xdf764085;
constexpr uint32_t kSelectedDate = 0x02c0c9d4;
constexpr uint32_t kSelectedLocation = 0xc777f3b1;
constexpr uint32_t kFreeStatPoints = 0x591a5b91;
constexpr uint32_t kFreeStatPointsTemp = 0x708f0660;
constexpr uint32_t kAngelOutfit1 = 0x2d3dedd6;
constexpr uint32_t kShowBack = 0x2e4e0368;
constexpr uint32_t kShowNext = 0x339af30f;
constexpr uint32_t kShowChoose = 0x9ac51e43;
constexpr uint32_t kShowDone = 0x54772166;
constexpr uint32_t kReadOnly = 0x845c7d85;
constexpr uint32_t kBackPressed = 0x5993658f;
constexpr uint32_t kNextPressed = 0xdd255532;
constexpr uint32_t kDonePressed = 0xd2e6baf7;
constexpr uint32_t kFitnessInfo = 0x9d60136a;
constexpr uint32_t kIntelligenceInfo = 0x91296bd7;
constexpr uint32_t kCreativityInfo = 0x47608c1f;
constexpr uint32_t kCharmInfo = 0xc30c196d;
constexpr uint32_t kStatSlidersEnabled = 0xb0e1ddf3;
constexpr uint32_t kChangeName = 0xd041fe26;
constexpr uint32_t kChangeBirthday = 0xc85dc110;
constexpr uint32_t kChangeBloodType = 0x09f33bcf;
constexpr uint32_t kChangeStats = 0xd9967fdd;
constexpr uint32_t kChangeQuirks = 0xd0efe296;
constexpr uint32_t kQuirkDetermined = 0x70212504;
constexpr uint32_t kQuirkAmbitious = 0x92deb9d4;
constexpr uint32_t kQuirkLucky = 0xf5eb22ff;
constexpr uint32_t kQuirkCharmed = 0x6396c8e1;
constexpr uint32_t kQuirkAttentive = 0x4079f480;
constexpr uint32_t kQuirkFocused = 0x4dbe5a77;
constexpr uint32_t kQuirkForgetful = 0xd72078af;
constexpr uint32_t kQuirkEncyclopaedic = 0x8c161c65;
constexpr uint32_t kQuirkVariables[] = {kQuirkDetermined, kQuirkAmbitious,    kQuirkLucky,
                                        kQuirkCharmed,    kQuirkAttentive,    kQuirkFocused,
                                        kQuirkForgetful,  kQuirkEncyclopaedic};
// Ending words per character (Alice, Aya, Hiroshi, Kasumi, Kazuki, Kiku, Naoko, Rena, Suzu, Yui);
// the first words of all but Kasumi double as room souvenirs.
constexpr uint32_t kEndingFirst[] = {0x518e5b90, 0x898ec820, 0xb77b559a, 0x9ed5dc94, 0x3ab6d851,
                                     0x28aedd99, 0xcf6e1ecc, 0xb7811e79, 0x7752f28c, 0xac512b2e};
constexpr uint32_t kEndingSecond[] = {0x1090ac50, 0xe9693b02, 0x12fea556, 0x759291d4, 0x6042de2a,
                                      0xb2cfa616, 0xf506759e, 0x01874312, 0x6e2dec07, 0xd2704277};
// Map places 1..12 in place order.
constexpr uint32_t kMapUnlocks[] = {0x98a9e6fc, 0x81e6a3b2, 0xdf05af23, 0x94d3fc2f,
                                    0x7462073f, 0x8a066f40, 0xac62598e, 0xaee75d7e,
                                    0xb1a844d7, 0x074eb1fa, 0x9a77e22e, 0x91debcf0};

// Phone book, in book order: contact, unlock variable, call event.
struct PhoneContact
{
    uint32_t character;
    uint32_t unlock;
    uint32_t callEvent;
};
constexpr PhoneContact kPhoneBook[] = {
    {kYui, 0x67018107, 0x623f6fb7},     {kAlice, 0xbd5eb359, 0x52db7d5a},
    {kAya, 0x8a57b833, 0xc2136758},     {kSuzu, 0x902f2360, 0x298b8573},
    {kKasumi, 0xada7e29e, 0x71d6a046},  {kKiku, 0xbe14749e, 0xd789c744},
    {kKazuki, 0xd7eab9b9, 0xa0792773},  {kNaoko, 0x76e23ff4, 0x10eda389},
    {kHiroshi, 0x037a4533, 0x568f5649}, {kRena, 0x2fc9a43f, 0xf8ee4013},
};

// Name-level functions (each gives 0..5): character, function.
struct NameLevel
{
    uint32_t character;
    uint32_t function;
};
constexpr NameLevel kNameLevels[] = {
    {kAya, 0x3f5bb0e2},    {kSuzu, 0xa1b1e03f}, {kNaoko, 0xc50abe62},  {kKasumi, 0x3fe986a8},
    {kYui, 0x2687ce63},    {kRena, 0x827a9040}, {kPlayer, 0xfca43000}, {kHiroshi, 0xc8ddaae7},
    {kKazuki, 0x40cc04ef}, {kKiku, 0xbee95814}, {kAlice, 0x8577603e},
};

// Procedures the client runs.
constexpr uint32_t kDailyProcedure = 0xee0a471c;
constexpr uint32_t kMonthStartProcedure = 0xeac76071;
constexpr uint32_t kYearStartProcedure = 0xa2c27411;
constexpr uint32_t kWeekdayProcedures[] = {0x5221fb6e, 0x43901222, 0x9085eba3, 0x778beefd,
                                           0x243ef38e, 0x4242ff60, 0x7cb0f7f3};  // Monday .. Sunday
constexpr uint32_t kSessionBeginProcedures[] = {0x54b54735, 0xa761fc3e};
constexpr uint32_t kSessionEndProcedure = 0xfdf98fa4;
constexpr uint32_t kPeriodEndProcedure = 0x6043c225;

// Events the client executes itself.
constexpr uint32_t kAngelEvent = 0x93938870;
constexpr uint32_t kCharSheetEvent = 0x38af3480;

// Extras items the splash movie unlocks.
constexpr uint32_t kOpeningMovieOmake = 0x5dd8c065;
constexpr uint32_t kOpeningThemeOmake = 0x02268d08;

// The story's custom commands: the code, then two operands.
namespace custom {
enum : int
{
    kOverlay = 0,           // the text box fades out (0) or in (1) over the second operand's ticks
    kSystemButton = 1,      // removes (0) or adds (1) the system button the second operand names
    kStatBox = 3,           // hides (0) or shows (1) the stat box
    kTextBox = 4,           // hides (0) or clears (1) the text box
    kShake = 5,             // shakes the camera
    kButtonPanel = 6,       // hides (0) or shows (1) the button panel
    kDateWalk = 7,          // the map walks from one place to another
    kPhone = 8,             // the phone book: hide (0), show (1), dial in (2) or out (3)
    kPanel = 9,             // a character-creation panel, then one of the panel operations
    kInterfaceToggle = 10,  // forbids (0) or allows (1) hiding the interface
    kShowers = 11           // stops (0) or starts (1) the extra shower
};
// The operations on a character-creation panel.
enum : int
{
    kSlideInLeft = 0,
    kSlideInRight = 1,
    kSlideOutLeft = 2,
    kSlideOutRight = 3,
    kEnable = 4,
    kDisable = 5,
    kInit = 6,
    kCommit = 7
};
}  // namespace custom

// Extras categories of the gallery.
enum : uint16_t
{
    kCategoryArt = 1,
    kCategoryMusic = 2,
    kCategoryVideo = 3,
    kCategoryCulture = 4
};

}  // namespace story
