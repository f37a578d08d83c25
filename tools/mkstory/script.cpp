#include "script.h"

#include "Utilities/assertion.h"

namespace story {

Exp Cat(const Exp& a, const Exp& b)
{
    Exp out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Exp Between(int first, int last)
{
    return {kToday, N(static_cast<float>(first)), kGe, kToday, N(static_cast<float>(last)), kLe, kAnd};
}

void SetExp(SerdesList* list, const Exp& exp)
{
    RENAI_ASSERT(!exp.empty());
    for (const Tok& tok : exp) {
        SerdesListNode* node = SerdesListAppendNew(list, SERDES_NODE_EXP);
        RENAI_ASSERT(node);
        node->exp.op = tok.op;
        node->exp.number = tok.number;
        node->exp.id = tok.id;
        node->exp.selector = tok.selector;
    }
}

SerdesListNodeCmd_t& Script::Add(uint8_t opcode)
{
    SerdesListNodeCmd_t* cmd = Cmd(myList, opcode);
    RENAI_ASSERT(cmd);
    return *cmd;
}

Script& Script::Block(const Body& body)
{
    Script inner(&Add(2).cmds[0]);
    body(inner);
    return *this;
}

Script& Script::If(const Exp& condition, const Body& then, const Body& otherwise)
{
    SerdesListNodeCmd_t& cmd = Add(3);
    SetExp(&cmd.exp[0], condition);
    Script thenScript(&cmd.cmds[0]);
    then(thenScript);
    if (otherwise) {
        Script elseScript(&cmd.cmds[1]);
        otherwise(elseScript);
    }
    return *this;
}

Script& Script::Say(uint32_t character, const char* name, const char* text, const char* voice)
{
    SerdesListNodeCmd_t& cmd = Add(4);
    cmd.id = character;
    SetString(&cmd.str[0], name);
    SetString(&cmd.str[1], text);
    SetString(&cmd.str[2], voice);
    return *this;
}

Script& Script::TiledBackground(const char* image)
{
    SetString(&Add(5).str[0], image);
    return *this;
}

Script& Script::Background(const char* image)
{
    SetString(&Add(6).str[0], image);
    return *this;
}

Script& Script::RestoreBackground()
{
    Add(7);
    return *this;
}

Script& Script::Outfit(uint32_t character, float outfit)
{
    SerdesListNodeCmd_t& cmd = Add(8);
    cmd.id = character;
    SetExp(&cmd.exp[0], {N(outfit)});
    return *this;
}

Script& Script::Expression(uint32_t character, float expression, bool tween)
{
    SerdesListNodeCmd_t& cmd = Add(9);
    cmd.id = character;
    SetExp(&cmd.exp[0], {N(expression)});
    cmd.flag = tween;
    return *this;
}

Script& Script::Position(uint32_t character, float position, bool tween)
{
    SerdesListNodeCmd_t& cmd = Add(10);
    cmd.id = character;
    SetExp(&cmd.exp[0], {N(position)});
    cmd.flag = tween;
    return *this;
}

Script& Script::Orientation(uint32_t character, uint8_t orientation, bool tween)
{
    SerdesListNodeCmd_t& cmd = Add(11);
    cmd.id = character;
    cmd.flag = orientation;
    cmd.flag2 = tween;
    return *this;
}

Script& Script::Alpha(uint32_t character, float alpha, bool tween)
{
    SerdesListNodeCmd_t& cmd = Add(12);
    cmd.id = character;
    cmd.alpha = alpha;
    cmd.flag = tween;
    return *this;
}

Script& Script::FadeCharacter(uint32_t character, bool in, bool wait)
{
    SerdesListNodeCmd_t& cmd = Add(13);
    cmd.id = character;
    cmd.flag = in;
    cmd.flag2 = wait;
    return *this;
}

Script& Script::PlaceBehind(uint32_t character, uint32_t other)
{
    SerdesListNodeCmd_t& cmd = Add(14);
    cmd.id = character;
    cmd.otherId = other;
    return *this;
}

Script& Script::PlaceInFront(uint32_t character, uint32_t other)
{
    SerdesListNodeCmd_t& cmd = Add(15);
    cmd.id = character;
    cmd.otherId = other;
    return *this;
}

Script& Script::ShowMap()
{
    Add(16);
    return *this;
}

Script& Script::ShowCalendar()
{
    Add(17);
    return *this;
}

Script& Script::SoundLoop(const char* sound, uint8_t kind)
{
    SerdesListNodeCmd_t& cmd = Add(18);
    SetString(&cmd.str[0], sound);
    cmd.flag = kind;
    return *this;
}

Script& Script::StopSoundLoop()
{
    Add(19);
    return *this;
}

Script& Script::Sound(const char* sound)
{
    SetString(&Add(20).str[0], sound);
    return *this;
}

Script& Script::Animation(const char* movie)
{
    SetString(&Add(21).str[0], movie);
    return *this;
}

Script& Script::Cutscene(const char* movie)
{
    SetString(&Add(22).str[0], movie);
    return *this;
}

Script& Script::SetGlobal(uint32_t id, const Exp& value)
{
    SerdesListNodeCmd_t& cmd = Add(23);
    cmd.id = id;
    SetExp(&cmd.exp[0], value);
    return *this;
}

Script& Script::Set(uint32_t variable, const Exp& value)
{
    SerdesListNodeCmd_t& cmd = Add(24);
    cmd.id = variable;
    SetExp(&cmd.exp[0], value);
    return *this;
}

Script& Script::SetStat(uint32_t character, uint8_t selector, const Exp& value)
{
    SerdesListNodeCmd_t& cmd = Add(25);
    cmd.id = character;
    cmd.flag = selector;
    SetExp(&cmd.exp[0], value);
    return *this;
}

Script& Script::RaiseStat(uint32_t character, uint8_t selector, float delta)
{
    return SetStat(character, selector, {Stat(character, selector), N(delta), kAdd});
}

Script& Script::Goto(uint16_t dialogue)
{
    Add(26).dialogueId = dialogue;
    return *this;
}

Script& Script::Schedule(uint32_t event, const Exp& date)
{
    SerdesListNodeCmd_t& cmd = Add(27);
    cmd.id = event;
    SetExp(&cmd.exp[0], date);
    return *this;
}

Script& Script::Unschedule(uint32_t event)
{
    Add(28).id = event;
    return *this;
}

Script& Script::SwitchEvent(uint32_t event)
{
    Add(29).id = event;
    return *this;
}

Script& Script::Revive(uint32_t event)
{
    Add(30).id = event;
    return *this;
}

Script& Script::Pause(const Exp& ticks, bool skippable)
{
    SerdesListNodeCmd_t& cmd = Add(31);
    SetExp(&cmd.exp[0], ticks);
    cmd.flag = skippable;
    return *this;
}

Script& Script::Custom(float a, float b, float c)
{
    SerdesListNodeCmd_t& cmd = Add(32);
    SetExp(&cmd.exp[0], {N(a)});
    SetExp(&cmd.exp[1], {N(b)});
    SetExp(&cmd.exp[2], {N(c)});
    return *this;
}

Script& Script::Call(uint32_t procedure)
{
    Add(34).id = procedure;
    return *this;
}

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

Script& Script::Print(const char* format, std::initializer_list<Exp> arguments) { return Format(35, format, arguments); }

Script& Script::Crossfade(const char* image, float a, float b)
{
    SerdesListNodeCmd_t& cmd = Add(36);
    SetString(&cmd.str[0], image);
    SetExp(&cmd.exp[0], {N(a)});
    SetExp(&cmd.exp[1], {N(b)});
    return *this;
}

Script& Script::LoadResource(const char* name)
{
    SetString(&Add(37).str[0], name);
    return *this;
}

Script& Script::FreeResource(const char* name)
{
    SetString(&Add(38).str[0], name);
    return *this;
}

Script& Script::ClearCalendar(int first, int last)
{
    SerdesListNodeCmd_t& cmd = Add(39);
    SetExp(&cmd.exp[0], {N(static_cast<float>(first))});
    SetExp(&cmd.exp[1], {N(static_cast<float>(last))});
    return *this;
}

Script& Script::TagCalendar(int first, int last, float tag)
{
    SerdesListNodeCmd_t& cmd = Add(40);
    SetExp(&cmd.exp[0], {N(static_cast<float>(first))});
    SetExp(&cmd.exp[1], {N(static_cast<float>(last))});
    SetExp(&cmd.exp[2], {N(tag)});
    return *this;
}

Script& Script::RebuildEventLists()
{
    Add(41);
    return *this;
}

Script& Script::EndGame()
{
    Add(42);
    return *this;
}

Script& Script::EndCycle()
{
    Add(43);
    return *this;
}

Script& Script::Popup(const char* format, std::initializer_list<Exp> arguments) { return Format(44, format, arguments); }

Script& Script::ShowDecal(const char* name, uint8_t where, float ticks, float x, float y)
{
    SerdesListNodeCmd_t& cmd = Add(45);
    SetString(&cmd.str[0], name);
    cmd.flag = where;
    SetExp(&cmd.exp[0], {N(ticks)});
    SetExp(&cmd.exp[1], {N(x)});
    SetExp(&cmd.exp[2], {N(y)});
    return *this;
}

Script& Script::HideDecal(const char* name, uint8_t where, float ticks)
{
    SerdesListNodeCmd_t& cmd = Add(46);
    SetString(&cmd.str[0], name);
    cmd.flag = where;
    SetExp(&cmd.exp[0], {N(ticks)});
    return *this;
}

Script& Script::MoveDecal(const char* name, uint8_t where, float ticks, float x, float y)
{
    SerdesListNodeCmd_t& cmd = Add(47);
    SetString(&cmd.str[0], name);
    cmd.flag = where;
    SetExp(&cmd.exp[0], {N(ticks)});
    SetExp(&cmd.exp[1], {N(x)});
    SetExp(&cmd.exp[2], {N(y)});
    return *this;
}

Script& Script::TouchOmake(uint32_t id)
{
    Add(48).id = id;
    return *this;
}

Script& Script::EnterArc(uint32_t arc)
{
    Add(49).id = arc;
    return *this;
}

Script& Script::ExitArc(uint32_t arc)
{
    Add(50).id = arc;
    return *this;
}

Script& Script::AddActivity(uint32_t activity)
{
    Add(51).id = activity;
    return *this;
}

Script& Script::RemoveActivity(uint32_t activity)
{
    Add(52).id = activity;
    return *this;
}

Script& Script::EnableActivity(uint32_t activity)
{
    Add(53).id = activity;
    return *this;
}

Script& Script::DisableActivity(uint32_t activity)
{
    Add(54).id = activity;
    return *this;
}

Script& Script::Cancel(uint32_t event)
{
    Add(55).id = event;
    return *this;
}

Script& Script::ResetPaperdolls()
{
    Add(56);
    return *this;
}

Script& Script::ClearRandomArc()
{
    Add(57);
    return *this;
}

Script& Script::ClearPlotArc()
{
    Add(58);
    return *this;
}

}  // namespace story
