/*
 * Turns fluent calls into command nodes at the end of a linked list. The builders all go through
 * Add, which appends a node for an opcode and hands it back so that ids, flags, strings and
 * expressions can be filled in place; small helpers cover the field layouts that several opcodes
 * share. Expressions are token vectors in postfix order, which SetExp turns into nodes of the
 * slot's own list. Nested blocks are written by running a body at once on a second script bound to
 * the command's inner list. A script keeps no state but its list pointer, so commands land in the
 * order of the calls.
 */
#include "script.h"

#include "Utilities/assertion.h"

namespace story {

// Joining is enough to extend a postfix expression, provided b ends with an operator that takes up
// a's value. A date window followed by {Var(x), kAnd} reads as window and x.
Exp Cat(const Exp& a, const Exp& b)
{
    Exp out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Both ends count. The tokens leave the results of today >= first and today <= last on the stack
// and kAnd merges them into one value, so more conditions can be added with Cat.
Exp Between(int first, int last)
{
    return {kToday, N(static_cast<float>(first)), kGe, kToday, N(static_cast<float>(last)), kLe,
            kAnd};
}

// Appends without clearing, so a second call on the same slot would run both expressions together;
// each slot is to be set once. An empty expression is refused, so a constant such as {N(0)} has to
// stand in for none.
void SetExp(SerdesList* list, const Exp& exp)
{
    RENAI_ASSERT(!exp.empty());
    for (const Tok& tok : exp)
    {
        SerdesListNode* node = SerdesListAppendNew(list, SERDES_NODE_EXP);
        RENAI_ASSERT(node);
        node->exp.op = tok.op;
        node->exp.number = tok.number;
        node->exp.id = tok.id;
        node->exp.selector = tok.selector;
    }
}

// The reference points into the node just appended to the list, which lets the callers fill in
// their fields after the node is already linked.
SerdesListNodeCmd_t& Script::Add(uint8_t opcode)
{
    SerdesListNodeCmd_t* cmd = Cmd(myList, opcode);
    RENAI_ASSERT(cmd);
    return *cmd;
}

Script& Script::Bare(uint8_t opcode)
{
    Add(opcode);
    return *this;
}

Script& Script::Id(uint8_t opcode, uint32_t id)
{
    Add(opcode).id = id;
    return *this;
}

Script& Script::Pair(uint8_t opcode, uint32_t character, uint32_t other)
{
    SerdesListNodeCmd_t& cmd = Add(opcode);
    cmd.id = character;
    cmd.otherId = other;
    return *this;
}

Script& Script::Text(uint8_t opcode, const char* text)
{
    SetString(&Add(opcode).str[0], text);
    return *this;
}

// The expressions go into the slots exp[0], exp[1] and so on in the order given, so the order in a
// caller's list is the meaning of the slots. Callers pass one to three.
Script& Script::Values(uint8_t opcode, std::initializer_list<Exp> values)
{
    SerdesListNodeCmd_t& cmd = Add(opcode);
    int i = 0;
    for (const Exp& value : values)
        SetExp(&cmd.exp[i++], value);
    return *this;
}

Script& Script::Decal(uint8_t opcode, const char* name, uint8_t where,
                      std::initializer_list<Exp> values)
{
    Values(opcode, values);
    // Values has just appended its command, so the tail is the node to complete. Nothing may be
    // appended between the two steps, or the name and layer would land in another command.
    SerdesListNodeCmd_t& cmd = myList->tail->cmd;
    SetString(&cmd.str[0], name);
    cmd.flag = where;
    return *this;
}

// The body runs before this returns, so lambdas may capture the caller's locals by reference. What
// they write goes to the command's first inner list, not to this script's own.
Script& Script::Block(const Body& body)
{
    Script inner(&Add(SERDES_OP_BLOCK).cmds[0]);
    body(inner);
    return *this;
}

// The first inner list holds the commands for a true condition, the second those for a false one.
// Without an otherwise body the second stays as Add left it.
Script& Script::If(const Exp& condition, const Body& then, const Body& otherwise)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_IF);
    SetExp(&cmd.exp[0], condition);
    Script thenScript(&cmd.cmds[0]);
    then(thenScript);
    if (otherwise)
    {
        Script elseScript(&cmd.cmds[1]);
        otherwise(elseScript);
    }
    return *this;
}

// The three strings have fixed slots: name, text, voice. The resource search in story.cpp takes
// the voice from slot 2, so a change of order has to be made there too.
Script& Script::Say(uint32_t character, const char* name, const char* text, const char* voice)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_SAY_TEXT);
    cmd.id = character;
    SetString(&cmd.str[0], name);
    SetString(&cmd.str[1], text);
    SetString(&cmd.str[2], voice);
    return *this;
}

Script& Script::TiledBackground(const char* image)
{
    return Text(SERDES_OP_TILED_BACKGROUND, image);
}

Script& Script::Background(const char* image)
{
    return Text(SERDES_OP_BACKGROUND, image);
}

Script& Script::RestoreBackground()
{
    return Bare(SERDES_OP_RESTORE_BACKGROUND);
}

Script& Script::Outfit(uint32_t character, float outfit)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_OUTFIT);
    cmd.id = character;
    SetExp(&cmd.exp[0], {N(outfit)});
    return *this;
}

Script& Script::Expression(uint32_t character, float expression, bool immediate)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_EXPRESSION);
    cmd.id = character;
    SetExp(&cmd.exp[0], {N(expression)});
    cmd.flag = immediate;
    return *this;
}

Script& Script::Position(uint32_t character, float position, bool immediate)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_POSITION);
    cmd.id = character;
    SetExp(&cmd.exp[0], {N(position)});
    cmd.flag = immediate;
    return *this;
}

// The direction takes up flag here, so immediate moves to flag2, as in FadeCharacter. Expression,
// Position and Alpha keep immediate in flag itself.
Script& Script::Orientation(uint32_t character, uint8_t orientation, bool immediate)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_ORIENTATION);
    cmd.id = character;
    cmd.flag = orientation;
    cmd.flag2 = immediate;
    return *this;
}

// Unlike outfit, expression and position, the opacity is a plain number in the command and not an
// expression.
Script& Script::Alpha(uint32_t character, float alpha, bool immediate)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_ALPHA);
    cmd.id = character;
    cmd.alpha = alpha;
    cmd.flag = immediate;
    return *this;
}

Script& Script::FadeCharacter(uint32_t character, bool in, bool immediate)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_FADE_CHARACTER);
    cmd.id = character;
    cmd.flag = in;
    cmd.flag2 = immediate;
    return *this;
}

Script& Script::PlaceBehind(uint32_t character, uint32_t other)
{
    return Pair(SERDES_OP_PLACE_IN_BACK_OF, character, other);
}
Script& Script::PlaceInFront(uint32_t character, uint32_t other)
{
    return Pair(SERDES_OP_PLACE_IN_FRONT_OF, character, other);
}

Script& Script::ShowMap()
{
    return Bare(SERDES_OP_SHOW_MAP);
}

Script& Script::ShowCalendar()
{
    return Bare(SERDES_OP_SHOW_CALENDAR);
}

Script& Script::SoundLoop(const char* sound, uint8_t kind)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_PLAY_SOUND_LOOP);
    SetString(&cmd.str[0], sound);
    cmd.flag = kind;
    return *this;
}

Script& Script::StopSoundLoop()
{
    return Bare(SERDES_OP_STOP_SOUND_LOOP);
}

Script& Script::Sound(const char* sound)
{
    return Text(SERDES_OP_PLAY_SOUND, sound);
}

Script& Script::Animation(const char* movie)
{
    return Text(SERDES_OP_SHOW_ANIMATION, movie);
}

Script& Script::Cutscene(const char* movie)
{
    return Text(SERDES_OP_SHOW_CUTSCENE, movie);
}

Script& Script::SetGlobal(uint32_t id, const Exp& value)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_SET_GLOBAL);
    cmd.id = id;
    SetExp(&cmd.exp[0], value);
    return *this;
}

Script& Script::Set(uint32_t variable, const Exp& value)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_SET_VARIABLE);
    cmd.id = variable;
    SetExp(&cmd.exp[0], value);
    return *this;
}

Script& Script::SetStat(uint32_t character, uint8_t selector, const Exp& value)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_SET_STAT);
    cmd.id = character;
    cmd.flag = selector;
    SetExp(&cmd.exp[0], value);
    return *this;
}

// Becomes a SetStat whose value is read and added when the command runs: {stat, delta, kAdd}. A
// negative delta lowers the stat, so 8000 with -900 gives 7100; no limit is applied here.
Script& Script::RaiseStat(uint32_t character, uint8_t selector, float delta)
{
    return SetStat(character, selector, {Stat(character, selector), N(delta), kAdd});
}

Script& Script::Goto(uint16_t dialogue)
{
    Add(SERDES_OP_GOTO).dialogueId = dialogue;
    return *this;
}

Script& Script::Schedule(uint32_t event, const Exp& date)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_SCHEDULE_EVENT);
    cmd.id = event;
    SetExp(&cmd.exp[0], date);
    return *this;
}

Script& Script::Unschedule(uint32_t event)
{
    return Id(SERDES_OP_UNSCHEDULE_EVENT, event);
}

Script& Script::SwitchEvent(uint32_t event)
{
    return Id(SERDES_OP_SWITCH_EVENT, event);
}

Script& Script::Revive(uint32_t event)
{
    return Id(SERDES_OP_REVIVE_EVENT, event);
}

Script& Script::Pause(const Exp& ticks, bool skippable)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_PAUSE);
    SetExp(&cmd.exp[0], ticks);
    cmd.flag = skippable;
    return *this;
}

Script& Script::Custom(float a, float b, float c)
{
    return Values(SERDES_OP_CUSTOM, {{N(a)}, {N(b)}, {N(c)}});
}

Script& Script::Call(uint32_t procedure)
{
    return Id(SERDES_OP_CALL_PROCEDURE, procedure);
}

// The count goes into flag beside the arguments, which fill the expression slots from 0. The
// assertion comes before Add, so that a call with too many arguments is stopped before a command
// is appended.
Script& Script::Format(uint8_t opcode, const char* format, std::initializer_list<Exp> arguments)
{
    RENAI_ASSERT(arguments.size() <= 3);
    SerdesListNodeCmd_t& cmd = Add(opcode);
    SetString(&cmd.str[0], format);
    cmd.flag = static_cast<uint8_t>(arguments.size());
    int i = 0;
    for (const Exp& argument : arguments)
        SetExp(&cmd.exp[i++], argument);
    return *this;
}

Script& Script::Print(const char* format, std::initializer_list<Exp> arguments)
{
    return Format(SERDES_OP_PRINT, format, arguments);
}

Script& Script::Crossfade(const char* image, float a, float b)
{
    SerdesListNodeCmd_t& cmd = Add(SERDES_OP_CROSSFADE_BACKGROUND);
    SetString(&cmd.str[0], image);
    SetExp(&cmd.exp[0], {N(a)});
    SetExp(&cmd.exp[1], {N(b)});
    return *this;
}

Script& Script::LoadResource(const char* name)
{
    return Text(SERDES_OP_LOAD_RESOURCE, name);
}

Script& Script::FreeResource(const char* name)
{
    return Text(SERDES_OP_FREE_RESOURCE, name);
}

// Dates are whole day numbers carried as floats, which hold whole numbers exactly up to 2 to the
// 24th, far above the dates of a few years.
Script& Script::ClearCalendar(int first, int last)
{
    return Values(SERDES_OP_CLEAR_CALENDAR,
                  {{N(static_cast<float>(first))}, {N(static_cast<float>(last))}});
}

Script& Script::TagCalendar(int first, int last, float tag)
{
    return Values(SERDES_OP_TAG_CALENDAR,
                  {{N(static_cast<float>(first))}, {N(static_cast<float>(last))}, {N(tag)}});
}

Script& Script::RebuildEventLists()
{
    return Bare(SERDES_OP_REBUILD_EVENT_LISTS);
}

Script& Script::EndGame()
{
    return Bare(SERDES_OP_END_GAME);
}

Script& Script::EndCycle()
{
    return Bare(SERDES_OP_END_CYCLE);
}

Script& Script::Popup(const char* format, std::initializer_list<Exp> arguments)
{
    return Format(SERDES_OP_POPUP, format, arguments);
}

Script& Script::ShowDecal(const char* name, uint8_t where, float ticks, float x, float y)
{
    return Decal(SERDES_OP_SHOW_DECAL, name, where, {{N(ticks)}, {N(x)}, {N(y)}});
}

Script& Script::HideDecal(const char* name, uint8_t where, float ticks)
{
    return Decal(SERDES_OP_HIDE_DECAL, name, where, {{N(ticks)}});
}

Script& Script::MoveDecal(const char* name, uint8_t where, float ticks, float x, float y)
{
    return Decal(SERDES_OP_MOVE_DECAL, name, where, {{N(ticks)}, {N(x)}, {N(y)}});
}

Script& Script::TouchOmake(uint32_t id)
{
    return Id(SERDES_OP_TOUCH_OMAKE, id);
}

Script& Script::EnterArc(uint32_t arc)
{
    return Id(SERDES_OP_ENTER_ARC, arc);
}

Script& Script::ExitArc(uint32_t arc)
{
    return Id(SERDES_OP_EXIT_ARC, arc);
}

Script& Script::AddActivity(uint32_t activity)
{
    return Id(SERDES_OP_ADD_ACTIVITY, activity);
}

Script& Script::RemoveActivity(uint32_t activity)
{
    return Id(SERDES_OP_REMOVE_ACTIVITY, activity);
}

Script& Script::EnableActivity(uint32_t activity)
{
    return Id(SERDES_OP_ENABLE_ACTIVITY, activity);
}

Script& Script::DisableActivity(uint32_t activity)
{
    return Id(SERDES_OP_DISABLE_ACTIVITY, activity);
}

Script& Script::Cancel(uint32_t event)
{
    return Id(SERDES_OP_CANCEL_EVENT, event);
}

Script& Script::ResetPaperdolls()
{
    return Bare(SERDES_OP_RESET_PAPERDOLLS);
}

Script& Script::ClearRandomArc()
{
    return Bare(SERDES_OP_CLEAR_RANDOM_ARC);
}

Script& Script::ClearPlotArc()
{
    return Bare(SERDES_OP_CLEAR_PLOT_ARC);
}

}  // namespace story
