// The sample story. A few weeks of school life in the first year: character creation, meeting
// the classmates, a festival with its own activity, a rainy season with its own random events,
// a beach trip, an exam, phone calls and a date picked on the calendar; the cycle ends in
// December and the game ends at the close of the third year. Every other day is a weekly
// activity or a random meeting.
#include "story.h"

#include "script.h"
#include "storyids.h"

#include <algorithm>
#include <string>
#include <vector>

namespace story {
namespace {

// ---- the story's own ids ----
constexpr uint32_t kWorkProgress = StoryId("var.workprogress");
// Named as the festival event's visibility variable. It starts at 0 and the committee sets it to 1
// in the same script that schedules the festival.
constexpr uint32_t kFestivalVisible = StoryId("var.festivalvisible");
// Plays the same part for the library date: set to 1 when the player has picked a day, and back to
// 0 by the date itself.
constexpr uint32_t kDateVisible = StoryId("var.datevisible");
// Kept in step with the rain arc by the two events that enter and leave it, because conditions can
// test a variable: the umbrella meeting and the end of the rain both do.
constexpr uint32_t kRainSeason = StoryId("var.rainseason");
constexpr uint32_t kWeekdayNumber = StoryId("var.weekday");
// These three counters are raised by the month, year and period procedures and start at 0.
constexpr uint32_t kMonthsPlayed = StoryId("var.monthsplayed");
constexpr uint32_t kYearsPlayed = StoryId("var.yearsplayed");
constexpr uint32_t kWeeksPlayed = StoryId("var.weeksplayed");
// Set by the answer "Never mind." in the Angel's event and tested by the answer that skips to
// graduation, so the skip shows from the next call on.
constexpr uint32_t kSkipOffered = StoryId("var.skipoffered");
// One check variable for each of the five activities, stored in its record. All start at 0,
// whereas the button variables below start at 1 except for the festival's.
constexpr uint32_t kStudyCheck = StoryId("var.check.study");
constexpr uint32_t kSportsCheck = StoryId("var.check.sports");
constexpr uint32_t kWorkCheck = StoryId("var.check.work");
constexpr uint32_t kRestCheck = StoryId("var.check.rest");
constexpr uint32_t kFestivalCheck = StoryId("var.check.festival");
constexpr uint32_t kStudyButton = StoryId("var.button.study");
constexpr uint32_t kSportsButton = StoryId("var.button.sports");
constexpr uint32_t kWorkButton = StoryId("var.button.work");
constexpr uint32_t kRestButton = StoryId("var.button.rest");
constexpr uint32_t kFestivalButton = StoryId("var.button.festival");

// Both live with the globals, apart from the variables of a play-through. The first grows by one
// with each extra whose commands run, the second when the year-end or graduation scene is played
// through.
constexpr uint32_t kExtrasUnlocked = StoryId("global.extrasunlocked");
constexpr uint32_t kEndingsSeen = StoryId("global.endingsseen");

constexpr uint32_t kFestivalArc = StoryId("arc.festival");
constexpr uint32_t kRainArc = StoryId("arc.rain");

constexpr uint32_t kSchoolEvent = StoryId("event.school");
constexpr uint32_t kCommitteeEvent = StoryId("event.committee");
constexpr uint32_t kRehearsalEvent = StoryId("event.rehearsal");
constexpr uint32_t kRainBeginsEvent = StoryId("event.rainbegins");
constexpr uint32_t kRainEndsEvent = StoryId("event.rainends");
constexpr uint32_t kExamEvent = StoryId("event.exam");
constexpr uint32_t kBeachEvent = StoryId("event.beach");
constexpr uint32_t kSakuraEvent = StoryId("event.sakura");
constexpr uint32_t kDateEvent = StoryId("event.date");
constexpr uint32_t kYuiLibrary = StoryId("event.random.yui.library");
constexpr uint32_t kYuiUmbrella = StoryId("event.random.yui.umbrella");
constexpr uint32_t kAliceMusic = StoryId("event.random.alice.music");
constexpr uint32_t kAyaTrack = StoryId("event.random.aya.track");
constexpr uint32_t kStudyEvent = StoryId("event.activity.study");
constexpr uint32_t kSportsEvent = StoryId("event.activity.sports");
constexpr uint32_t kWorkEvent = StoryId("event.activity.work");
constexpr uint32_t kRestEvent = StoryId("event.activity.rest");
constexpr uint32_t kFestivalPrepEvent = StoryId("event.activity.festival");

constexpr uint32_t kHome = StoryId("location.home");
constexpr uint32_t kSchool = StoryId("location.school");
constexpr uint32_t kShrine = StoryId("location.shrine");
constexpr uint32_t kBeach = StoryId("location.beach");
constexpr uint32_t kPark = StoryId("location.park");
constexpr uint32_t kMall = StoryId("location.mall");
constexpr uint32_t kTheatre = StoryId("location.theatre");

constexpr uint32_t kSakuraArt = StoryId("omake.art.sakura");
constexpr uint32_t kBeachArt = StoryId("omake.art.beach");
constexpr uint32_t kFestivalArt = StoryId("omake.art.festival");
constexpr uint32_t kRomanceMusic = StoryId("omake.music.romance");
constexpr uint32_t kFestivalMusic = StoryId("omake.music.festival");
constexpr uint32_t kFestivalMovie = StoryId("omake.video.festival");
constexpr uint32_t kTanabataNote = StoryId("omake.culture.tanabata");
constexpr uint32_t kHanamiNote = StoryId("omake.culture.hanami");

// Dates of the first year (1 May is a Sunday).
constexpr int kStart = Scalar(1, 5, 1);
// 365 for the year, 151 days for January to May and 18 make 534. The calendar tag, the schedule,
// the countdown on the activity and the activity's end all use this one value, so a move of the
// festival is made here, along with the spoken date.
constexpr int kFestivalDay = Scalar(1, 6, 18);

// Selectors of the stat block.
enum : uint8_t
{
    // These numbers are stored in Stat tokens and SetStat commands, so they have to match the stat
    // layout used by whatever evaluates them and cannot be renumbered freely.
    kFitness = 1,
    kIntelligence = 4,
    kCreativity = 7,
    kCharm = 10,
    kPhysical = 13,
    kMental = 14,
    kScience = 26,
    kSports = 29,
    kPopularity = 30,
    kFrequency = 31,
    kHasMet = 32
};

// Activity result kinds the week strip shows.
enum : int
{
    // The values are written to kActivityResult by the event scripts, in places as tokens of an
    // expression, so the numbers themselves end up in the story data.
    kResultEvent = 0,
    kResultDate = 1,
    kResultExam = 2,
    kResultRest = 3,
    kResultSick = 4,
    kResultAwful = 5,
    kResultBad = 6,
    kResultGood = 7,
    kResultGreat = 8
};

// Character-creation panels and their custom-command operations.
enum : int
{
    // The numbers only identify the panels. The order of the walk is set in Intro, where the stats
    // come before the quirks.
    kPanelName = 0,
    kPanelBirthday = 1,
    kPanelBlood = 2,
    kPanelQuirks = 3,
    kPanelStats = 4,
    kPanelOverview = 5
};
using namespace story::custom;  // the panel operations
constexpr int kCustomPanel = kPanel;
constexpr int kCustomSystemButton = kSystemButton;
constexpr int kCustomShowers = kShowers;
constexpr int kCustomDateWalk = kDateWalk;
constexpr int kCustomPhone = kPhone;
// Event type of a date (the token shows the date picture).
constexpr uint8_t kDateEventType = 5;
constexpr int kCustomOverlay = kOverlay;
constexpr int kCustomTextBox = kTextBox;
constexpr int kCustomShake = kShake;
constexpr int kCustomButtonPanel = kButtonPanel;
constexpr int kCustomStatBox = kStatBox;
constexpr int kCustomInterfaceToggle = kInterfaceToggle;

constexpr int kIndexAlice = 0, kIndexAya = 1, kIndexYui = 9;  // in kEndingFirst / kEndingSecond

// Gives an event the settings they all need: no date offset, a condition that is true unless one
// is passed, and any date acceptable. SetExp appends, so a special condition has to be passed in
// here and not set afterwards on top of the default.
SerdesEvent* NewEvent(StoryBuilder& b, uint32_t id, uint8_t type, uint32_t character,
                      const char* name, uint32_t location, const Exp& condition = {N(1)})
{
    SerdesEvent* e = b.AddEvent(id, type, character, name);
    e->scalars.location = location;
    // The preview starts out as the place itself; the library date replaces it after this call.
    e->scalars.previewLocation = location;
    SetExp(&e->dateOffset, {N(0)});
    SetExp(&e->condition, condition);
    SetExp(&e->dateAcceptable, {N(1)});
    return e;
}

// Each call makes a fresh script on the same list, so later calls for one event carry on where the
// earlier ones stopped. The event must outlive the script.
Script Cmds(SerdesEvent* e)
{
    return Script(&e->cmds);
}
// Works like Cmds on the clean-up list. LoadCacheResources appends to it once more after the
// scenes are written, so its commands run after those given here.
Script Cleanup(SerdesEvent* e)
{
    return Script(&e->cleanupCmds);
}

// A dialogue whose commands are written by body; entries are added by the caller.
SerdesListNodeDialogue_t* Dialogue(SerdesEvent* e, uint16_t id, bool noShuffle,
                                   const Script::Body& body = {})
{
    SerdesListNodeDialogue_t* d = AddDialogue(&e->dialogues, id, noShuffle);
    // Without a body the dialogue has no commands of its own and consists of its entries alone, as
    // in the rehearsal's choice.
    if (body)
    {
        Script s(&d->cmds);
        body(s);
    }
    return d;
}

// A choice that runs body (which ends in a goto) when chosen; offered while condition holds.
void Entry(SerdesListNodeDialogue_t* d, const char* text, const Script::Body& body,
           const Exp& condition = {N(1)})
{
    // The default condition is the constant 1, so an answer is offered unless a caller restricts
    // it. A choice with restricted answers should keep one unrestricted, so that there is
    // something to pick.
    SerdesListNodeDialogueEntry_t* entry = AddEntry(d, text);
    SetExp(&entry->condition, condition);
    Script s(&entry->cmds);
    body(s);
}

// A panel slides in with its buttons; PanelClose takes the player's input and slides it out.
void PanelOpen(Script& s, int panel, bool back, bool done)
{
    // The button variables are set ahead of the init operation, so they already hold this panel's
    // values when it runs. Done takes the place of Next: with done true, kShowNext is 0 and
    // kShowDone is 1, otherwise the reverse.
    s.Set(kShowBack, back ? 1.0f : 0.0f)
        .Set(kShowNext, done ? 0.0f : 1.0f)
        .Set(kShowChoose, 1)
        .Set(kShowDone, done ? 1.0f : 0.0f)
        .Set(kReadOnly, 0)
        .Custom(kCustomPanel, panel, kInit)
        .Custom(kCustomPanel, panel, kSlideInRight);
}
void PanelClose(Script& s, int panel)
{
    s.Custom(kCustomPanel, panel, kEnable)
        .Custom(kCustomPanel, panel, kCommit)
        .Custom(kCustomPanel, panel, kSlideOutLeft);
}
// Suits panels that take input once. The stats panel cannot use it, because an Info button must
// lead back to the input without opening the panel again, so StatsInput splits the two halves.
void Panel(Script& s, int panel, bool back, bool done)
{
    PanelOpen(s, panel, back, done);
    PanelClose(s, panel);
}

// The stats panel's input as a dialogue of its own: an Info button is answered with the stat's
// explanation while the panel waits, then the panel takes input again; the other buttons slide
// it out and go on with after.
void StatsInput(SerdesEvent* e, uint16_t id, const Script::Body& after)
{
    // Ties an Info button's variable to the line spoken for it. A new stat needs an entry here and
    // its variable in the condition below.
    struct Explanation
    {
        uint32_t variable;
        const char* text;
    };
    static const Explanation explanations[] = {
        {kFitnessInfo, "Fitness: stamina and strength. It helps in sports and keeps you well."},
        {kIntelligenceInfo, "Intelligence: how quickly you learn. It helps with study and exams."},
        {kCreativityInfo, "Creativity: art, music and new ideas. It helps in clubs and at work."},
        {kCharmInfo, "Charm: how easily people warm to you. It helps with friends and dates."},
    };
    Dialogue(e, id, true, [&](Script& s) {
        // The postfix condition joins the four Info variables one by one: fitness, intelligence,
        // or, creativity, or, charm, or. One pressed Info button is therefore enough to take the
        // first branch.
        s.Custom(kCustomPanel, kPanelStats, kEnable)
            .If(
                {Var(kFitnessInfo), Var(kIntelligenceInfo), kOr, Var(kCreativityInfo), kOr,
                 Var(kCharmInfo), kOr},
                [&](Script& t) {
                    // Switched off while the text shows. The goto to the dialogue's own id comes
                    // back to the enable at the top, so the panel never leaves the screen and its
                    // input is not committed yet.
                    t.Custom(kCustomPanel, kPanelStats, kDisable);
                    // A separate test for each line, so that only the explanation of a variable
                    // that is set gets spoken.
                    for (const Explanation& x : explanations)
                        t.If({Var(x.variable)},
                             [&](Script& u) { u.Say(kItalicSpeaker, "", x.text); });
                    t.Goto(id);
                },
                [&](Script& t) {
                    t.Custom(kCustomPanel, kPanelStats, kCommit)
                        .Custom(kCustomPanel, kPanelStats, kSlideOutLeft);
                    // The caller decides where to go from here: a goto to the next or previous
                    // panel in the welcome, or the last commands of the character sheet, which has
                    // no further dialogue.
                    after(t);
                });
    });
}

// ---------------------------------------------------------------------------------------------

void Characters(StoryBuilder& v)
{
    struct Cast
    {
        uint32_t id;
        const char* first;
        const char* last;
        int16_t frequency;
    };
    // Only Yui, Alice and Aya have a frequency above 0, and they are the three with meetings in
    // RandomEvents. Giving another classmate such meetings probably means looking at this column
    // as well.
    const Cast cast[] = {
        {kPlayer, "", "", 0},
        {kAngel, "Angel", "", 0},
        {kYui, "Yui", "Hoshino", 2500},
        {kAlice, "Alice", "Carter", 2000},
        {kAya, "Aya", "Tachibana", 2000},
        {kSuzu, "Suzu", "Kogure", 0},
        {kKasumi, "Kasumi", "Mizuhara", 0},
        {kKiku, "Kiku", "Saionji", 0},
        {kKazuki, "Kazuki", "Endo", 0},
        {kNaoko, "Naoko", "Fujimura", 0},
        {kHiroshi, "Hiroshi", "Kanzaki", 0},
        {kRena, "Rena", "Amamiya", 0},
        {kAgent, "Agent", "", 0},
    };
    for (const Cast& c : cast)
    {
        SerdesCharacter* r = v.AddCharacter(c.id, c.first, c.last);
        // The four groups start with the same values for the whole cast, the player included, so
        // differences come only from creation and from the scripts.
        for (SerdesStatGroup* g :
             {&r->stats.fitness, &r->stats.intelligence, &r->stats.creativity, &r->stats.charm})
            *g = {3, 30, 30, 5, 5};
        // The starting reserve of both condition stats. A sports day takes 1100 and the daily
        // procedure gives back 300, a net loss of 800, so several such days in a row fit before
        // physical drops under the sickness limit of 1500.
        r->stats.physical = 8000;
        r->stats.mental = 8000;
        r->stats.frequency = c.frequency;
        r->stats.orientation = 1;
    }
}

void Variables(StoryBuilder& v)
{
    struct Value
    {
        uint32_t id;
        int16_t value;
    };
    // A variable's value at the start of a play-through. kNewGame is 1 so that the first session
    // takes the set-up branch of the session procedure, which then clears it.
    const Value values[] = {
        {kNewGame, 1},
        {kCycle, 0},
        {kBirthday, 0},
        {kBloodType, 0},
        {kActivityResult, 0},
        {kPanicTime, 0},
        {kSickness, 0},
        {kSelectedDate, 0},
        {kSelectedLocation, 0},
        {kFreeStatPoints, 0},
        {kFreeStatPointsTemp, 0},
        {kAngelOutfit1, 1},
        {kShowBack, 0},
        {kShowNext, 1},
        {kShowChoose, 1},
        {kShowDone, 0},
        {kReadOnly, 0},
        {kBackPressed, 0},
        {kNextPressed, 0},
        {kDonePressed, 0},
        {kFitnessInfo, 0},
        {kIntelligenceInfo, 0},
        {kCreativityInfo, 0},
        {kCharmInfo, 0},
        {kStatSlidersEnabled, 1},
        {kChangeName, 0},
        {kChangeBirthday, 0},
        {kChangeBloodType, 0},
        {kChangeStats, 0},
        {kChangeQuirks, 0},
        {kWorkProgress, 0},
        {kFestivalVisible, 0},
        {kDateVisible, 0},
        {kRainSeason, 0},
        {kWeekdayNumber, 0},
        {kMonthsPlayed, 0},
        {kYearsPlayed, 0},
        {kWeeksPlayed, 0},
        {kStudyCheck, 0},
        {kSportsCheck, 0},
        {kWorkCheck, 0},
        {kRestCheck, 0},
        {kFestivalCheck, 0},
        {kStudyButton, 1},
        {kSportsButton, 1},
        {kWorkButton, 1},
        {kRestButton, 1},
        {kFestivalButton, 0},
        {kSkipOffered, 0},
    };
    for (const Value& value : values)
        v.AddVariable(value.id, value.value);
    // The quirks and the two ending lists come from shared tables, so an id added to a table gets
    // its variable here without a further line.
    for (uint32_t id : kQuirkVariables)
        v.AddVariable(id, 0);
    for (uint32_t id : kEndingFirst)
        v.AddVariable(id, 0);
    for (uint32_t id : kEndingSecond)
        v.AddVariable(id, 0);
    // Home (8) and School (9) are open from the start.
    for (int place = 1; place <= 12; ++place)
        v.AddVariable(kMapUnlocks[place - 1], place == 8 || place == 9 ? 1 : 0);
    // Zero means not in the phone book yet. The first day of school writes the slot numbers 1, 2
    // and 3 for the first three contacts.
    for (const PhoneContact& contact : kPhoneBook)
        v.AddVariable(contact.unlock, 0);
}

// Events refer to these places by id. LoadCacheResources walks through events only, so a picture
// named here gets no load command by being listed.
void Locations(StoryBuilder& b)
{
    b.AddLocation(kHome, "Home", "BACKGROUNDTOWNRESIDENTIALSTREET_PNG");
    b.AddLocation(kSchool, "School", "BACKGROUNDSCHOOLGROUNDSGENERIC_PNG");
    b.AddLocation(kShrine, "Shrine", "BACKGROUNDSHRINE_PNG", 1);
    b.AddLocation(kBeach, "Beach", "BACKGROUNDTOWNBEACH_PNG");
    b.AddLocation(kPark, "Park", "BACKGROUNDPARKENTRANCE_PNG");
    b.AddLocation(kMall, "Shopping Mall", "BACKGROUNDTOWNSHOPPINGDISTRICTSTREET_PNG");
    b.AddLocation(kTheatre, "Theatre", "BACKGROUNDTOWNMOVIETHEATERENTRANCE_PNG");
}

void Functions(StoryBuilder& b)
{
    // Name levels 0..5: the player is always on first-name terms; the cast warm up with the
    // popularity stat once met (popularity / 2000, at most 5).
    for (const NameLevel& level : kNameLevels)
    {
        SerdesFunction* f = b.AddFunction(level.function);
        // A constant expression instead of the stat formula, which would start at 0 for someone
        // never marked as met.
        if (level.character == kPlayer)
        {
            SetExp(&f->exp, {N(5)});
            continue;
        }
        // kSelect takes a condition and two values. The inner one caps the level: popularity 10000
        // or more gives 5, otherwise popularity / 2000. The outer one gives 0 until the character
        // has been met. With popularity 4500 a met classmate gets 2.25; the fraction is not
        // removed here.
        SetExp(&f->exp, {Stat(level.character, kHasMet), Stat(kPlayer, kPopularity), N(10000), kGe,
                         N(5), Stat(kPlayer, kPopularity), N(2000), kDiv, kSelect, N(0), kSelect});
    }
}

// In the daily procedure the recovery comes before the sickness test, so the test sees the new
// value: physical 1300 becomes 1600 and is well, 1100 becomes 1400 and is sick. The comparison's
// result is stored directly, which keeps kSickness at 0 or 1 and clears it again after enough
// rest.
void Procedures(StoryBuilder& b)
{
    // Each day reports an event unless its own script says otherwise: a meeting after an
    // activity day would show that activity's result and leave the date panel unturned.
    Script(&b.AddProcedure(kDailyProcedure)->cmds)
        .Set(kActivityResult, kResultEvent)
        .RaiseStat(kPlayer, kPhysical, 300)
        .RaiseStat(kPlayer, kMental, 300)
        .Set(kSickness, {Stat(kPlayer, kPhysical), N(1500), kLt});
    Script(&b.AddProcedure(kMonthStartProcedure)->cmds).Increase(kMonthsPlayed, 1);
    Script(&b.AddProcedure(kYearStartProcedure)->cmds).Increase(kYearsPlayed, 1);
    // The procedures are indexed from 0 but the stored number runs from 1 to 7.
    for (int day = 0; day < 7; ++day)
        Script(&b.AddProcedure(kWeekdayProcedures[day])->cmds)
            .Set(kWeekdayNumber, static_cast<float>(day + 1));
    // Session begin: a new game (or a new cycle) builds the event lists and hands out the
    // creation points; every session puts up the six system buttons and the day's music.
    Script(&b.AddProcedure(kSessionBeginProcedures[0])->cmds)
        .If({Var(kNewGame)},
            [](Script& s) { s.RebuildEventLists().Set(kNewGame, 0).Set(kFreeStatPoints, 20); })
        .Custom(kCustomSystemButton, 1, 0)
        .Custom(kCustomSystemButton, 1, 1)
        .Custom(kCustomSystemButton, 1, 2)
        .Custom(kCustomSystemButton, 1, 3)
        .Custom(kCustomSystemButton, 1, 4)
        .Custom(kCustomSystemButton, 1, 5)
        .Custom(kCustomButtonPanel, 1, 0)
        .Custom(kCustomStatBox, 1, 0)
        .SoundLoop("BGAUDIO_DAILY_OGG", 0);
    Script(&b.AddProcedure(kSessionBeginProcedures[1])->cmds).RestoreBackground();
    // Ends the daily music that the session's first procedure started.
    Script(&b.AddProcedure(kSessionEndProcedure)->cmds).StopSoundLoop();
    Script(&b.AddProcedure(kPeriodEndProcedure)->cmds).Increase(kWeeksPlayed, 1);
}

void Activities(StoryBuilder& b)
{
    // One row of the activity table. event is the scene played on such a day, replacement is 0
    // where there is no substitute, and both expressions need at least one token because SetExp
    // refuses empty ones.
    struct Def
    {
        uint32_t id, event, button, check, replacement;
        uint16_t order;
        const char* name;
        const char* tooltip;
        uint8_t display;
        Exp displayExp;
        Exp available;
    };
    // The first four are always available. The festival is open only while today is before day
    // 534, and its display counts down to it: on 1 June, day 517, it shows 534 - 517 = 17. Study
    // is named as its replacement.
    const Def defs[] = {
        {kStudyActivity,
         kStudyEvent,
         kStudyButton,
         kStudyCheck,
         0,
         0,
         "Study",
         "Hit the books.",
         0,
         {N(0)},
         {N(1)}},
        {kSportsActivity,
         kSportsEvent,
         kSportsButton,
         kSportsCheck,
         0,
         1,
         "Sports",
         "Train with the track team.",
         1,
         {Stat(kPlayer, kSports), N(100), kDiv},
         {N(1)}},
        {kWorkActivity,
         kWorkEvent,
         kWorkButton,
         kWorkCheck,
         0,
         2,
         "Work",
         "A part-time job at the cafe.",
         2,
         {Var(kWorkProgress)},
         {N(1)}},
        {kRestActivity,
         kRestEvent,
         kRestButton,
         kRestCheck,
         0,
         3,
         "Rest",
         "Take it easy for a while.",
         0,
         {N(0)},
         {N(1)}},
        {kFestivalActivity,
         kFestivalPrepEvent,
         kFestivalButton,
         kFestivalCheck,
         kStudyActivity,
         4,
         "Festival",
         "Help the festival committee.",
         1,
         {N(static_cast<float>(kFestivalDay)), kToday, kSub},
         {kToday, N(static_cast<float>(kFestivalDay)), kLt}},
    };
    for (const Def& d : defs)
    {
        // The record holds the event's id, and the events below store the activity's id in return.
        // Both directions have to agree when an activity is added.
        SerdesActivity* a = b.AddActivity(d.id, d.event, d.button, d.order, d.name);
        SetString(&a->tooltip, d.tooltip);
        a->replacementActivity = d.replacement;
        a->checkVariable = d.check;
        a->display = d.display;
        SetExp(&a->displayExp, d.displayExp);
        SetExp(&a->available, d.available);
    }

    // The same pointer is moved on to each activity's event in turn, so every block must finish
    // with one event before the next NewEvent.
    SerdesEvent* e =
        NewEvent(b, kStudyEvent, SERDES_EVENT_TYPE_ACTIVITY, kPlayer, "Study", kSchool);
    e->scalars.activity = kStudyActivity;
    // An activity day's result is read while its animation plays: each day sets it first.
    Cmds(e)
        .RaiseStat(kPlayer, kScience, 40)
        .RaiseStat(kPlayer, kMental, -900)
        .If(
            {N(1), N(100), kDice, N(30), kGe},
            [](Script& s) { s.Set(kActivityResult, kResultGood); },
            [](Script& s) {
                // Reached when the throw missed. The 900 has already been taken off, so a mental
                // value of 1800 before the day is now 900, below 1000, and the day is awful; 2000
                // leaves 1100 and is merely bad.
                s.Set(kActivityResult, {Stat(kPlayer, kMental), N(1000), kLt, N(kResultAwful),
                                        N(kResultBad), kSelect});
            })
        .Animation("ANIMSTUDY_OGV")
        .Crossfade("BACKGROUNDCLASSROOM_PNG", 30, 0);

    e = NewEvent(b, kSportsEvent, SERDES_EVENT_TYPE_ACTIVITY, kPlayer, "Sports", kSchool);
    e->scalars.activity = kSportsActivity;
    // The comparison sees the raised stat and is strict: sports 560 becomes 620 and the day is
    // great, while 540 becomes exactly 600 and is only good.
    Cmds(e)
        .RaiseStat(kPlayer, kSports, 60)
        .RaiseStat(kPlayer, kPhysical, -1100)
        .Set(kActivityResult,
             {Stat(kPlayer, kSports), N(600), kGt, N(kResultGreat), N(kResultGood), kSelect})
        .Animation("ANIMSPORTS_OGV");

    e = NewEvent(b, kWorkEvent, SERDES_EVENT_TYPE_ACTIVITY, kPlayer, "Work", kMall);
    e->scalars.activity = kWorkActivity;
    // Progress grows by 25 a day, so the fourth day brings it to 100 and pays out. The test comes
    // after the raise, and setting progress back to 0 begins the next round of four.
    Cmds(e)
        .Increase(kWorkProgress, 25)
        .RaiseStat(kPlayer, kPhysical, -700)
        .Set(kActivityResult, kResultGood)
        .Animation("ANIMPARTTIME_OGV")
        .If({Var(kWorkProgress), N(100), kGe}, [](Script& s) {
            s.Popup("Payday! You earned %d yen this month.", {{N(1000), N(4), N(500), kDice, kAdd}})
                .Set(kWorkProgress, 0);
        });

    // The choice uses kSickness as the daily procedure last left it. The 2500 points are added in
    // both cases and do not change the flag, which waits for the next daily run.
    e = NewEvent(b, kRestEvent, SERDES_EVENT_TYPE_ACTIVITY, kPlayer, "Rest", kHome);
    e->scalars.activity = kRestActivity;
    // A day in bed when sick, else a day off; each has its own animation, which reports it.
    Cmds(e)
        .If(
            {Var(kSickness)},
            [](Script& s) { s.Set(kActivityResult, kResultSick).Animation("ANIMSICK_OGV"); },
            [](Script& s) { s.Set(kActivityResult, kResultRest).Animation("ANIMREST_OGV"); })
        .Crossfade("BACKGROUNDROOMNIGHT_PNG", 30, 0)
        .RaiseStat(kPlayer, kPhysical, 2500)
        .RaiseStat(kPlayer, kMental, 2500);

    // Needs no date window of its own: the activity's availability closes it on the festival day.
    // It adds to Aya's second ending counter, so each day of helping counts.
    e = NewEvent(b, kFestivalPrepEvent, SERDES_EVENT_TYPE_ACTIVITY, kPlayer,
                 "Festival preparations", kShrine);
    e->scalars.activity = kFestivalActivity;
    Cmds(e)
        .Background("BACKGROUNDSCHOOLHALLWAY_PNG")
        .Outfit(kAya, 0)
        .Say(kAya, "Aya", "Paint, paper lanterns, more paint! Thanks for helping, \\p.")
        .Increase(kEndingSecond[kIndexAya], 1)
        .Set(kActivityResult, kResultEvent);
    Cleanup(e).ResetPaperdolls();
}

// The welcome's dialogue that takes the stats panel's input (after the nine of the walk).
constexpr uint16_t kIntroStatsInput = 10;

// The opening: the angel welcomes the player and walks them through character creation.
// Back on a panel returns to the previous one; the overview can reopen any of them.
void Intro(StoryBuilder& b)
{
    // The window runs from day 487 to 494, 2 to 9 May. Cat adds the test for cycle 0, so the
    // welcome cannot come up again after the year-end scene has raised the cycle.
    SerdesEvent* e = NewEvent(b, kIntroEvent, SERDES_EVENT_TYPE_AUTO, kAngel, "Welcome", kHome,
                              Cat(Between(kStart + 1, kStart + 8), {Var(kCycle), N(0), kEq, kAnd}));
    e->scalars.waiveHasMet = 1;
    AddId(&e->actors, kAngel);
    Cmds(e)
        .RestoreBackground()
        .Set(kAngelOutfit1, 1)  // the file screen leaves the Angel's speech gate shut
        .Outfit(kAngel, 0)
        // Unseen while she takes her place off the screen, then she fades in there once. Her
        // face is set at once, so that her smile later comes through its in-between frames.
        .Expression(kAngel, 0, true)
        .Alpha(kAngel, 0.0f, true)
        .Position(kAngel, 30, true)
        .FadeCharacter(kAngel, true)
        .Say(kAngel, "Angel", "Oh! You can see me? Wonderful. Welcome to Brenmoor!",
             "VOICEANGELWELCOME0_OGG")
        .SetStat(kAngel, kHasMet, {N(1)})
        .Say(kAngel, "Angel",
             "Before your new school life begins, tell me a little about yourself.")
        .Goto(1);
    // The position in this array fixes the dialogue number: name 1, birthday 2, blood type 3,
    // stats 4, quirks 5. The change buttons of the overview jump to these numbers, so a new order
    // has to be carried over there.
    const int order[] = {kPanelName, kPanelBirthday, kPanelBlood, kPanelStats, kPanelQuirks};
    for (int i = 0; i < 5; ++i)
    {
        const uint16_t here = static_cast<uint16_t>(i + 1);
        // Where a panel leads once its input is taken. Back goes one number down, Next one up, and
        // from 5 up to 6, the overview. On the first panel Back would lead to the panel itself, so
        // that no goto leaves the range.
        const auto onwards = [&](Script& s) {
            s.If(
                {Var(kBackPressed)},
                [&](Script& t) { t.Goto(static_cast<uint16_t>(i > 0 ? here - 1 : here)); },
                [&](Script& t) { t.Goto(static_cast<uint16_t>(here + 1)); });
        };
        // The stats take two dialogues: number 4 opens the panel and 10 takes the input. An
        // explanation can then return to 10 without sliding the panel in anew, while Back and Next
        // still count from 4, to 3 or 5.
        if (order[i] == kPanelStats)
        {
            Dialogue(e, here, true, [&](Script& s) {
                PanelOpen(s, kPanelStats, i > 0, false);
                s.Goto(kIntroStatsInput);
            });
            // onwards captures i and here by reference. That holds because StatsInput runs the
            // body before it returns, within the same turn of the loop.
            StatsInput(e, kIntroStatsInput, onwards);
            continue;
        }
        Dialogue(e, here, true, [&](Script& s) {
            Panel(s, order[i], i > 0, false);
            onwards(s);
        });
    }
    // 6: the overview; a change button reopens its panel.
    Dialogue(e, 6, true, [](Script& s) {
        // Done replaces Next here and there is no Back; the change buttons are the way to earlier
        // panels.
        Panel(s, kPanelOverview, false, true);
        // The nested tests form a chain in which the first variable that is set wins. Each branch
        // clears its variable before the jump, otherwise the next visit to the overview would take
        // the same branch again. A reopened panel leads on through the panels after it, so
        // changing the birthday passes 3, 4 and 5 before coming back.
        s.If(
            {Var(kChangeName)}, [](Script& t) { t.Set(kChangeName, 0).Goto(1); },
            [](Script& t) {
                t.If(
                    {Var(kChangeBirthday)}, [](Script& u) { u.Set(kChangeBirthday, 0).Goto(2); },
                    [](Script& u) {
                        u.If(
                            {Var(kChangeBloodType)},
                            [](Script& w) { w.Set(kChangeBloodType, 0).Goto(3); },
                            [](Script& w) {
                                w.If(
                                    {Var(kChangeStats)},
                                    [](Script& x) { x.Set(kChangeStats, 0).Goto(4); },
                                    [](Script& x) {
                                        x.If(
                                            {Var(kChangeQuirks)},
                                            [](Script& y) { y.Set(kChangeQuirks, 0).Goto(5); },
                                            [](Script& y) { y.Goto(7); });
                                    });
                            });
                    });
            });
    });
    // Offered in this order, so that a script knows which answer it takes.
    SerdesListNodeDialogue_t* d = Dialogue(e, 7, true, [](Script& s) {
        s.Expression(kAngel, 1).Say(kAngel, "Angel",
                                    "Nice to meet you, \\f \\l! Shall I explain how things work?");
    });
    // Both answers end at the farewell in 9; the first only takes the explanation in 8 on the way.
    Entry(d, "Yes, please.", [](Script& s) { s.Goto(8); });
    Entry(d, "I'll manage.", [](Script& s) { s.Goto(9); });
    Dialogue(e, 8, true, [](Script& s) {
        s.Say(kAngel, "Angel",
              "Each week, pick activities on the left. The buttons on the right open your map, "
              "calendar and phone.")
            .Pause({N(50)}, true)
            .Goto(9);
    });
    // The last dialogue has neither a goto nor entries, so nothing leads on and the welcome ends
    // with the Angel fading out.
    Dialogue(e, 9, true, [](Script& s) {
        s.Say(kAngel, "Angel", "Off you go. Call me with the angel button whenever you like!")
            .FadeCharacter(kAngel, false);
    });
    Cleanup(e).ResetPaperdolls().RestoreBackground();
}

void School(StoryBuilder& b)
{
    // Days 488 to 506, 3 to 21 May. The window opens one day after that of the welcome.
    SerdesEvent* e = NewEvent(b, kSchoolEvent, SERDES_EVENT_TYPE_AUTO, kYui, "First day of school",
                              kSchool, Between(kStart + 2, kStart + 20));
    e->scalars.waiveHasMet = 1;
    for (uint32_t id : {kYui, kAlice, kAya})
        AddId(&e->actors, id);
    // The dolls are put in place with immediate moves before they speak, so they do not slide
    // across the room. Each newcomer is layered against Alice, which leaves her in front of both
    // Yui and Aya. The clock is set last, right before the jump to the choice.
    Cmds(e)
        .Background("BACKGROUNDCLASSROOM_PNG")
        .Sound("SFX_SCHOOLBELL_OGG")
        .ShowDecal("STARDECAL_TGA", kFront, 20, 0.85f, 0.2f)
        .ShowDecal("SWEATDECAL_TGA", kBack, 20, 0.15f, 0.2f)
        .Outfit(kYui, 0)
        .Position(kYui, 25, true)
        .Say(kYui, "Yui", "Um... is this seat taken?", "VOICEYUIHELLO0_OGG")
        .MoveDecal("STARDECAL_TGA", kFront, 30, 0.65f, 0.15f)
        .MoveDecal("SWEATDECAL_TGA", kBack, 30, 0.35f, 0.15f)
        .Outfit(kAlice, 0)
        .Position(kAlice, 75, true)
        .Orientation(kAlice, 2, true)
        .Say(kAlice, "Alice", "Hey! You must be the new one. I'm Alice.", "VOICEALICEHELLO0_OGG")
        .HideDecal("STARDECAL_TGA", kFront, 20)
        .HideDecal("SWEATDECAL_TGA", kBack, 20)
        .PlaceInFront(kAlice, kYui)
        .Outfit(kAya, 0)
        .Expression(kAya, 0, true)
        .Position(kAya, 50, true)
        .Say(kAya, "Aya", "And I'm Aya! Welcome to class 2-B!")
        .PlaceBehind(kAya, kAlice)
        .Say(0, "Teacher", "Settle down, everyone. You have a minute to introduce yourselves.")
        .Set(kPanicTime, 300)
        .Goto(1);
    // The classmates are offered in the order they sit (not shuffled). Timed: whichever option
    // survives the clock, the scene goes on to the same line.
    SerdesListNodeDialogue_t* d =
        Dialogue(e, 1, true, [](Script& s) { s.Say(kPlayer, "", "Who should I talk to first?"); });
    // Each answer sets kPanicTime back to 0 first, so that the clock does not carry over into the
    // next dialogue. Beyond that the three differ only in whose first ending counter they raise.
    Entry(d, "Yui",
          [](Script& s) { s.Set(kPanicTime, 0).Increase(kEndingFirst[kIndexYui], 1).Goto(2); });
    Entry(d, "Alice",
          [](Script& s) { s.Set(kPanicTime, 0).Increase(kEndingFirst[kIndexAlice], 1).Goto(2); });
    Entry(d, "Aya",
          [](Script& s) { s.Set(kPanicTime, 0).Increase(kEndingFirst[kIndexAya], 1).Goto(2); });
    d = Dialogue(e, 2, true, [](Script& s) {
        s.Say(kAya, "Aya", "Let's swap numbers, \\p! We can hang out after school.")
            .Expression(kAya, 2);
    });
    Entry(d, "Sure! I'm \\f, by the way.", [](Script& s) { s.Goto(3); });
    // From here on the three classmates count as met, which lifts their name level above the fixed
    // 0 as popularity grows. The 1500 points alone are worth 1500 / 2000 = 0.75 of a level. The
    // map gains places 6 and 10.
    Dialogue(e, 3, true, [](Script& s) {
        for (uint32_t c : {kYui, kAlice, kAya})
            s.SetStat(c, kHasMet, {N(1)});
        // Each contact's value is its slot in the phone book.
        s.Set(kPhoneBook[0].unlock, 1)
            .Set(kPhoneBook[1].unlock, 2)
            .Set(kPhoneBook[2].unlock, 3)
            .Set(kMapUnlocks[5], 1)
            .Set(kMapUnlocks[9], 1)
            .RaiseStat(kPlayer, kPopularity, 1500);
    });
    Cleanup(e).ResetPaperdolls();
}

// The festival: the committee opens an arc that only the rehearsal may interrupt, adds the
// festival activity and puts the festival on the calendar; the festival closes the arc.
void Festival(StoryBuilder& b)
{
    SerdesArc* arc = b.AddArc(kFestivalArc, SERDES_ARC_TYPE_AUTO);
    // The arc stores ids only, so it can name events that are created further down in this
    // function.
    AddId(&arc->enterEvents, kCommitteeEvent);
    AddId(&arc->memberEvents, kRehearsalEvent);
    AddId(&arc->exitEvents, kFestivalEvent);

    // The window closes on 4 June, before the rehearsal's opens on 6 June and two weeks before the
    // festival, so the day scheduled below still lies ahead whenever this scene plays.
    SerdesEvent* e =
        NewEvent(b, kCommitteeEvent, SERDES_EVENT_TYPE_AUTO, kAya, "The festival committee",
                 kSchool, Between(Scalar(1, 5, 16), Scalar(1, 6, 4)));
    // These steps belong together: the activity, the scheduled event, its visibility and the
    // calendar mark all announce the same day. Place 11 is opened on the map as well.
    Cmds(e)
        .Background("BACKGROUNDSCHOOLHALLWAY_PNG")
        .Outfit(kAya, 0)
        .Say(kAya, "Aya", "The summer festival is on the 18th of June! Will you help me get ready?")
        .AddActivity(kFestivalActivity)
        .Schedule(kFestivalEvent, {N(static_cast<float>(kFestivalDay))})
        .Set(kFestivalVisible, 1)
        .TagCalendar(kFestivalDay, kFestivalDay, 1)
        .Set(kMapUnlocks[10], 1);
    Cleanup(e).ResetPaperdolls();

    // A timed choice: the panic clock runs while the options show.
    e = NewEvent(b, kRehearsalEvent, SERDES_EVENT_TYPE_AUTO, kAya, "Rehearsal", kSchool,
                 Between(Scalar(1, 6, 6), Scalar(1, 6, 16)));
    // As in the school scene, the clock is set just before the jump, and each answer has to clear
    // it.
    Cmds(e)
        .Background("BACKGROUNDCLASSROOM_PNG")
        .Outfit(kAya, 0)
        .Expression(kAya, 0, true)
        .Say(kAya, "Aya", "Quick, the announcer is gone! Someone has to read the welcome speech!")
        .Set(kPanicTime, 250)
        .Goto(1);
    SerdesListNodeDialogue_t* d = Dialogue(e, 1, false);
    Entry(d, "Read it out loud.",
          [](Script& s) { s.Set(kPanicTime, 0).RaiseStat(kPlayer, kCharm, 1).Goto(2); });
    // Offered only with charm of at least 4. The two other answers have no condition, so there is
    // a choice for any value.
    Entry(d, "Improvise!", [](Script& s) { s.Set(kPanicTime, 0).Goto(2); },
          {Stat(kPlayer, kCharm), N(4), kGe});
    Entry(d, "Hide behind the curtain.", [](Script& s) { s.Set(kPanicTime, 0).Goto(3); });
    // The shared outcome of reading the speech and improvising; only hiding leads to 3.
    Dialogue(e, 2, true,
             [](Script& s) { s.Expression(kAya, 1).Say(kAya, "Aya", "You were amazing!"); });
    Dialogue(e, 3, true, [](Script& s) {
        s.Expression(kAya, 3).Say(kAya, "Aya", "...I'll do it myself, then.");
    });
    Cleanup(e).ResetPaperdolls();

    // Has no date window: the condition is the default constant, and the day comes from the
    // Schedule command in the committee's script.
    e = NewEvent(b, kFestivalEvent, 1, kAya, "Summer festival", kShrine);
    e->scalars.visibleVariable = kFestivalVisible;
    AddId(&e->actors, kAya);
    // The activity is removed here because the festival is over once this has played. The showers
    // and the music stay on beyond these commands, through the dialogues that follow, and are
    // ended in the clean-up.
    Cmds(e)
        .SoundLoop("BGAUDIO_FESTIVAL_OGG", 0)
        .Background("ARTFESTIVAL_PNG")
        .Custom(kCustomShowers, 1, 0)
        .Cutscene("CUTSCENEFESTIVAL_OGV")
        .ShowDecal("STARDECAL_TGA", kFront, 20, 0.2f, 0.2f)
        .MoveDecal("STARDECAL_TGA", kFront, 40, 0.7f, 0.3f)
        .ShowDecal("HEARTSDECAL_TGA", kBack, 20, 0.5f, 0.5f)
        .Sound("SFX_CHEER_OGG")
        .Outfit(kAya, 1)
        .Expression(kAya, 0, true)
        .Say(kAya, "Aya", "We did it! Look at all these people!", "VOICEAYACHEER0_OGG")
        .Popup("%d visitors came to the festival!", {{N(300), N(3), N(100), kDice, kAdd}})
        .HideDecal("STARDECAL_TGA", kFront, 20)
        .HideDecal("HEARTSDECAL_TGA", kBack, 20)
        .RemoveActivity(kFestivalActivity)
        .Goto(1);
    d = Dialogue(e, 1, false, [](Script& s) { s.Say(kAya, "Aya", "The fireworks start soon..."); });
    // Staying raises Aya's first ending counter and leads past the culture note in 2. Going home
    // skips both.
    Entry(d, "Watch them with Aya.",
          [](Script& s) { s.Increase(kEndingFirst[kIndexAya], 1).Goto(2); });
    Entry(d, "Head home early.", [](Script& s) { s.Goto(3); });
    Dialogue(e, 2, true, [](Script& s) {
        s.Expression(kAya, 1)
            .Say(kAya, "Aya", "Thanks for staying, \\p.")
            .TouchOmake(kTanabataNote);
    });
    Dialogue(e, 3, true, [](Script& s) { s.Say(kPlayer, "", "What a long day."); });
    // Placed in the clean-up so that the showers and the music end whichever of the two answers
    // was taken.
    Cleanup(e).Custom(kCustomShowers, 0, 0).StopSoundLoop().ResetPaperdolls();
}

// The rainy season: a random arc in which only the umbrella meeting happens.
void Rain(StoryBuilder& b)
{
    // Unlike the festival's arc it lists no enter or exit events. The two events below enter and
    // leave it by command.
    SerdesArc* arc = b.AddArc(kRainArc, SERDES_ARC_TYPE_RANDOM);
    AddId(&arc->memberEvents, kYuiUmbrella);

    // This window ends on 5 July and the one for clear skies opens on 10 July, so the season lasts
    // at least five days.
    SerdesEvent* e = NewEvent(b, kRainBeginsEvent, SERDES_EVENT_TYPE_AUTO, 0, "The rainy season",
                              kSchool, Between(Scalar(1, 6, 20), Scalar(1, 7, 5)));
    Cmds(e)
        .Background("BACKGROUNDSCHOOLGROUNDSGENERIC_PNG")
        .SoundLoop("SFX_RAINLOOP_OGG", 1)
        .Say(kItalicSpeaker, "", "The rainy season has begun. Better carry an umbrella.")
        .Say(kItalicNamedSpeaker, "Announcer", "Today's forecast: rain, rain and more rain.")
        .EnterArc(kRainArc)
        .Set(kRainSeason, 1)
        .StopSoundLoop();

    // The variable is added to the window with a final and, so the sun cannot return in a
    // play-through where the rain never began.
    e = NewEvent(b, kRainEndsEvent, SERDES_EVENT_TYPE_AUTO, 0, "Clear skies", kSchool,
                 Cat(Between(Scalar(1, 7, 10), Scalar(1, 7, 31)), {Var(kRainSeason), kAnd}));
    // Leaving the arc and clearing the variable have to happen together, or the umbrella meeting's
    // condition would disagree with the arc.
    Cmds(e)
        .Background("BACKGROUNDSCHOOLGROUNDSGENERIC_PNG")
        .Say(kItalicSpeaker, "", "The sun is back at last.")
        .ExitArc(kRainArc)
        .Set(kRainSeason, 0);
}

void Summer(StoryBuilder& b)
{
    SerdesEvent* e = NewEvent(b, kExamEvent, SERDES_EVENT_TYPE_AUTO, 0, "End-of-term exams",
                              kSchool, Between(Scalar(1, 7, 1), Scalar(1, 7, 20)));
    e->scalars.exam = 1;
    // The score grows with science / 10, to which a throw is added. A study day gives 40 points of
    // science, so it is worth 4 points here. The 200 is only the printed maximum; nothing limits
    // the score to it.
    Cmds(e)
        .Background("BACKGROUNDCLASSROOM_PNG")
        .Sound("SFX_SCHOOLBELL_OGG")
        .Print("Exam score: %d of %d",
               {{Stat(kPlayer, kScience), N(10), kDiv, N(100), N(45), kDice, kAdd}, {N(200)}})
        .Set(kActivityResult, kResultExam);

    // A trip to the beach: the map picks the place, a culture note is collected on the way.
    e = NewEvent(b, kBeachEvent, SERDES_EVENT_TYPE_AUTO, kAlice, "Beach trip", kBeach,
                 Between(Scalar(1, 7, 22), Scalar(1, 8, 10)));
    AddId(&e->actors, kAlice);
    // Place 3 is opened before the map is shown, so that it can be picked. The test for 3 reads
    // the pick afterwards, and any other value takes the second branch, which ends at the same
    // picture. The note and Alice's ending counter therefore come either way.
    Cmds(e)
        .Set(kMapUnlocks[2], 1)
        .Outfit(kAlice, 1)
        .Say(kAlice, "Alice", "It's way too hot. Where should we go?")
        .ShowMap()
        .If(
            {Var(kSelectedLocation), N(3), kEq},
            [](Script& s) {
                s.Custom(kCustomDateWalk, 8, 3)
                    .Background("ARTBEACH_PNG")
                    .Say(kAlice, "Alice", "The beach! Perfect.");
            },
            [](Script& s) {
                s.Say(kAlice, "Alice", "Hmm, let's just go to the beach anyway.")
                    .Background("ARTBEACH_PNG");
            })
        .TouchOmake(kHanamiNote)
        .Increase(kEndingSecond[kIndexAlice], 1);
    Cleanup(e).ResetPaperdolls();

    // Yui remembers the cherry blossoms and asks the player to pick a day for the library.
    e = NewEvent(b, kSakuraEvent, SERDES_EVENT_TYPE_AUTO, kYui, "Cherry blossom memories", kPark,
                 Between(Scalar(1, 8, 12), Scalar(1, 9, 10)));
    // The schedule reads: if the selected date is after today take it, otherwise today + 3. On day
    // 600 a pick of 605 stays 605, while 598, or a 0 from no pick, becomes 603, so the date never
    // lands in the past. It must follow ShowCalendar, which supplies the pick.
    Cmds(e)
        .Background("ARTSAKURA_PNG")
        .Outfit(kYui, 0)
        .Say(kYui, "Yui", "Oh... these are the photos from spring.", "VOICEYUIINTROOH_OGG")
        .Crossfade("ARTSAKURA_PNG", 30, 0)
        .Custom(kCustomPhone, 2, 0)
        .Say(kYui, "Yui", "Would you... study with me some day? Pick any day you like.")
        .ShowCalendar()
        .Schedule(kDateEvent, {Var(kSelectedDate), kToday, kGt, Var(kSelectedDate), kToday, N(3),
                               kAdd, kSelect})
        .Set(kDateVisible, 1)
        .Set(kMapUnlocks[11], 1)
        .Set(kMapUnlocks[0], 1)
        .Increase(kEndingFirst[kIndexYui], 1);
    Cleanup(e).ResetPaperdolls();

    // Like the festival it gets its day from a Schedule command and has no window of its own.
    e = NewEvent(b, kDateEvent, 1, kYui, "Library date with Yui", kSchool);
    e->scalars.visibleVariable = kDateVisible;
    e->scalars.previewLocation = kTheatre;
    // Hiding the event again is part of the scene, since the date is now used up. The result is
    // set so that the day is reported as a date and not as the plain event the daily procedure put
    // there.
    Cmds(e)
        .Background("BACKGROUNDSCHOOLHALLWAY_PNG")
        .Outfit(kYui, 1)
        .Say(kYui, "Yui", "You came! I saved you a seat.")
        .RaiseStat(kPlayer, kIntelligence, 1)
        .Increase(kEndingSecond[kIndexYui], 1)
        .Set(kDateVisible, 0)
        .Set(kActivityResult, kResultDate);
    Cleanup(e).ResetPaperdolls();
}

void Endings(StoryBuilder& b)
{
    // Plays once, between 18 and 31 December of the first year. The test for cycle 0 fails as soon
    // as the script below has raised the cycle.
    SerdesEvent* e = NewEvent(
        b, kCycleEndEvent, SERDES_EVENT_TYPE_AUTO, kAngel, "Winter break", kHome,
        Cat(Between(Scalar(1, 12, 18), Scalar(1, 12, 31)), {Var(kCycle), N(0), kEq, kAnd}));
    e->scalars.waiveHasMet = 1;
    // The cycle is raised before EndCycle, so the new number is in place when the cycle ends.
    // Aya's running event is the one random meeting cancelled here.
    Cmds(e)
        .RestoreBackground()
        .Set(kAngelOutfit1, 1)  // the file screen leaves the Angel's speech gate shut
        .Outfit(kAngel, 0)
        .Say(kAngel, "Angel", "Your first year is over, \\f. Time flies, doesn't it?")
        .Cancel(kAyaTrack)
        .Increase(kCycle, 1)
        .EndCycle()
        .Goto(1);
    SerdesListNodeDialogue_t* d = Dialogue(e, 1, true);
    Entry(d, "On to the next year!", [](Script& s) { s.Goto(2); });
    // Counting happens after the answer, in the last dialogue, so a scene that is left earlier
    // does not count.
    Dialogue(e, 2, true, [](Script& s) {
        s.SetGlobal(kEndingsSeen, {Global(kEndingsSeen), N(1), kAdd});
    });
    Cleanup(e).ResetPaperdolls();

    // From 10 to 31 December of the third year. The Angel's event can also switch here directly,
    // whatever the date.
    e = NewEvent(b, kFinaleEvent, SERDES_EVENT_TYPE_AUTO, kAngel, "Graduation", kSchool,
                 Between(Scalar(3, 12, 10), Scalar(3, 12, 31)));
    e->scalars.waiveHasMet = 1;
    // The counter is raised before EndGame, which is the last command, so that it does not depend
    // on anything running after the end.
    Cmds(e)
        .Background("BACKGROUNDSCHOOLGROUNDSGENERIC_PNG")
        .Set(kAngelOutfit1, 1)  // the file screen leaves the Angel's speech gate shut
        .Outfit(kAngel, 0)
        .Say(kAngel, "Angel", "Congratulations on your graduation! Thank you for playing.")
        .SetGlobal(kEndingsSeen, {Global(kEndingsSeen), N(1), kAdd})
        .EndGame();
    Cleanup(e).ResetPaperdolls();
}

// Random meetings once a classmate is known; each one comes back after it has played.
void RandomEvents(StoryBuilder& b)
{
    // Limited to weekday numbers up to 5. Each visit also raises Yui's second ending counter, and
    // the event can return, so the counter may grow many times.
    SerdesEvent* e = NewEvent(b, kYuiLibrary, SERDES_EVENT_TYPE_RANDOM, kYui, "Library", kSchool,
                              {kWeekday, N(5), kLe});
    Cmds(e)
        .Background("BACKGROUNDCLASSROOM_PNG")
        .Outfit(kYui, 0)
        .Expression(kYui, 1)
        .Say(kYui, "Yui", "Shh... this is my favourite corner.")
        .Set(kMapUnlocks[3], 1)
        .Increase(kEndingSecond[kIndexYui], 1);
    // Revive names the event's own id. Without it this meeting would be spent after the first
    // time, so a copied event needs its id changed here as well.
    Cleanup(e).Revive(kYuiLibrary).ResetPaperdolls();

    // The condition is the bare variable: 1 during the rain lets it play, 0 does not. It is also
    // the one member of the rain arc.
    e = NewEvent(b, kYuiUmbrella, SERDES_EVENT_TYPE_RANDOM, kYui, "Sharing an umbrella", kSchool,
                 {Var(kRainSeason)});
    Cmds(e)
        .Background("BACKGROUNDSCHOOLGROUNDSGENERIC_PNG")
        .SoundLoop("SFX_RAINLOOP_OGG", 1)
        .Outfit(kYui, 1)
        .Say(kYui, "Yui", "I forgot my umbrella again... can I walk with you?")
        .StopSoundLoop();
    Cleanup(e).Revive(kYuiUmbrella).ResetPaperdolls();

    // With the default condition it can happen at any time of the year. It opens place 4, as the
    // library does, so whichever comes first unlocks it.
    e = NewEvent(b, kAliceMusic, SERDES_EVENT_TYPE_RANDOM, kAlice, "Music room", kSchool);
    Cmds(e)
        .Background("BACKGROUNDSCHOOLHALLWAY_PNG")
        .SoundLoop("BGAUDIO_ROMANCE_OGG", 0)
        .Outfit(kAlice, 0)
        .Say(kAlice, "Alice", "Listen to this one. I wrote it last night.",
             "VOICEALICEDATEGREETING0_OGG")
        .StopSoundLoop()
        .Set(kMapUnlocks[3], 1);
    Cleanup(e).Revive(kAliceMusic).ResetPaperdolls();

    e = NewEvent(b, kAyaTrack, SERDES_EVENT_TYPE_RANDOM, kAya, "Running track", kSchool);
    // The first move is immediate and puts Aya at -300, the second is gradual and takes her to 0,
    // so she comes running in. Swapped, or both immediate, she would simply stand there.
    Cmds(e)
        .Background("BACKGROUNDSCHOOLGROUNDSGENERIC_PNG")
        .Outfit(kAya, 0)
        .Position(kAya, -300, true)
        .Position(kAya, 0)
        .Orientation(kAya, 2)
        .Alpha(kAya, 0.8f)
        .Say(kAya, "Aya", "Race you to the gate!", "VOICEAYADATEGREETING0_OGG")
        .Sound("VOICESUZUGIGGLE_OGG")
        .Set(kMapUnlocks[1], 1)
        .RaiseStat(kPlayer, kFitness, 1);
    // She fades out before the dolls are reset, as a reset first would leave nothing to fade.
    Cleanup(e).Revive(kAyaTrack).FadeCharacter(kAya, false).ResetPaperdolls();
}

// The other seven classmates, one at a time: each in an outfit of their own, at their own place,
// with a line and a change of face, then gone again.
void Classmates(Script& s)
{
    // The numbers are picks from each character's own set of outfits and faces, so a row cannot be
    // copied to another character without checking them.
    struct Classmate
    {
        uint32_t id;
        const char* name;
        float outfit, place, expression;
        const char* line;
    };
    const Classmate classmates[] = {
        {kHiroshi, "Hiroshi", 2, 25, 5, "Kendo club! We need one more for the team."},
        {kKasumi, "Kasumi", 1, 75, 9, "The literature club meets on Fridays..."},
        {kKazuki, "Kazuki", 0, 50, 6, "Photography club. Don't blink."},
        {kKiku, "Kiku", 2, 25, 7, "Tea ceremony. Only if you can sit still."},
        {kNaoko, "Naoko", 1, 75, 6, "Student council, dear. Forms in triplicate!"},
        {kRena, "Rena", 1, 50, 8, "Astronomy club! The stars won't wait!"},
        {kSuzu, "Suzu", 0, 25, 9, "Drama club. You'd make a great tree."},
    };
    // The face is set to 0 at once and changes gradually after the line, which makes the change
    // visible. The fade at the end clears the stage, since several of them use the same place: 25,
    // 50 or 75.
    for (const Classmate& c : classmates)
    {
        s.Outfit(c.id, c.outfit)
            .Position(c.id, c.place, true)
            .Expression(c.id, 0, true)
            .Say(c.id, c.name, c.line)
            .Expression(c.id, c.expression)
            .FadeCharacter(c.id, false);
    }
}

// The phone book's call events and the two system-button events.
void ButtonEvents(StoryBuilder& b)
{
    struct Call
    {
        const char* name;
        const char* voice;
    };
    // Matched to kPhoneBook by position alone, so both need the same order and ten rows. A contact
    // moved in one table only would speak with another's name and voice.
    const Call calls[] = {
        {"Yui", "VOICEYUIHELLO0_OGG"},
        {"Alice", "VOICEALICEHELLO0_OGG"},
        {"Aya", "VOICEAYADATEGREETING0_OGG"},
        {"Suzu", "VOICESUZUDATEGREETING0_OGG"},
        {"Kasumi", "VOICEKASUMIDATEGREETING0_OGG"},
        {"Kiku", "VOICEKIKUDATEGREETING2_OGG"},
        {"Kazuki", "VOICEKAZUKIDATEGREETING0_OGG"},
        {"Naoko", "VOICENAOKODATEGREETING0_OGG"},
        {"Hiroshi", "VOICEHIROSHIDATEGREETING2_OGG"},
        {"Rena", "VOICERENADATEGREETING1_OGG"},
    };
    for (int i = 0; i < 10; ++i)
    {
        const PhoneContact& contact = kPhoneBook[i];
        // A call to Yui counts as a date; the client runs calls itself, off the calendar.
        const bool date = i == 0;
        SerdesEvent* e = NewEvent(b, contact.callEvent, date ? kDateEventType : 0,
                                  contact.character, "Phone call", kHome);
        e->scalars.waiveHasMet = 1;
        // Written first, so that the result already stands when the ringing starts. The Cmds call
        // after it goes on in the same list.
        if (date)
            Cmds(e).Set(kActivityResult, kResultDate);
        Cmds(e)
            .Sound("SFX_PHONERING_OGG")
            .Say(contact.character, calls[i].name, "Hello?", calls[i].voice)
            .Goto(1);
        // The two answers may be shuffled, since both lead to 2 and differ only in the 200 points
        // of popularity.
        SerdesListNodeDialogue_t* d = Dialogue(e, 1, false);
        Entry(d, "Want to hang out this weekend?",
              [](Script& s) { s.RaiseStat(kPlayer, kPopularity, 200).Goto(2); });
        Entry(d, "Just wanted to hear your voice.", [](Script& s) { s.Goto(2); });
        // The captures by reference are fine here, as the body has finished before the loop moves
        // on to the next contact.
        Dialogue(e, 2, true, [&](Script& s) {
            s.Say(contact.character, calls[i].name, "Okay! Talk to you later.");
        });
        Cleanup(e).Custom(kCustomPhone, 0, 0);
    }

    // The condition is left at the constant 1 and no date is given: the scene is meant to be
    // called at any time.
    SerdesEvent* e = NewEvent(b, kAngelEvent, 0, kAngel, "The angel", kHome);
    e->scalars.waiveHasMet = 1;
    Cmds(e)
        .Set(kAngelOutfit1, 1)  // the file screen leaves the Angel's speech gate shut
        .Outfit(kAngel, 0)
        .Say(kAngel, "Angel", "You called? What is it?", "VOICEANGELDATEGREETING0_OGG")
        .Goto(1);
    SerdesListNodeDialogue_t* d = Dialogue(e, 1, true);
    // Everything the game screen can do for a story, in one show. The show is a dialogue of its
    // own: a choice's commands run all at once, a dialogue's one by one, so its pauses hold.
    // First, as the classmates are last: a play-through taking the first or the last answer
    // sees both.
    Entry(d, "Show me some magic!", [](Script& s) { s.Goto(4); });
    // Three values, the most that Format accepts; a fourth would need a second Print.
    Entry(d, "How am I doing?", [](Script& s) {
        s.Print("Science %d, sports %d, popularity %d.",
                {{Stat(kPlayer, kScience)}, {Stat(kPlayer, kSports)}, {Stat(kPlayer, kPopularity)}})
            .Goto(2);
    });
    // "Never mind." also opens the way to the last scene without playing the three years: the
    // next call offers it as a last answer (a quick look at the end, and the play-through
    // test's way there).
    Entry(d, "Never mind.", [](Script& s) { s.Set(kSkipOffered, 1).Goto(2); });
    Entry(d, "Who else is in my class?", [](Script& s) { s.Goto(3); });
    // The one answer without a goto, because SwitchEvent leaves for another event and this event's
    // dialogues end with it.
    Entry(d, "Skip to graduation.", [](Script& s) { s.SwitchEvent(kFinaleEvent); },
          {Var(kSkipOffered)});
    Dialogue(e, 2, true, [](Script& s) { s.Say(kAngel, "Angel", "Keep it up!"); });
    // The seven classmates are written into this dialogue's own list by Classmates, and the goto
    // after them joins the common ending in 2.
    Dialogue(e, 3, true, [](Script& s) {
        s.Say(kAngel, "Angel", "Let me show you. They're all looking for club members!");
        Classmates(s);
        s.Goto(2);
    });
    // Several steps come in pairs and must stay so: the interface toggle is set to 1 at the start
    // and back to 0 at the end, and the text box is switched and switched back. The showers are
    // the exception: they run on into 5, which ends them.
    Dialogue(e, 4, true, [](Script& s) {
        // The room shakes and the wisps fall in plain view before the screen goes dark.
        s.Custom(kCustomInterfaceToggle, 1, 0)
            .Custom(kCustomShake, 0, 0)
            .Custom(kCustomShowers, 1, 0)
            .Pause({N(50)}, false)
            .Custom(kCustomOverlay, 0, 30)
            .Pause({N(40)}, false)
            .Custom(kCustomOverlay, 1, 30)
            .TiledBackground("WALLPAPERTILE_PNG")
            .Custom(kCustomButtonPanel, 0, 0)
            .Custom(kCustomButtonPanel, 1, 0)
            .Custom(kCustomPhone, 1, 0)
            .Custom(kCustomPhone, 3, 0)
            .Custom(kCustomPhone, 0, 0)
            .Popup("Ta-da! A little angel magic.")
            .Pause({N(0)}, false)
            .Custom(kCustomTextBox, 1, 0)
            .Custom(kCustomTextBox, 0, 0)
            .RestoreBackground()
            .Custom(kCustomInterfaceToggle, 0, 0)
            .Goto(5);
    });
    // The wisps fall over the room until the line is read.
    Dialogue(e, 5, true, [](Script& s) {
        s.Say(kAngel, "Angel", "Pretty, aren't they?").Custom(kCustomShowers, 0, 0).Goto(2);
    });
    Cleanup(e).ResetPaperdolls();

    e = NewEvent(b, kCharSheetEvent, 0, kPlayer, "Character sheet", kHome);
    // The sliders are off before the panel opens, so the sheet only shows the stats. They are
    // turned on again when the panel is left, not after an explanation, because that branch stays
    // within the dialogue.
    Cmds(e).Set(kStatSlidersEnabled, 0);
    {
        // PanelOpen takes a reference to a script that can be changed, which the temporary from
        // Cmds cannot bind to, so it gets a name and a scope of its own here.
        Script s = Cmds(e);
        PanelOpen(s, kPanelStats, false, true);
        s.Goto(1);
    }
    StatsInput(e, 1, [](Script& s) { s.Set(kStatSlidersEnabled, 1); });
}

// Pictures, voices and movies of the level-of-detail cache: loaded by the story before they are
// shown or played and freed after. The player's two rooms are held by the game screen itself.
bool IsCacheResource(const std::string& name)
{
    // Must come before the prefix test, since both names start with BACKGROUND and would otherwise
    // be freed by an event while still in use.
    if (name == "BACKGROUNDROOM_PNG" || name == "BACKGROUNDROOMNIGHT_PNG")
        return false;
    // Decided by the start of the name alone. BGAUDIO, SFX, the decals and WALLPAPERTILE_PNG match
    // none of the five, so they get no load or free commands; a new kind of cache resource needs
    // its prefix here.
    for (const char* prefix : {"BACKGROUND", "VOICE", "ANIM", "CUTSCENE", "ART"})
    {
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix. An empty name matches nothing.
        if (name.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// The cache resources a command list shows or plays, nested blocks included, in order.
void CollectCacheResources(const SerdesList& cmds, std::vector<std::string>& names)
{
    // Duplicates are dropped across all calls that share names, so one vector can be passed
    // through an event's commands, dialogues and entries in turn.
    for (const SerdesListNode* n = cmds.head; n; n = n->next)
    {
        const SerdesListNodeCmd_t& c = n->cmd;
        const char* name = nullptr;
        // The opcode decides which string holds a resource. A new command that shows or plays one
        // has to be added here, or the event would use it without loading it.
        switch (c.opcode)
        {
        // The recursion has already added the names of the inner lists. name stays null, so the
        // check below passes over the block itself.
        case SERDES_OP_BLOCK:
            CollectCacheResources(c.cmds[0], names);
            break;
        case SERDES_OP_IF:
            CollectCacheResources(c.cmds[0], names);
            CollectCacheResources(c.cmds[1], names);
            break;
        // Most lines have the empty default voice, which the prefix test then filters out.
        case SERDES_OP_SAY_TEXT:
            name = c.str[2];
            break;
        case SERDES_OP_TILED_BACKGROUND:
        case SERDES_OP_BACKGROUND:
        case SERDES_OP_PLAY_SOUND:
        case SERDES_OP_SHOW_ANIMATION:
        case SERDES_OP_SHOW_CUTSCENE:
        case SERDES_OP_CROSSFADE_BACKGROUND:
            name = c.str[0];
            break;
        default:
            break;
        }
        if (name == nullptr || !IsCacheResource(name))
            continue;
        std::vector<std::string> used = {name};
        // A voice's lip data goes with it: the speaking doll's mouth reads it from the cache.
        const std::string voice = name;
        // VOICEYUIHELLO0_OGG also brings in VOICEYUIHELLO0_LIP: dropping three characters keeps
        // the underscore. This applies to speech only; a voice played as a plain sound has no
        // speaking doll and gets no lip data.
        if (c.opcode == SERDES_OP_SAY_TEXT && voice.size() > 4 &&
            voice.compare(voice.size() - 4, 4, "_OGG") == 0)
            used.push_back(voice.substr(0, voice.size() - 3) + "LIP");
        // The search keeps the order of first use and lets each name in once, so that an event
        // pairs one load with one free for it.
        for (const std::string& each : used)
            if (std::find(names.begin(), names.end(), each) == names.end())
                names.push_back(each);
    }
}

// Every event loads the cache resources it uses when it starts and frees them in its clean-up,
// after the room is back on screen.
void LoadCacheResources(StoryBuilder& b)
{
    for (const auto& [tag, record] : b.Objects())
    {
        // The tag has to be tested before the cast below, since the list holds records of other
        // types too, and only event records may be read as events.
        if (tag != SERDES_TAG_EVENT)
            continue;
        auto* e = static_cast<SerdesEvent*>(record);
        std::vector<std::string> names;
        CollectCacheResources(e->cmds, names);
        // Dialogues and their answers are scanned in full, whether or not they are reached in a
        // given play-through, so everything is loaded before the first choice. The clean-up
        // commands are not scanned.
        for (const SerdesListNode* d = e->dialogues.head; d; d = d->next)
        {
            CollectCacheResources(d->dialogue.cmds, names);
            for (const SerdesListNode* entry = d->dialogue.entries.head; entry; entry = entry->next)
                CollectCacheResources(entry->entry.cmds, names);
        }
        // Leaves the scripts of events without cache resources exactly as they were written.
        if (names.empty())
            continue;
        // Script can only append, so the loads are built in a list of their own and then moved to
        // the front of the event.
        SerdesList loads{};
        Script load(&loads);
        for (const std::string& name : names)
            load.LoadResource(name.c_str());
        // The loads move to the front of the event's commands, last one first.
        for (SerdesListNode* node = loads.tail; node != nullptr;)
        {
            // Remembered first, because adding the node to the other list rewrites its links.
            // Going from the tail keeps the order: with loads A and B, B goes to the front and
            // then A before it, giving A, B and the old commands.
            SerdesListNode* previous = node->prev;
            SerdesListAddHead(&e->cmds, node);
            node = previous;
        }
        // The nodes now belong to the event, so the temporary list has to forget them and not keep
        // pointers into it.
        loads = SerdesList{};
        Script cleanup = Cleanup(e);
        // Only full-screen pictures can still be showing when the event ends. An event with voices
        // or movies alone needs no change of background before the frees.
        const bool pictures = std::any_of(names.begin(), names.end(), [](const std::string& n) {
            return n.rfind("BACKGROUND", 0) == 0 || n.rfind("ART", 0) == 0;
        });
        if (pictures)
            cleanup.RestoreBackground();
        for (const std::string& name : names)
            cleanup.FreeResource(name.c_str());
    }
}

void Extras(StoryBuilder& g)
{
    g.AddGlobal(kExtrasUnlocked, 0);
    g.AddGlobal(kEndingsSeen, 0);
    // resource is the name of a picture, piece of music or movie, except in the culture category,
    // where it is the text of the note itself.
    struct Item
    {
        uint32_t id;
        uint16_t category;
        int16_t counter;
        const char* title;
        const char* resource;
    };
    // The third number is the extra's counter. It is 1 throughout but for the cherry blossoms,
    // which have 2.
    const Item items[] = {
        {kSakuraArt, kCategoryArt, 2, "Cherry blossoms", "ARTSAKURA_PNG"},
        {kBeachArt, kCategoryArt, 1, "Beach trip", "ARTBEACH_PNG"},
        {kFestivalArt, kCategoryArt, 1, "Summer festival", "ARTFESTIVAL_PNG"},
        {kOpeningThemeOmake, kCategoryMusic, 1, "Opening theme", "BGAUDIO_TITLE_OGG"},
        {kRomanceMusic, kCategoryMusic, 1, "After school", "BGAUDIO_ROMANCE_OGG"},
        {kFestivalMusic, kCategoryMusic, 1, "Festival night", "BGAUDIO_FESTIVAL_OGG"},
        {kOpeningMovieOmake, kCategoryVideo, 1, "Opening", "OPENINGSUB_OGV"},
        {kFestivalMovie, kCategoryVideo, 1, "Fireworks", "CUTSCENEFESTIVAL_OGV"},
        {kTanabataNote, kCategoryCulture, 1, "Tanabata",
         "On the seventh day of the seventh month, wishes written on paper strips are hung on "
         "bamboo."},
        {kHanamiNote, kCategoryCulture, 1, "Hanami",
         "Flower viewing: friends and families picnic under the blossoming cherry trees in "
         "spring."},
    };
    for (const Item& item : items)
    {
        SerdesOmake* o =
            g.AddOmake(item.id, item.category, item.counter, item.title, item.resource);
        // Each extra carries the command that counts it, so the number of unlocked extras needs no
        // separate bookkeeping; the sum is read and raised at the moment the commands run.
        Script(&o->cmds).SetGlobal(kExtrasUnlocked, {Global(kExtrasUnlocked), N(1), kAdd});
    }
}

}  // namespace

// Fills three separate sets: the cast and variables, which change in play, go to volatiles, the
// fixed records to nonVolatiles and the extras with their counters to globals. LoadCacheResources
// must come after the functions that add events, as it changes the finished scripts; an event
// added later would get no loads. It must also run only once, or the loads and frees would be
// doubled.
void BuildStory(StoryBuilder& nonVolatiles, StoryBuilder& volatiles, StoryBuilder& globals)
{
    Characters(volatiles);
    Variables(volatiles);
    Locations(nonVolatiles);
    Functions(nonVolatiles);
    Procedures(nonVolatiles);
    Activities(nonVolatiles);
    Intro(nonVolatiles);
    School(nonVolatiles);
    Festival(nonVolatiles);
    Rain(nonVolatiles);
    Summer(nonVolatiles);
    Endings(nonVolatiles);
    RandomEvents(nonVolatiles);
    ButtonEvents(nonVolatiles);
    LoadCacheResources(nonVolatiles);
    Extras(globals);
}

}  // namespace story
