// Small writing aids for story records: expressions as postfix token lists and command lists
// written fluently, on top of the story builder's records.
#pragma once

#include "storybuilder.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace story {

// One expression node.
struct Tok
{
    uint8_t op;
    float number = 0.0f;
    uint32_t id = 0;
    int16_t selector = 0;
};

inline Tok N(float value)
{
    return {1, value};
}
inline Tok Stat(uint32_t character, int16_t selector)
{
    return {2, 0.0f, character, selector};
}
inline Tok Var(uint32_t id)
{
    return {25, 0.0f, id};
}
inline Tok Global(uint32_t id)
{
    return {23, 0.0f, id};
}
inline Tok OmakeCounter(uint32_t id)
{
    return {24, 0.0f, id};
}
inline Tok Alive(uint32_t event)
{
    return {31, 0.0f, event};
}
inline Tok Fn(uint32_t function)
{
    return {32, 0.0f, function};
}

inline constexpr Tok kSelect{3}, kAdd{4}, kSub{5}, kMul{6}, kDiv{7}, kMod{8}, kOr{10}, kAnd{11},
    kEq{12}, kNe{13}, kLt{14}, kLe{15}, kGt{16}, kGe{17}, kNeg{18}, kNot{19}, kFreeDay{20},
    kDayTag{21}, kDice{22}, kToday{33}, kWeekday{34}, kDay{35}, kMonth{36}, kYear{37};

using Exp = std::vector<Tok>;

// The tokens of a followed by those of b.
Exp Cat(const Exp& a, const Exp& b);

// Appends the nodes of an expression to a list.
void SetExp(SerdesList* list, const Exp& exp);

// The scalar form of a date: year x 365, the days of the months before, the day.
constexpr int Scalar(int year, int month, int day)
{
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int s = year * 365 + day;
    for (int m = 1; m < month; ++m)
        s += kDays[m - 1];
    return s;
}
// 1 while the evaluation date lies in [first, last], else 0.
Exp Between(int first, int last);

// Decal layers.
enum : uint8_t
{
    kBack = 1,
    kFront = 2
};

// A command list under construction. Every method appends one command.
class Script
{
public:
    explicit Script(SerdesList* list) : myList(list) {}
    using Body = std::function<void(Script&)>;

    Script& Block(const Body& body);
    Script& If(const Exp& condition, const Body& then, const Body& otherwise = {});
    Script& Say(uint32_t character, const char* name, const char* text, const char* voice = "");
    Script& TiledBackground(const char* image);
    Script& Background(const char* image);
    Script& RestoreBackground();
    Script& Outfit(uint32_t character, float outfit);
    // The doll commands change gradually (an expression through its in-between frames, a move
    // step by step, a turn, a fade) unless immediate, which sets the new state at once.
    Script& Expression(uint32_t character, float expression, bool immediate = false);
    Script& Position(uint32_t character, float position, bool immediate = false);
    Script& Orientation(uint32_t character, uint8_t orientation, bool immediate = false);
    Script& Alpha(uint32_t character, float alpha, bool immediate = false);
    Script& FadeCharacter(uint32_t character, bool in, bool immediate = false);
    Script& PlaceBehind(uint32_t character, uint32_t other);
    Script& PlaceInFront(uint32_t character, uint32_t other);
    Script& ShowMap();
    Script& ShowCalendar();
    Script& SoundLoop(const char* sound, uint8_t kind);
    Script& StopSoundLoop();
    Script& Sound(const char* sound);
    Script& Animation(const char* movie);
    Script& Cutscene(const char* movie);
    Script& SetGlobal(uint32_t id, const Exp& value);
    Script& Set(uint32_t variable, const Exp& value);
    Script& Set(uint32_t variable, float value) { return Set(variable, {N(value)}); }
    Script& Increase(uint32_t variable, float delta)
    {
        return Set(variable, {Var(variable), N(delta), kAdd});
    }
    Script& SetStat(uint32_t character, uint8_t selector, const Exp& value);
    Script& RaiseStat(uint32_t character, uint8_t selector, float delta);
    Script& Goto(uint16_t dialogue);
    Script& Schedule(uint32_t event, const Exp& date);
    Script& Unschedule(uint32_t event);
    Script& SwitchEvent(uint32_t event);
    Script& Revive(uint32_t event);
    Script& Pause(const Exp& ticks, bool skippable);
    Script& Custom(float a, float b, float c);
    Script& Call(uint32_t procedure);
    Script& Print(const char* format, std::initializer_list<Exp> arguments = {});
    Script& Crossfade(const char* image, float a, float b);
    Script& LoadResource(const char* name);
    Script& FreeResource(const char* name);
    Script& ClearCalendar(int first, int last);
    Script& TagCalendar(int first, int last, float tag);
    Script& RebuildEventLists();
    Script& EndGame();
    Script& EndCycle();
    Script& Popup(const char* format, std::initializer_list<Exp> arguments = {});
    Script& ShowDecal(const char* name, uint8_t where, float ticks, float x, float y);
    Script& HideDecal(const char* name, uint8_t where, float ticks);
    Script& MoveDecal(const char* name, uint8_t where, float ticks, float x, float y);
    Script& TouchOmake(uint32_t id);
    Script& EnterArc(uint32_t arc);
    Script& ExitArc(uint32_t arc);
    Script& AddActivity(uint32_t activity);
    Script& RemoveActivity(uint32_t activity);
    Script& EnableActivity(uint32_t activity);
    Script& DisableActivity(uint32_t activity);
    Script& Cancel(uint32_t event);
    Script& ResetPaperdolls();
    Script& ClearRandomArc();
    Script& ClearPlotArc();

private:
    SerdesListNodeCmd_t& Add(uint8_t opcode);
    Script& Bare(uint8_t opcode);
    Script& Id(uint8_t opcode, uint32_t id);
    Script& Pair(uint8_t opcode, uint32_t character, uint32_t other);
    Script& Text(uint8_t opcode, const char* text);
    Script& Values(uint8_t opcode, std::initializer_list<Exp> values);
    Script& Decal(uint8_t opcode, const char* name, uint8_t where,
                  std::initializer_list<Exp> values);
    Script& Format(uint8_t opcode, const char* format, std::initializer_list<Exp> arguments);

    SerdesList* myList;
};

}  // namespace story
