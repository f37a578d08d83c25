/*
 * Interprets the story's command lists and expressions, changes the game state they name and tells
 * registered observers about the effects. DoProcedure looks up a command list and hands it to
 * ExecuteCmds, which runs ExecuteCmd on one node after another; commands can nest further lists or
 * call other procedures. Operands go through EvaluateExp and ApplyExpOp, which share one value
 * stack across nested evaluations. Records live in the non-volatile, volatile and global stores,
 * and the getters forward to them. Init builds the calendar and loads two of the stores, while
 * InitVolatiles loads the third separately. Commands reach observers through the Notify methods,
 * one observer list per kind of notice.
 */
#include "Engine/egserdes.h"

#include "Engine/egscheduler.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "SerDes/serdes.h"
#include "Utilities/assertion.h"
#include "Utilities/rng.h"

namespace {

// Nesting of command lists and expressions beyond this is a story that recurses without end.
constexpr int kMaxCallDepth = 200;
// Dice rolls beyond this count are cut short; the story data never asks for so many.
constexpr int64_t kMaxDiceDraws = 100000;
// Print and pop-up text buffer (opcodes 35 and 44).
constexpr size_t kTextBufferSize = 255;

// Counts one level of nesting for the lifetime of the object.
class CallDepthGuard
{
public:
    // EvaluateExp and ExecuteCmds pass the same counter, so mixed nesting of commands and
    // expressions adds up. Depth 200 still passes and 201 fails the assertion.
    explicit CallDepthGuard(int& depth) : myDepth(depth)
    {
        ++myDepth;
        RENAI_ASSERT(myDepth <= kMaxCallDepth &&
                     "story procedures or functions recurse too deeply");
    }
    // Running in the destructor lowers the count on early returns too, for instance when
    // ExecuteCmds stops at a failed command.
    ~CallDepthGuard() { --myDepth; }

private:
    // Refers to the engine's counter, so the guard must not outlive the engine.
    int& myDepth;
};

// Narrows a double for the decal coordinates. A finite value too large for a float has no defined
// conversion, so 1e39 becomes FLT_MAX and -1e39 becomes -FLT_MAX; infinities and NaN pass through
// unchanged.
float ToFloat(double value)
{
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
    {
        return value > 0 ? FLT_MAX : -FLT_MAX;
    }
    return static_cast<float>(value);
}

// Spells out the floating-point results for a zero divisor, because C++ leaves that division
// undefined. 0/0 and NaN/0 give NaN; otherwise the signs decide, so 5/0.0 is plus infinity and
// 5/-0.0 is minus infinity.
double Divide(double a, double b)
{
    if (b != 0.0)
    {
        return a / b;
    }
    if (a == 0.0 || std::isnan(a))
    {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const bool negative = std::signbit(a) != std::signbit(b);
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
}

// Rounds to 64 bits first and then clamps to 32, so 3e9 gives 2147483647 instead of wrapping to a
// negative number. NaN gives 0, as in EgRound.
int32_t ToScalar(double value)
{
    const int64_t v = EgRound(value);
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Story expressions carry dates as plain numbers. Fractions are rounded to a whole scalar before
// the date is built.
EgDate DateOf(double scalar)
{
    return EgDate(ToScalar(scalar));
}

}  // namespace

// Rounds to the nearest whole number with halves going away from zero: 2.5 gives 3 and -2.5 gives
// -3. NaN gives 0, so a condition that evaluates to NaN counts as false.
int64_t EgRound(double value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    const double r = std::round(value);
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (r >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    // The lower limit itself fits in 64 bits, so the test is strict here, unlike the one above.
    if (r < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

int EgRoundToInt(double value)
{
    return ToScalar(value);
}

// An arc id of 0 means that no arc of that kind is open; MakeArcCurrent depends on this starting
// state.
EgSerdes::EgSerdes()
    : myCalendar(nullptr),
      myScheduler(nullptr),
      myAutoArc(0),
      myRandomArc(0),
      myEndGame(0),
      myEndCycle(0),
      myCallDepth(0)
{}

EgSerdes::~EgSerdes()
{
    delete myCalendar;  // normally already freed by Deinit
}

// ---------------------------------------------------------------------------------------------
// Life cycle and stores

int EgSerdes::Init(const char* nonVolatilesPath, uint32_t nonVolatilesCrc, const char* globalsPath,
                   uint32_t globalsCrc, const char* globalsFilePath, EgDate start, EgDate end)
{
    // Frees the calendar of an earlier Init, so the method can be called again. The pointer is
    // replaced on the next line before anything reads it.
    delete myCalendar;
    // The nothrow form returns null when memory runs out, which is what makes the test below
    // meaningful.
    myCalendar = new (std::nothrow) EgCalendar();
    if (myCalendar == nullptr)
    {
        return EG_FAIL;
    }
    int result = myCalendar->Init(this, start, end);
    // A failure from here on returns with the calendar still allocated. Deinit, another Init or
    // the destructor frees it.
    if (result != EG_OK)
    {
        return result;
    }
    // The calendar needs its range from Init before it is given a current date, which starts at
    // the first day.
    myCalendar->SetCurrentDate(start);
    result = InitNonVolatiles(nonVolatilesPath, nonVolatilesCrc, true);
    if (result != EG_OK)
    {
        return result;
    }
    result = InitGlobals(globalsPath, globalsCrc, true);
    if (result != EG_OK)
    {
        return result;
    }
    if (globalsFilePath != nullptr)
    {
        // Read unverified and merged; a missing file merges nothing. The result is not fatal.
        myGlobals.MergeGlobalsFile(globalsFilePath);
    }
    return EG_OK;
}

int EgSerdes::InitNonVolatiles(const char* path, uint32_t crc, bool verify)
{
    return myNonVolatiles.Init(path, crc, verify);
}

int EgSerdes::InitVolatiles(const char* path, uint32_t crc, bool verify)
{
    return myVolatiles.Init(path, crc, verify);
}

int EgSerdes::InitGlobals(const char* path, uint32_t crc, bool verify)
{
    return myGlobals.Init(path, crc, verify);
}

// Releases the calendar only; the stores have their own Deinit methods and keep their records.
// Clearing the pointer makes a second call harmless and lets the null checks in the interpreter
// see that there is no calendar.
void EgSerdes::Deinit()
{
    if (myCalendar != nullptr)
    {
        myCalendar->Deinit();
        delete myCalendar;
        myCalendar = nullptr;
    }
}

void EgSerdes::DeinitNonVolatiles()
{
    myNonVolatiles.Purge();
}
void EgSerdes::DeinitVolatiles()
{
    myVolatiles.Purge();
}
void EgSerdes::DeinitGlobals()
{
    myGlobals.Purge();
}

EgCalendar* EgSerdes::GetCalendar()
{
    return myCalendar;
}
EgScheduler* EgSerdes::GetScheduler()
{
    return myScheduler;
}
SerdesGlobal* EgSerdes::GetGlobal(uint32_t id)
{
    return myGlobals.GetGlobal(id);
}
SerdesOmake* EgSerdes::GetOmake(uint32_t id)
{
    return myGlobals.GetOmake(id);
}
SerdesVariable* EgSerdes::GetVariable(uint32_t id)
{
    return myVolatiles.GetVariable(id);
}
SerdesLocation* EgSerdes::GetLocation(uint32_t id)
{
    return myNonVolatiles.GetLocation(id);
}
SerdesCharacter* EgSerdes::GetCharacter(uint32_t id)
{
    return myVolatiles.GetCharacter(id);
}
SerdesEvent* EgSerdes::GetEvent(uint32_t id)
{
    return myNonVolatiles.GetEvent(id);
}
SerdesProcedure* EgSerdes::GetProcedure(uint32_t id)
{
    return myNonVolatiles.GetProcedure(id);
}
SerdesFunction* EgSerdes::GetFunction(uint32_t id)
{
    return myNonVolatiles.GetFunction(id);
}
SerdesArc* EgSerdes::GetArc(uint32_t id)
{
    return myNonVolatiles.GetArc(id);
}
SerdesArc* EgSerdes::FindEventArcEnter(uint32_t eventId)
{
    return myNonVolatiles.FindEventArcEnter(eventId);
}
SerdesArc* EgSerdes::FindEventArcExit(uint32_t eventId)
{
    return myNonVolatiles.FindEventArcExit(eventId);
}
SerdesActivity* EgSerdes::GetActivity(uint32_t id)
{
    return myNonVolatiles.GetActivity(id);
}
uint32_t EgSerdes::GetAutoArc()
{
    return myAutoArc;
}
void EgSerdes::SetAutoArc(uint32_t id)
{
    myAutoArc = id;
}
uint32_t EgSerdes::GetRandomArc()
{
    return myRandomArc;
}
void EgSerdes::SetRandomArc(uint32_t id)
{
    myRandomArc = id;
}
EgOmakeMap& EgSerdes::GetOmakeMap()
{
    return myGlobals.GetOmakeMap();
}
EgOmakeList& EgSerdes::GetOmakeWellOrderedList()
{
    return myGlobals.GetOmakeWellOrderedList();
}
EgCharacterMap& EgSerdes::GetCharacterMap()
{
    return myVolatiles.GetCharacterMap();
}
EgEventMap& EgSerdes::GetEventMap()
{
    return myNonVolatiles.GetEventMap();
}
EgActivityMap& EgSerdes::GetActivityMap()
{
    return myNonVolatiles.GetActivityMap();
}
std::vector<double>& EgSerdes::GetEvaluationStack()
{
    return myEvaluationStack;
}

// Seeds the random generator from the clock in whole seconds, so two games begun within the same
// second get the same seed. Of the game state only the two open arcs are reset; the stores are
// left as they are.
int EgSerdes::New()
{
    Rng32SetSeed(Rng32UsableSeed(static_cast<uint32_t>(std::time(nullptr))));
    myAutoArc = 0;
    myRandomArc = 0;
    return EG_OK;
}

// Writes the volatile store alone. The arc ids and the scheduler's lists are not part of this
// call.
int EgSerdes::Save(SerdesContext* ctx)
{
    return myVolatiles.Write(ctx);
}
int EgSerdes::Load(SerdesContext* ctx)
{
    return myVolatiles.Read(ctx);
}

// A null path fails without touching the disk, and so does a file that cannot be removed, such as
// one that does not exist.
int EgSerdes::Delete(const char* path)
{
    return (path != nullptr && std::remove(path) == 0) ? EG_OK : EG_FAIL;
}

int EgSerdes::WriteGlobalsFile(const char* path)
{
    return myGlobals.Write(path);
}

// Clamps to min and max: with 0 and 100, 120 gives 100 and -5 gives 0. NaN fails both comparisons
// and comes back unchanged, so ModifyStat replaces it before calling.
double EgSerdes::AssignRangeBounded(double value, double min, double max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

// ---------------------------------------------------------------------------------------------
// Expressions

int EgSerdes::DoFunction(uint32_t characterId, EgDate date, uint32_t functionId, double* out)
{
    SerdesCharacter* character = GetCharacter(characterId);
    SerdesFunction* function = GetFunction(functionId);
    // An unknown id is an ordinary failure here and leaves *out untouched, whereas unknown ids
    // inside an expression fail an assertion.
    if (character == nullptr || function == nullptr)
    {
        return EG_FAIL;
    }
    return EvaluateExp(character, date, &function->exp, out);
}

// Takes the top value, but never one below base, the stack height at which the current expression
// began. Without that limit a malformed function body would consume operands of the expression
// that called it.
double EgSerdes::Pop(size_t base)
{
    RENAI_ASSERT(myEvaluationStack.size() > base && "expression pops from an empty stack");
    const double value = myEvaluationStack.back();
    myEvaluationStack.pop_back();
    return value;
}

// Evaluates a postfix list: operands are pushed and each operator replaces its operands with a
// result. The nodes 2, 3 and op 6 leave 6. Exactly one value must remain, and it is removed again
// before returning, so the shared stack ends at the height it had on entry.
int EgSerdes::EvaluateExp(SerdesCharacter* character, EgDate date, SerdesList* expression,
                          double* out)
{
    RENAI_ASSERT(expression != nullptr);
    CallDepthGuard guard(myCallDepth);
    // A nested call starts above the operands its caller is still holding. If those are two values
    // on an empty stack, base is 2 and the nested expression works from the third slot up.
    const size_t base = myEvaluationStack.size();
    for (SerdesListNode* node = expression->head; node != nullptr; node = node->next)
    {
        RENAI_ASSERT(node->kind == SERDES_NODE_EXP);
        ApplyExpOp(character, date, node->exp, base);
    }
    const double result = Pop(base);
    RENAI_ASSERT(myEvaluationStack.size() == base && "expression leaves values on the stack");
    // A caller may pass null and drop the result; the nodes have been evaluated by then, including
    // any random draws.
    if (out != nullptr)
    {
        *out = result;
    }
    return EG_OK;
}

// Applies one node to the stack, and asserts on an op outside 1 to 37. Operands lie on the stack
// in the order they were computed, so the last one is popped first.
void EgSerdes::ApplyExpOp(SerdesCharacter* character, EgDate date, const SerdesListNodeExp_t& node,
                          size_t base)
{
    std::vector<double>& stack = myEvaluationStack;
    // Used by ops 26 to 30. Id 0 gets no special meaning here, in contrast to op 2, where it
    // stands for the acting character.
    auto characterWithId = [this](uint32_t id) {
        SerdesCharacter* c = GetCharacter(id);
        RENAI_ASSERT(c != nullptr && "false");
        return c;
    };
    switch (node.op)
    {
    case 1:
        stack.push_back(node.number);
        break;
    case 2:
    {
        // Id 0 reads the acting character, which lets one function serve several characters. The
        // character may be null as long as no node needs it.
        SerdesCharacter* c = node.id != 0 ? GetCharacter(node.id) : character;
        RENAI_ASSERT(c != nullptr && "false");
        int32_t value = 0;
        const int found = SerdesStatGet(&c->stats, node.selector, &value);
        RENAI_ASSERT(found == 0 && "stat selector outside 1..32");
        stack.push_back(value);
        break;
    }
    case 3:
    {
        // The third operand is on top, so the pops run backwards: 1, 10, 20 gives a=1, b=10, c=20
        // and the result 10. Both choices have already been evaluated, so dice in the rejected one
        // have been rolled as well.
        const double c = Pop(base), b = Pop(base), a = Pop(base);
        stack.push_back(a != 0.0 ? b : c);  // NaN counts as not 0
        break;
    }
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    {
        // The right operand is on top: 7, 3 and op 5 give 7 - 3 = 4. Swapping these pops would
        // reverse subtraction, division, powers and the ordering tests.
        const double b = Pop(base), a = Pop(base);
        double r = 0.0;
        switch (node.op)
        {
        case 4:
            r = a + b;
            break;
        case 5:
            r = a - b;
            break;
        case 6:
            r = a * b;
            break;
        case 7:
            r = Divide(a, b);
            break;
        case 8:
            // The result takes the sign of the left operand, so -7 and 3 give -1. A zero divisor
            // gives NaN.
            r = std::fmod(a, b);
            break;
        case 9:
            r = std::pow(a, b);
            break;
        case 10:
            // Truth is decided after rounding, here and in ops 11 and 19: 0.4 is false, 0.5 is
            // true and NaN is false. Both sides were evaluated beforehand, so nothing is skipped
            // when the first already decides.
            r = (EgRound(a) != 0 || EgRound(b) != 0) ? 1.0 : 0.0;
            break;
        case 11:
            r = (EgRound(a) != 0 && EgRound(b) != 0) ? 1.0 : 0.0;
            break;
        case 12:
            // The comparisons use the exact values without rounding, so 0.4 is not equal to 0.
            // With NaN on either side they give 0, except op 13, which gives 1.
            r = a == b ? 1.0 : 0.0;
            break;
        case 13:
            r = a != b ? 1.0 : 0.0;
            break;
        case 14:
            r = a < b ? 1.0 : 0.0;
            break;
        case 15:
            r = a <= b ? 1.0 : 0.0;
            break;
        case 16:
            r = a > b ? 1.0 : 0.0;
            break;
        case 17:
            r = a >= b ? 1.0 : 0.0;
            break;
        }
        stack.push_back(r);
        break;
    }
    case 18:
        stack.push_back(-Pop(base));
        break;
    case 19:
        stack.push_back(EgRound(Pop(base)) == 0 ? 1.0 : 0.0);
        break;
    case 20:
    {
        const EgDate day = DateOf(Pop(base));
        // A day is free if it lies within the calendar's range, both ends included, and holds no
        // event. The range is tested first, so the event lookup is made only for days inside it.
        // Without a calendar no day is free.
        bool free = myCalendar != nullptr && day >= myCalendar->GetStartDate() &&
                    day <= myCalendar->GetEndDate() && myCalendar->GetDateEventId(day) == 0;
        stack.push_back(free ? 1.0 : 0.0);
        break;
    }
    case 21:
    {
        const EgDate day = DateOf(Pop(base));
        stack.push_back(myCalendar != nullptr ? myCalendar->GetDateTag(day) : 0);
        break;
    }
    case 22:
    {
        // The number of sides is on top and the number of rolls below it. Each roll gives 0 to
        // sides - 1, so 3 rolls of 6 sides sum to between 0 and 15. Fewer than one side, or no
        // rolls, gives 0 without drawing.
        const int64_t sides = EgRound(Pop(base));
        const int64_t count = EgRound(Pop(base));
        double sum = 0.0;
        if (sides >= 1)
        {
            // Rng32 yields 32 bits, so a larger side count is cut to the 32-bit maximum; a plain
            // cast could turn it into 0 and divide by zero.
            const uint32_t modulus = sides > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sides);
            const int64_t draws = count < kMaxDiceDraws ? count : kMaxDiceDraws;
            for (int64_t i = 0; i < draws; ++i)
            {
                sum += Rng32() % modulus;
            }
        }
        stack.push_back(sum);
        break;
    }
    case 23:
        stack.push_back(GetGlobal(node.id)->value);
        break;
    case 24:
        stack.push_back(GetOmake(node.id)->counter);
        break;
    case 25:
    {
        SerdesVariable* variable = GetVariable(node.id);
        RENAI_ASSERT(variable != nullptr && "false");
        stack.push_back(variable->value);
        break;
    }
    case 26:
        stack.push_back(characterWithId(node.id)->stats.outfit);
        break;
    case 27:
        stack.push_back(characterWithId(node.id)->stats.expression);
        break;
    case 28:
        stack.push_back(characterWithId(node.id)->stats.position);
        break;
    case 29:
        stack.push_back(characterWithId(node.id)->stats.orientation);
        break;
    case 30:
        stack.push_back(characterWithId(node.id)->stats.alpha);
        break;
    case 31:
        // IsEventAlive asserts that the event exists and is of a scheduled type, so an expression
        // may name only such events. Without a scheduler the answer is 0.
        stack.push_back(myScheduler != nullptr && myScheduler->IsEventAlive(node.id) ? 1.0 : 0.0);
        break;
    case 32:
    {
        SerdesFunction* function = GetFunction(node.id);
        RENAI_ASSERT(function != nullptr && "false");
        double result = 0.0;
        // The function sees the same acting character and date as its caller. It leaves nothing on
        // the shared stack, so its result has to be pushed here. The reference named stack stays
        // valid even if the vector grows, since it refers to the vector and not to its elements.
        EvaluateExp(character, date, &function->exp, &result);
        stack.push_back(result);
        break;
    }
    case 33:
        // Ops 33 to 37 use the date handed to the evaluation, which need not be the calendar's
        // current date: UpdateActivityAvailability passes the day after it.
        stack.push_back(date.GetScalar());
        break;
    case 34:
        stack.push_back(myCalendar != nullptr ? myCalendar->GetDayOfWeek(date) : 0);
        break;
    case 35:
        stack.push_back(date.day);
        break;
    case 36:
        stack.push_back(date.month);
        break;
    case 37:
        stack.push_back(date.year);
        break;
    default:
        RENAI_ASSERT(false && "expression op outside 1..37");
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

int EgSerdes::DoProcedure(uint32_t characterId, EgDate date, uint32_t procedureId)
{
    SerdesCharacter* character = GetCharacter(characterId);
    SerdesProcedure* procedure = GetProcedure(procedureId);
    // Both ids are resolved before the first command, so an unknown one fails without any effect.
    if (character == nullptr || procedure == nullptr)
    {
        return EG_FAIL;
    }
    return ExecuteCmds(character, date, &procedure->cmds);
}

// Runs the commands in order and stops at the first that fails. The effects of the earlier ones
// stay, as nothing is rolled back. An empty list succeeds.
int EgSerdes::ExecuteCmds(SerdesCharacter* character, EgDate date, SerdesList* cmds)
{
    RENAI_ASSERT(cmds != nullptr);
    CallDepthGuard guard(myCallDepth);
    for (SerdesListNode* node = cmds->head; node != nullptr; node = node->next)
    {
        RENAI_ASSERT(node->kind == SERDES_NODE_CMD);
        if (ExecuteCmd(character, date, &node->cmd) != EG_OK)
        {
            return EG_FAIL;
        }
    }
    return EG_OK;
}

// Runs one command. A branch that changes state does so before it notifies, so observers that
// query the engine find the new value. EG_FAIL makes ExecuteCmds abandon the rest of the list, and
// an opcode not listed below ends it in the same way.
int EgSerdes::ExecuteCmd(SerdesCharacter* character, EgDate date, SerdesListNodeCmd_t* cmd)
{
    RENAI_ASSERT(cmd != nullptr);
    // Evaluates an operand anew at each call. The order of the calls matters, because expressions
    // can roll dice and so use up random numbers.
    auto value = [&](int index) {
        double result = 0.0;
        EvaluateExp(character, date, &cmd->exp[index], &result);
        return result;
    };
    const char* name = cmd->str[0];

    switch (cmd->opcode)
    {
    case SERDES_OP_STEP:
        return EG_OK;
    case SERDES_OP_BLOCK:
        ExecuteCmds(character, date, &cmd->cmds[0]);  // a block swallows its failures
        return EG_OK;
    case SERDES_OP_IF:
        // The condition is rounded, so 0.4 takes the second list. As with a block, a failure
        // inside the chosen list does not stop the list around it.
        ExecuteCmds(character, date, EgRound(value(0)) != 0 ? &cmd->cmds[0] : &cmd->cmds[1]);
        return EG_OK;
    case SERDES_OP_SAY_TEXT:
        NotifyCmdSayText(cmd->id, cmd->str[0], cmd->str[1], cmd->str[2]);
        return EG_OK;
    case SERDES_OP_TILED_BACKGROUND:
        NotifyCmdDrawTiledBackground(name);
        return EG_OK;
    case SERDES_OP_BACKGROUND:
        // Using a resource counts down the extra tied to it. This comes before the notice, so
        // commands released by the last use run before the background is drawn. Sound, animation,
        // cutscene and crossfade commands follow the same order.
        TouchOmakeResource(character, date, name);
        NotifyCmdDrawBackground(name);
        return EG_OK;
    case SERDES_OP_RESTORE_BACKGROUND:
        NotifyCmdRestoreBackground(false);
        return EG_OK;
    case SERDES_OP_OUTFIT:
    case SERDES_OP_EXPRESSION:
    case SERDES_OP_POSITION:
    {
        // Evaluated before the target is looked up, so dice in the operand are rolled even if the
        // command then fails.
        const int64_t rounded = EgRound(value(0));
        SerdesCharacter* target = GetCharacter(cmd->id);
        if (target == nullptr)
        {
            return EG_FAIL;
        }
        if (cmd->opcode == SERDES_OP_OUTFIT)
        {
            // Stored in 8 bits, so 300 is kept as 44. The notice carries the number before
            // narrowing, which would be 300.
            target->stats.outfit = static_cast<uint8_t>(rounded);
            NotifyCmdSetCharacterOutfit(cmd->id, EgRoundToInt(static_cast<double>(rounded)));
        }
        else if (cmd->opcode == SERDES_OP_EXPRESSION)
        {
            target->stats.expression = static_cast<uint8_t>(rounded);
            // Observers receive the stored byte here, not the number the expression gave.
            NotifyCmdSetCharacterExpression(cmd->id, target->stats.expression, cmd->flag != 0);
        }
        else
        {
            // Stored in 16 bits, so 40000 is kept as -25536; the notice carries that stored value.
            target->stats.position = static_cast<int16_t>(rounded);
            NotifyCmdSetCharacterPosition(cmd->id, target->stats.position, cmd->flag != 0);
        }
        return EG_OK;
    }
    case SERDES_OP_ORIENTATION:
    case SERDES_OP_ALPHA:
    {
        SerdesCharacter* target = GetCharacter(cmd->id);
        if (target == nullptr)
        {
            return EG_FAIL;
        }
        if (cmd->opcode == SERDES_OP_ORIENTATION)
        {
            // Orientation and alpha come straight from the command record; no expression is
            // evaluated for them.
            target->stats.orientation = cmd->flag;
            NotifyCmdSetCharacterOrientation(cmd->id, cmd->flag, cmd->flag2 != 0);
        }
        else
        {
            target->stats.alpha = cmd->alpha;
            NotifyCmdSetCharacterAlpha(cmd->id, cmd->alpha, cmd->flag != 0);
        }
        return EG_OK;
    }
    case SERDES_OP_FADE_CHARACTER:
        NotifyCmdFadeCharacter(cmd->id, cmd->flag != 0, cmd->flag2 != 0);
        return EG_OK;
    case SERDES_OP_PLACE_IN_BACK_OF:
        NotifyCmdPlaceInBackOf(cmd->id, cmd->otherId);
        return EG_OK;
    case SERDES_OP_PLACE_IN_FRONT_OF:
        NotifyCmdPlaceInFrontOf(cmd->id, cmd->otherId);
        return EG_OK;
    case SERDES_OP_SHOW_MAP:
        NotifyCmdShowMap();
        return EG_OK;
    case SERDES_OP_SHOW_CALENDAR:
        NotifyCmdShowCalendar();
        return EG_OK;
    case SERDES_OP_PLAY_SOUND_LOOP:
        TouchOmakeResource(character, date, name);
        NotifyCmdPlaySoundLoop(name, cmd->flag);
        return EG_OK;
    case SERDES_OP_STOP_SOUND_LOOP:
        NotifyCmdStopSoundLoop();
        return EG_OK;
    case SERDES_OP_PLAY_SOUND:
        TouchOmakeResource(character, date, name);
        NotifyCmdPlaySound(name, 0);
        return EG_OK;
    case SERDES_OP_SHOW_ANIMATION:
        TouchOmakeResource(character, date, name);
        NotifyCmdShowAnimation(name);
        return EG_OK;
    case SERDES_OP_SHOW_CUTSCENE:
        TouchOmakeResource(character, date, name);
        NotifyCmdShowCutscene(name);
        return EG_OK;
    case SERDES_OP_SET_GLOBAL:
    {
        SerdesGlobal* global = GetGlobal(cmd->id);
        const int64_t rounded = EgRound(value(0));
        const int old = global->value;
        // Keeps the low 16 bits without clamping: 70000 becomes 4464. The notice reads the field
        // again, so it reports what was stored.
        global->value = static_cast<int16_t>(rounded);
        NotifyCmdSetGlobal(cmd->id, old, global->value);
        return EG_OK;
    }
    case SERDES_OP_SET_VARIABLE:
    {
        SerdesVariable* variable = GetVariable(cmd->id);
        if (variable == nullptr)
        {
            // Fails before the operand is evaluated, so no random numbers are used for an unknown
            // variable.
            return EG_FAIL;
        }
        const int64_t rounded = EgRound(value(0));
        const int old = variable->value;
        // Narrowed like a global, without a range check; only stats have limits, which ModifyStat
        // applies.
        variable->value = static_cast<int16_t>(rounded);
        NotifyCmdSetVariable(cmd->id, old, variable->value);
        return EG_OK;
    }
    case SERDES_OP_SET_STAT:
        return ModifyStat(character, date, cmd);
    case SERDES_OP_GOTO:
        if (character == nullptr)
        {
            return EG_FAIL;  // no acting character to start a dialogue for
        }
        NotifyCmdGoto(character, cmd->dialogueId);
        return EG_OK;
    case SERDES_OP_SCHEDULE_EVENT:
    {
        if (GetEvent(cmd->id) == nullptr)
        {
            return EG_FAIL;
        }
        // The date goes to the observers only; this branch makes no calendar entry itself.
        NotifyCmdScheduleEvent(cmd->id, DateOf(value(0)));
        return EG_OK;
    }
    case SERDES_OP_UNSCHEDULE_EVENT:
        if (GetEvent(cmd->id) == nullptr)
        {
            return EG_FAIL;
        }
        if (myCalendar != nullptr)
        {
            // Removed before the notice, so an observer that redraws the calendar no longer finds
            // the event.
            myCalendar->RemoveEventId(cmd->id);
        }
        NotifyCmdUnscheduleEvent(cmd->id);
        return EG_OK;
    case SERDES_OP_SWITCH_EVENT:
    {
        SerdesEvent* event = GetEvent(cmd->id);
        if (event == nullptr || character == nullptr)
        {
            return EG_FAIL;
        }
        // An event of non-zero type is booked on the current day before it runs, while type 0 runs
        // without leaving a calendar entry.
        if (event->scalars.type != 0 && myCalendar != nullptr)
        {
            myCalendar->AddEventId(myCalendar->GetCurrentDate(), cmd->id);
        }
        // The event runs to its return here, before the switch notice is sent. The third argument
        // is true when no event is current.
        const int retval =
            ExecuteEvent(character->id, cmd->id, GetCurrentEvent() == nullptr, false);
        RENAI_ASSERT(retval == EG_OK && "0");
        NotifyCmdSwitchEvent(character, cmd->id);
        return EG_OK;
    }
    case SERDES_OP_REVIVE_EVENT:
    case SERDES_OP_CANCEL_EVENT:
    {
        SerdesEvent* event = GetEvent(cmd->id);
        if (event == nullptr || myScheduler == nullptr)
        {
            return EG_FAIL;
        }
        // The scheduler reports success for an event that belongs to no list, so without this
        // check such an event would be announced as revived or cancelled although nothing had
        // changed.
        RENAI_ASSERT((event->scalars.type == SERDES_EVENT_TYPE_AUTO) ||
                     (event->scalars.type == SERDES_EVENT_TYPE_RANDOM));
        const bool revive = cmd->opcode == SERDES_OP_REVIVE_EVENT;
        // If the scheduler refuses, observers hear nothing, yet the command succeeds and the
        // surrounding list carries on.
        if ((revive ? myScheduler->PutAnEvent(event) : myScheduler->RemoveAnEvent(event)) != 0)
        {
            return EG_OK;
        }
        if (revive)
        {
            NotifyCmdReviveEvent(cmd->id);
        }
        else
        {
            NotifyCmdCancelEvent(cmd->id);
        }
        return EG_OK;
    }
    case SERDES_OP_PAUSE:
    {
        const int duration = EgRoundToInt(value(0));
        NotifyCmdPause(duration, cmd->flag != 0);
        return EG_OK;
    }
    case SERDES_OP_CUSTOM:
    {
        // Each operand goes into its own variable because C++ does not fix the order in which call
        // arguments are evaluated. Inside the call, dice in the three expressions could be rolled
        // in a different order.
        const int a = EgRoundToInt(value(0));
        const int b = EgRoundToInt(value(1));
        const int c = EgRoundToInt(value(2));
        NotifyCmdCustom(a, b, c);
        return EG_OK;
    }
    case SERDES_OP_SET_DATE:
    {
        const EgDate newDate = DateOf(value(0));
        if (myCalendar != nullptr)
        {
            // Changes the calendar only. The date argument is a copy, so later commands in the
            // running list still evaluate with the old date.
            myCalendar->SetCurrentDate(newDate);
        }
        NotifyCmdSetDate(newDate);
        return EG_OK;
    }
    case SERDES_OP_CALL_PROCEDURE:
    {
        SerdesProcedure* procedure = GetProcedure(cmd->id);
        if (procedure == nullptr)
        {
            return EG_FAIL;
        }
        // Unlike a block or an IF, a called procedure passes its failure up, which stops the
        // calling list too.
        return ExecuteCmds(character, date, &procedure->cmds) == EG_OK ? EG_OK : EG_FAIL;
    }
    case SERDES_OP_PRINT:
    case SERDES_OP_POPUP:
    {
        // Holds up to 254 characters and the terminator. It lives on the stack, so an observer
        // that wants the text after its callback has to copy it.
        char text[kTextBufferSize];
        if (FormatText(character, date, *cmd, text, sizeof text) != EG_OK)
        {
            return EG_FAIL;
        }
        if (cmd->opcode == SERDES_OP_PRINT)
        {
            NotifyCmdPrint(text);
        }
        else
        {
            NotifyCmdPopup(text);
        }
        return EG_OK;
    }
    case SERDES_OP_CROSSFADE_BACKGROUND:
    {
        // Both numbers are computed before the extra is touched, so commands released by that
        // touch cannot influence them.
        const int a = EgRoundToInt(value(0));
        const int b = EgRoundToInt(value(1));
        TouchOmakeResource(character, date, name);
        NotifyCmdCrossfadeBackground(name, a, b);
        return EG_OK;
    }
    case SERDES_OP_LOAD_RESOURCE:
        NotifyCmdLoadResource(name);
        return EG_OK;
    case SERDES_OP_FREE_RESOURCE:
        NotifyCmdFreeResource(name);
        return EG_OK;
    case SERDES_OP_CLEAR_CALENDAR:
    {
        const EgDate first = DateOf(value(0));
        const EgDate last = DateOf(value(1));
        // Observers are told only after the calendar has accepted the range. A missing calendar
        // fails the command, whereas SET_DATE just goes on without one.
        if (myCalendar == nullptr || myCalendar->ClearCalendar(first, last) != EG_OK)
        {
            return EG_FAIL;
        }
        NotifyCmdClearCalendar(first, last);
        return EG_OK;
    }
    case SERDES_OP_TAG_CALENDAR:
    {
        const EgDate first = DateOf(value(0));
        const EgDate last = DateOf(value(1));
        // The tag is cut to 16 bits before use, so the calendar and the observers get the same
        // number.
        const int16_t tag = static_cast<int16_t>(EgRound(value(2)));
        if (myCalendar == nullptr || myCalendar->TagCalendar(first, last, tag) != EG_OK)
        {
            return EG_FAIL;
        }
        NotifyCmdTagCalendar(first, last, tag);
        return EG_OK;
    }
    case SERDES_OP_REBUILD_EVENT_LISTS:
        if (myScheduler == nullptr)
        {
            return EG_FAIL;
        }
        myScheduler->ClearEventLists();
        // Adds the scheduled events from the event map again and shuffles them, so events
        // cancelled earlier are back in their lists.
        myScheduler->InitEventLists();
        NotifyCmdSetupEventLists();
        return EG_OK;
    case SERDES_OP_END_GAME:
        // Only raises a flag. The command succeeds, so the commands after it in the list still
        // run; END_CYCLE works the same way.
        myEndGame = 1;
        return EG_OK;
    case SERDES_OP_END_CYCLE:
        myEndCycle = 1;
        return EG_OK;
    case SERDES_OP_SHOW_DECAL:
    case SERDES_OP_MOVE_DECAL:
    {
        // The operands are evaluated in the fixed order ticks, x, y, for the same reason as in the
        // CUSTOM command.
        const int ticks = EgRoundToInt(value(0));
        const float x = ToFloat(value(1));
        const float y = ToFloat(value(2));
        if (cmd->opcode == SERDES_OP_SHOW_DECAL)
        {
            NotifyCmdShowDecal(name, cmd->flag, ticks, x, y);
        }
        else
        {
            NotifyCmdMoveDecal(name, cmd->flag, ticks, x, y);
        }
        return EG_OK;
    }
    case SERDES_OP_HIDE_DECAL:
        NotifyCmdHideDecal(name, cmd->flag, EgRoundToInt(value(0)));
        return EG_OK;
    case SERDES_OP_TOUCH_OMAKE:
        // TouchOmake ignores a null item, so an id without an extra does nothing and the list
        // continues.
        TouchOmake(character, date, GetOmake(cmd->id));
        return EG_OK;
    case SERDES_OP_ENTER_ARC:
        return EnterArc(character, date, GetArc(cmd->id));
    case SERDES_OP_EXIT_ARC:
        return ExitArc(character, date, GetArc(cmd->id));
    case SERDES_OP_ADD_ACTIVITY:
        AddActivity(GetActivity(cmd->id));
        return EG_OK;
    case SERDES_OP_REMOVE_ACTIVITY:
        RemoveActivity(GetActivity(cmd->id));
        return EG_OK;
    case SERDES_OP_ENABLE_ACTIVITY:
        EnableActivity(GetActivity(cmd->id));
        return EG_OK;
    case SERDES_OP_DISABLE_ACTIVITY:
        DisableActivity(GetActivity(cmd->id));
        return EG_OK;
    case SERDES_OP_RESET_PAPERDOLLS:
        NotifyCmdResetPaperdolls();
        return EG_OK;
    case SERDES_OP_CLEAR_RANDOM_ARC:
        // Empties the slot whether or not an arc is open, and sends its own notice instead of an
        // exit notice. EXIT_ARC, by contrast, insists that the named arc is the current one.
        SetRandomArc(0);
        NotifyCmdClearRandomArc();
        return EG_OK;
    case SERDES_OP_CLEAR_PLOT_ARC:
        SetAutoArc(0);
        NotifyCmdClearPlotArc();
        return EG_OK;
    default:
        return EG_FAIL;
    }
}

// Sets a stat of the named character, or of the acting one when the id is 0. The number is
// evaluated, limited to the stat's range where that applies, stored and then read back for the
// observers.
int EgSerdes::ModifyStat(SerdesCharacter* character, EgDate date, SerdesListNodeCmd_t* cmd)
{
    SerdesCharacter* target = cmd->id != 0 ? GetCharacter(cmd->id) : character;
    if (target == nullptr)
    {
        return EG_FAIL;
    }
    double value = 0.0;
    // The target takes the role of the acting character, so a stat reference with id 0 in the
    // expression reads the target's stat and not that of the character running the command.
    EvaluateExp(target, date, &cmd->exp[0], &value);
    const int selector = cmd->flag;
    const SerdesStatInfo* info = SerdesStatGetInfo(selector);
    if (info == nullptr)
    {
        return EG_FAIL;
    }
    if (std::isnan(value))
    {
        value = 0.0;  // counts as 0, then clamped like any other value
    }
    if (info->size == 2)
    {
        // Only stats whose size is 2 are limited here. With a range of 0 to 100, 150 is stored as
        // 100. Clamping before the conversion to 32 bits keeps huge values at the proper end of
        // the range.
        value = AssignRangeBounded(value, info->min, info->max);
    }
    int32_t old = 0;
    int32_t stored = 0;
    SerdesStatGet(&target->stats, selector, &old);
    SerdesStatSet(&target->stats, selector, static_cast<int32_t>(EgRound(value)));
    // Reading back reports what the record really holds, in case the store changed the value.
    SerdesStatGet(&target->stats, selector, &stored);
    NotifyCmdModifyStat(target->id, selector, old, stored);
    return EG_OK;
}

// Story text is a printf-style format with up to three integer arguments. Only integer
// conversions (with flags, width and precision) and "%%" are formatted; anything else,
// "%s" and "%n" included, is copied as text. The result is cut to fit the buffer.
static void FormatStoryText(const char* format, const int* args, int argCount, char* out,
                            size_t size)
{
    size_t length = 0;
    int nextArg = 0;
    auto append = [&](const char* text, size_t n) {
        // One byte is kept back for the terminator, so length stays at or below size - 1 and the
        // final write is inside the buffer. This needs a size of at least 1.
        const size_t room = size - 1 - length;
        n = n < room ? n : room;
        std::memcpy(out + length, text, n);
        length += n;
    };
    // A missing format is treated as empty text.
    const char* p = format != nullptr ? format : "";
    while (*p != '\0' && length + 1 < size)
    {
        if (*p != '%')
        {
            append(p++, 1);
            continue;
        }
        if (p[1] == '%')
        {
            append("%", 1);
            p += 2;
            continue;
        }
        // Parse "%[flags][width][.precision][length]conversion" into a safe conversion.
        const char* start = p++;
        // The conversion is rebuilt from checked pieces and never copied whole, so snprintf sees
        // only forms that match a single int argument. "Day %02d" with 7 gives "Day 07".
        std::string conversion = "%";
        // strchr also finds the terminator of its search string, so without the end test a format
        // that stops after "%" would be read past its end.
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
        {
            conversion += *p++;
        }
        auto digits = [&]() {
            int n = 0;
            while (*p >= '0' && *p <= '9')
            {
                // Reads all the digits but stops growing once the number reaches 1000, so a long
                // run cannot overflow. A width of 5000 comes back as 1000, which fits the
                // 1100-byte piece below.
                n = n < 1000 ? n * 10 + (*p - '0') : n;
                ++p;
            }
            return n < 1000 ? n : 1000;
        };
        // A leading 0 has been taken as a flag already, so a width starts with 1 to 9.
        if (*p >= '1' && *p <= '9')
        {
            conversion += std::to_string(digits());
        }
        if (*p == '.')
        {
            ++p;
            conversion += '.';
            // A point without digits becomes ".0", which printf treats the same way.
            conversion += std::to_string(digits());
        }
        while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr)
        {
            ++p;  // the argument is always an int
        }
        if (*p != '\0' && std::strchr("diouxXc", *p) != nullptr)
        {
            conversion += *p++;
            // A conversion beyond the supplied arguments prints 0 instead of reading past the
            // array.
            const int arg = nextArg < argCount ? args[nextArg] : 0;
            ++nextArg;
            char piece[1100];
            const int n = std::snprintf(piece, sizeof piece, conversion.c_str(), arg);
            if (n > 0)
            {
                // snprintf returns the length it would have liked to write, which may exceed the
                // piece; only the characters really present are copied.
                append(piece, static_cast<size_t>(n) < sizeof piece ? static_cast<size_t>(n)
                                                                    : sizeof piece - 1);
            }
        }
        else
        {
            // Copies from the "%" up to, but not including, the character that did not fit. The
            // next turn of the loop handles that one, so "%s" comes out unchanged.
            append(start, static_cast<size_t>(p - start));  // not ours to interpret: shown as text
        }
    }
    out[length] = '\0';
}

int EgSerdes::FormatText(SerdesCharacter* character, EgDate date, const SerdesListNodeCmd_t& cmd,
                         char* out, size_t size)
{
    const int count = cmd.flag;
    // Three is the size of the argument array below, so a larger count is rejected before anything
    // is evaluated.
    if (count > 3)
    {
        return EG_FAIL;
    }
    int args[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
    {
        double value = 0.0;
        // The cast is needed because EvaluateExp takes a non-const list, though it only reads the
        // nodes. Arguments are evaluated in order, before any text is built.
        EvaluateExp(character, date, const_cast<SerdesList*>(&cmd.exp[i]), &value);
        args[i] = EgRoundToInt(value);
    }
    // The arguments start as zeros, so with a count of 0 the conversions in the text print 0.
    FormatStoryText(cmd.str[0], args, count == 0 ? 1 : count, out, size);
    return EG_OK;
}

// ---------------------------------------------------------------------------------------------
// Extras, arcs and activities

void EgSerdes::TouchOmake(SerdesCharacter* character, EgDate date, SerdesOmake* item)
{
    // A counter at or below 0 is unlocked already.
    if (item == nullptr || item->counter <= 0)
    {
        return;
    }
    const int old = item->counter;
    // Lowered before the notice and the commands. If the released commands use the same resource,
    // the counter is already 0 and they are not run a second time.
    item->counter = static_cast<int16_t>(old - 1);
    NotifyCmdTouchOmake(item->id, old, item->counter);
    if (item->counter == 0)
    {
        // Runs once, on the step from 1 to 0; later touches return at the top. A failing command
        // here trips the assertion, as this method has no result to pass on.
        const int retval = ExecuteCmds(character, date, &item->cmds);
        RENAI_ASSERT(retval == EG_OK);
    }
}

void EgSerdes::TouchOmakeResource(SerdesCharacter* character, EgDate date, const char* name)
{
    if (name != nullptr)
    {
        // An item that is not found reaches TouchOmake as null and is ignored there, so resources
        // without an extra need no check here.
        TouchOmake(character, date, myGlobals.GetOmakeFromResource(name));
    }
}

// Keeps one slot for plot arcs and one for random arcs, so an arc of each kind can be open
// together. The slot must be empty first: a second arc of the same kind fails the assertion until
// the first has ended or been cleared.
void EgSerdes::MakeArcCurrent(SerdesArc* arc)
{
    RENAI_ASSERT(arc);
    if (arc->type == SERDES_ARC_TYPE_AUTO)
    {
        RENAI_ASSERT(!GetAutoArc());
        SetAutoArc(arc->id);
    }
    else if (arc->type == SERDES_ARC_TYPE_RANDOM)
    {
        RENAI_ASSERT(!GetRandomArc());
        SetRandomArc(arc->id);
    }
    else
    {
        RENAI_ASSERT(false);
    }
}

// The arc must be the one now in its slot; ending another arc, or the same one twice, fails the
// assertion.
void EgSerdes::EndCurrentArc(SerdesArc* arc)
{
    RENAI_ASSERT(arc);
    if (arc->type == SERDES_ARC_TYPE_AUTO)
    {
        RENAI_ASSERT(GetAutoArc() == arc->id);
        SetAutoArc(0);
    }
    else if (arc->type == SERDES_ARC_TYPE_RANDOM)
    {
        RENAI_ASSERT(GetRandomArc() == arc->id);
        SetRandomArc(0);
    }
    else
    {
        RENAI_ASSERT(false);
    }
}

// The slot is filled before the notice, so observers already see the new arc through GetAutoArc or
// GetRandomArc.
int EgSerdes::EnterArc(SerdesCharacter* character, EgDate date, SerdesArc* arc)
{
    MakeArcCurrent(arc);
    NotifyCmdEnterArc(arc->id);
    return EG_OK;
}

int EgSerdes::ExitArc(SerdesCharacter* character, EgDate date, SerdesArc* arc)
{
    EndCurrentArc(arc);
    // The slot is empty by now, so the id passed here is how observers learn which arc has ended.
    NotifyCmdExitArc(arc->id);
    return EG_OK;
}

// An activity's presence is kept in its button variable: 1 when added, 0 when removed. The
// variable is written directly, so observers get the activity notice and no variable notice.
void EgSerdes::AddActivity(SerdesActivity* activity)
{
    RENAI_ASSERT(activity);
    SerdesVariable* variable = GetVariable(activity->buttonVariable);
    RENAI_ASSERT(variable);
    variable->value = 1;
    NotifyCmdAddActivity(activity->id);
}

void EgSerdes::RemoveActivity(SerdesActivity* activity)
{
    RENAI_ASSERT(activity);
    SerdesVariable* variable = GetVariable(activity->buttonVariable);
    RENAI_ASSERT(variable);
    variable->value = 0;
    NotifyCmdRemoveActivity(activity->id);
}

// Stores nothing. Whether an activity can be chosen is only announced, so
// UpdateActivityAvailability has to work it out again when it is needed.
void EgSerdes::EnableActivity(SerdesActivity* activity)
{
    RENAI_ASSERT(activity);
    NotifyCmdEnableActivity(activity->id);
}

void EgSerdes::DisableActivity(SerdesActivity* activity)
{
    RENAI_ASSERT(activity);
    NotifyCmdDisableActivity(activity->id);
}

int EgSerdes::UpdateActivityAvailability(uint32_t activityId, uint32_t characterId)
{
    SerdesActivity* activity = GetActivity(activityId);
    RENAI_ASSERT(activity);
    SerdesVariable* activityButtonVariable = GetVariable(activity->buttonVariable);
    RENAI_ASSERT(activityButtonVariable);
    // An activity that was not added has no availability to report, so neither notice is sent.
    if (activityButtonVariable->value == 0)
    {
        return EG_OK;
    }
    RENAI_ASSERT(myCalendar != nullptr);
    double available = 0.0;
    // Asks about the day after the current one. The acting character is null for an unknown id,
    // which matters only if the expression refers to it.
    EvaluateExp(GetCharacter(characterId), myCalendar->GetCurrentDate() + 1, &activity->available,
                &available);
    // Rounded like other conditions: a result of 0.4 disables the activity and 0.5 enables it.
    if (EgRound(available) != 0)
    {
        EnableActivity(activity);
    }
    else
    {
        DisableActivity(activity);
    }
    return EG_OK;
}

// ---------------------------------------------------------------------------------------------
// Observers

void EgSerdes::RegisterObserverEvent(EgObserverEvent* observer)
{
    // Each kind of notice has its own list, so an object interested in several kinds registers
    // once for each. The pairs below follow this pattern.
    myObserversEvent.Register(observer);
}
void EgSerdes::DeregisterObserverEvent(EgObserverEvent* observer)
{
    // Takes the pointer given at registration. An observer has to leave its lists before it is
    // destroyed, or the next notice would be sent to a dead object.
    myObserversEvent.Deregister(observer);
}
void EgSerdes::RegisterObserverArc(EgObserverArc* observer)
{
    myObserversArc.Register(observer);
}
void EgSerdes::DeregisterObserverArc(EgObserverArc* observer)
{
    myObserversArc.Deregister(observer);
}
void EgSerdes::RegisterObserverActivity(EgObserverActivity* observer)
{
    myObserversActivity.Register(observer);
}
void EgSerdes::DeregisterObserverActivity(EgObserverActivity* observer)
{
    myObserversActivity.Deregister(observer);
}
void EgSerdes::RegisterObserverCalendar(EgObserverCalendar* observer)
{
    myObserversCalendar.Register(observer);
}
void EgSerdes::DeregisterObserverCalendar(EgObserverCalendar* observer)
{
    myObserversCalendar.Deregister(observer);
}
void EgSerdes::RegisterObserverText(EgObserverText* observer)
{
    myObserversText.Register(observer);
}
void EgSerdes::DeregisterObserverText(EgObserverText* observer)
{
    myObserversText.Deregister(observer);
}
void EgSerdes::RegisterObserverAudio(EgObserverAudio* observer)
{
    myObserversAudio.Register(observer);
}
void EgSerdes::DeregisterObserverAudio(EgObserverAudio* observer)
{
    myObserversAudio.Deregister(observer);
}
void EgSerdes::RegisterObserverBackground(EgObserverBackground* observer)
{
    myObserversBackground.Register(observer);
}
void EgSerdes::DeregisterObserverBackground(EgObserverBackground* observer)
{
    myObserversBackground.Deregister(observer);
}
void EgSerdes::RegisterObserverPaperdoll(EgObserverPaperdoll* observer)
{
    myObserversPaperdoll.Register(observer);
}
void EgSerdes::DeregisterObserverPaperdoll(EgObserverPaperdoll* observer)
{
    myObserversPaperdoll.Deregister(observer);
}
void EgSerdes::RegisterObserverWidget(EgObserverWidget* observer)
{
    myObserversWidget.Register(observer);
}
void EgSerdes::DeregisterObserverWidget(EgObserverWidget* observer)
{
    myObserversWidget.Deregister(observer);
}
void EgSerdes::RegisterObserverAnimation(EgObserverAnimation* observer)
{
    myObserversAnimation.Register(observer);
}
void EgSerdes::DeregisterObserverAnimation(EgObserverAnimation* observer)
{
    myObserversAnimation.Deregister(observer);
}
void EgSerdes::RegisterObserverVariable(EgObserverVariable* observer)
{
    myObserversVariable.Register(observer);
}
void EgSerdes::DeregisterObserverVariable(EgObserverVariable* observer)
{
    myObserversVariable.Deregister(observer);
}
void EgSerdes::RegisterObserverStat(EgObserverStat* observer)
{
    myObserversStat.Register(observer);
}
void EgSerdes::DeregisterObserverStat(EgObserverStat* observer)
{
    myObserversStat.Deregister(observer);
}
void EgSerdes::RegisterObserverDebug(EgObserverDebug* observer)
{
    myObserversDebug.Register(observer);
}
void EgSerdes::DeregisterObserverDebug(EgObserverDebug* observer)
{
    myObserversDebug.Deregister(observer);
}
void EgSerdes::RegisterObserverResource(EgObserverResource* observer)
{
    myObserversResource.Register(observer);
}
void EgSerdes::DeregisterObserverResource(EgObserverResource* observer)
{
    myObserversResource.Deregister(observer);
}
void EgSerdes::RegisterObserverCustom(EgObserverCustom* observer)
{
    myObserversCustom.Register(observer);
}
void EgSerdes::DeregisterObserverCustom(EgObserverCustom* observer)
{
    myObserversCustom.Deregister(observer);
}
void EgSerdes::RegisterObserverFlowControl(EgObserverFlowControl* observer)
{
    myObserversFlowControl.Register(observer);
}
void EgSerdes::DeregisterObserverFlowControl(EgObserverFlowControl* observer)
{
    myObserversFlowControl.Deregister(observer);
}
void EgSerdes::RegisterObserverDecal(EgObserverDecal* observer)
{
    myObserversDecal.Register(observer);
}
void EgSerdes::DeregisterObserverDecal(EgObserverDecal* observer)
{
    myObserversDecal.Deregister(observer);
}
void EgSerdes::RegisterObserverMiscellaneous(EgObserverMiscellaneous* observer)
{
    myObserversMiscellaneous.Register(observer);
}
void EgSerdes::DeregisterObserverMiscellaneous(EgObserverMiscellaneous* observer)
{
    myObserversMiscellaneous.Deregister(observer);
}

void EgSerdes::NotifyEventBegin(uint32_t eventId)
{
    // The lambda captures the arguments by reference, so it has to be called before this method
    // returns. The Notify methods below work the same way.
    myObserversEvent.Notify([&](EgObserverEvent* o) { o->EventBegin(eventId); });
}

void EgSerdes::NotifyEventPreCleanup(uint32_t eventId)
{
    myObserversEvent.Notify([&](EgObserverEvent* o) { o->EventPreCleanup(eventId); });
}

void EgSerdes::NotifyEventEnd(uint32_t eventId)
{
    myObserversEvent.Notify([&](EgObserverEvent* o) { o->EventEnd(eventId); });
}

void EgSerdes::NotifyCmdScheduleEvent(uint32_t eventId, EgDate date)
{
    myObserversEvent.Notify([&](EgObserverEvent* o) { o->CmdScheduleEvent(eventId, date); });
}

void EgSerdes::NotifyCmdUnscheduleEvent(uint32_t eventId)
{
    myObserversEvent.Notify([&](EgObserverEvent* o) { o->CmdUnscheduleEvent(eventId); });
}

// SWITCH_EVENT sends this after ExecuteEvent has returned, so notices caused by the event itself
// come first.
void EgSerdes::NotifyCmdSwitchEvent(SerdesCharacter* character, uint32_t eventId)
{
    myObserversEvent.Notify([&](EgObserverEvent* o) { o->CmdSwitchEvent(character, eventId); });
}

void EgSerdes::NotifyCmdReviveEvent(uint32_t eventId)
{
    myObserversEvent.Notify([&](EgObserverEvent* o) { o->CmdReviveEvent(eventId); });
}

void EgSerdes::NotifyCmdCancelEvent(uint32_t eventId)
{
    myObserversEvent.Notify([&](EgObserverEvent* o) { o->CmdCancelEvent(eventId); });
}

void EgSerdes::NotifyCmdEnterArc(uint32_t arcId)
{
    myObserversArc.Notify([&](EgObserverArc* o) { o->CmdEnterArc(arcId); });
}

void EgSerdes::NotifyCmdExitArc(uint32_t arcId)
{
    myObserversArc.Notify([&](EgObserverArc* o) { o->CmdExitArc(arcId); });
}

void EgSerdes::NotifyCmdClearRandomArc()
{
    myObserversArc.Notify([&](EgObserverArc* o) { o->CmdClearRandomArc(); });
}

void EgSerdes::NotifyCmdClearPlotArc()
{
    myObserversArc.Notify([&](EgObserverArc* o) { o->CmdClearPlotArc(); });
}

void EgSerdes::NotifyCmdAddActivity(uint32_t activityId)
{
    myObserversActivity.Notify([&](EgObserverActivity* o) { o->CmdAddActivity(activityId); });
}

void EgSerdes::NotifyCmdRemoveActivity(uint32_t activityId)
{
    myObserversActivity.Notify([&](EgObserverActivity* o) { o->CmdRemoveActivity(activityId); });
}

void EgSerdes::NotifyCmdEnableActivity(uint32_t activityId)
{
    myObserversActivity.Notify([&](EgObserverActivity* o) { o->CmdEnableActivity(activityId); });
}

void EgSerdes::NotifyCmdDisableActivity(uint32_t activityId)
{
    myObserversActivity.Notify([&](EgObserverActivity* o) { o->CmdDisableActivity(activityId); });
}

// Reports the SET_DATE command, which sends it even when there is no calendar to change.
void EgSerdes::NotifyCmdSetDate(EgDate date)
{
    myObserversCalendar.Notify([&](EgObserverCalendar* o) { o->CmdSetDate(date); });
}

void EgSerdes::NotifyDateChanged(EgDate date)
{
    myObserversCalendar.Notify([&](EgObserverCalendar* o) { o->DateChanged(date); });
}

void EgSerdes::NotifyCmdClearCalendar(EgDate first, EgDate last)
{
    myObserversCalendar.Notify([&](EgObserverCalendar* o) { o->CmdClearCalendar(first, last); });
}

void EgSerdes::NotifyCmdTagCalendar(EgDate first, EgDate last, short tag)
{
    myObserversCalendar.Notify([&](EgObserverCalendar* o) { o->CmdTagCalendar(first, last, tag); });
}

// Goes to the calendar observers, although the lists it speaks of belong to the scheduler.
void EgSerdes::NotifyCmdSetupEventLists()
{
    myObserversCalendar.Notify([&](EgObserverCalendar* o) { o->CmdSetupEventLists(); });
}

// The three strings are the command record's own pointers, passed on without a check for null.
void EgSerdes::NotifyCmdSayText(uint32_t characterId, const char* name, const char* text,
                                const char* voice)
{
    myObserversText.Notify(
        [&](EgObserverText* o) { o->CmdSayText(characterId, name, text, voice); });
}

void EgSerdes::NotifyCmdPlaySound(const char* name, int value)
{
    myObserversAudio.Notify([&](EgObserverAudio* o) { o->CmdPlaySound(name, value); });
}

void EgSerdes::NotifyCmdPlaySoundLoop(const char* name, int kind)
{
    myObserversAudio.Notify([&](EgObserverAudio* o) { o->CmdPlaySoundLoop(name, kind); });
}

void EgSerdes::NotifyCmdStopSoundLoop()
{
    myObserversAudio.Notify([&](EgObserverAudio* o) { o->CmdStopSoundLoop(); });
}

void EgSerdes::NotifyCmdDrawTiledBackground(const char* name)
{
    myObserversBackground.Notify([&](EgObserverBackground* o) { o->CmdDrawTiledBackground(name); });
}

void EgSerdes::NotifyCmdDrawBackground(const char* name)
{
    myObserversBackground.Notify([&](EgObserverBackground* o) { o->CmdDrawBackground(name); });
}

void EgSerdes::NotifyCmdCrossfadeBackground(const char* name, int a, int b)
{
    myObserversBackground.Notify(
        [&](EgObserverBackground* o) { o->CmdCrossfadeBackground(name, a, b); });
}

void EgSerdes::NotifyCmdRestoreBackground(bool flag)
{
    myObserversBackground.Notify([&](EgObserverBackground* o) { o->CmdRestoreBackground(flag); });
}

// Takes an int because the outfit arrives here before it is cut to the 8 bits that are stored.
void EgSerdes::NotifyCmdSetCharacterOutfit(uint32_t characterId, int outfit)
{
    myObserversPaperdoll.Notify(
        [&](EgObserverPaperdoll* o) { o->CmdSetCharacterOutfit(characterId, outfit); });
}

void EgSerdes::NotifyCmdSetCharacterExpression(uint32_t characterId, int expression, bool flag)
{
    myObserversPaperdoll.Notify([&](EgObserverPaperdoll* o) {
        o->CmdSetCharacterExpression(characterId, expression, flag);
    });
}

void EgSerdes::NotifyCmdSetCharacterPosition(uint32_t characterId, short position, bool flag)
{
    myObserversPaperdoll.Notify(
        [&](EgObserverPaperdoll* o) { o->CmdSetCharacterPosition(characterId, position, flag); });
}

void EgSerdes::NotifyCmdSetCharacterOrientation(uint32_t characterId, int orientation, bool flag)
{
    myObserversPaperdoll.Notify([&](EgObserverPaperdoll* o) {
        o->CmdSetCharacterOrientation(characterId, orientation, flag);
    });
}

void EgSerdes::NotifyCmdSetCharacterAlpha(uint32_t characterId, double alpha, bool flag)
{
    myObserversPaperdoll.Notify(
        [&](EgObserverPaperdoll* o) { o->CmdSetCharacterAlpha(characterId, alpha, flag); });
}

void EgSerdes::NotifyCmdFadeCharacter(uint32_t characterId, bool flag, bool flag2)
{
    myObserversPaperdoll.Notify(
        [&](EgObserverPaperdoll* o) { o->CmdFadeCharacter(characterId, flag, flag2); });
}

void EgSerdes::NotifyCmdPlaceInBackOf(uint32_t characterId, uint32_t otherId)
{
    myObserversPaperdoll.Notify(
        [&](EgObserverPaperdoll* o) { o->CmdPlaceInBackOf(characterId, otherId); });
}

void EgSerdes::NotifyCmdPlaceInFrontOf(uint32_t characterId, uint32_t otherId)
{
    myObserversPaperdoll.Notify(
        [&](EgObserverPaperdoll* o) { o->CmdPlaceInFrontOf(characterId, otherId); });
}

void EgSerdes::NotifyCmdResetPaperdolls()
{
    myObserversPaperdoll.Notify([&](EgObserverPaperdoll* o) { o->CmdResetPaperdolls(); });
}

void EgSerdes::NotifyCmdShowMap()
{
    myObserversWidget.Notify([&](EgObserverWidget* o) { o->CmdShowMap(); });
}

void EgSerdes::NotifyCmdShowCalendar()
{
    myObserversWidget.Notify([&](EgObserverWidget* o) { o->CmdShowCalendar(); });
}

// For the POPUP command the text lies in a local buffer of ExecuteCmd and is gone after the
// command.
void EgSerdes::NotifyCmdPopup(const char* text)
{
    myObserversWidget.Notify([&](EgObserverWidget* o) { o->CmdPopup(text); });
}

void EgSerdes::NotifyCmdShowAnimation(const char* name)
{
    myObserversAnimation.Notify([&](EgObserverAnimation* o) { o->CmdShowAnimation(name); });
}

void EgSerdes::NotifyCmdShowCutscene(const char* name)
{
    myObserversAnimation.Notify([&](EgObserverAnimation* o) { o->CmdShowCutscene(name); });
}

// Sent on each assignment, even if old and new are equal, so an observer that cares only about
// changes has to compare them.
void EgSerdes::NotifyCmdSetGlobal(uint32_t id, int oldValue, int newValue)
{
    myObserversVariable.Notify(
        [&](EgObserverVariable* o) { o->CmdSetGlobal(id, oldValue, newValue); });
}

// Sent to the variable observers before the released commands run, so they see the counter reach 0
// ahead of the effects.
void EgSerdes::NotifyCmdTouchOmake(uint32_t id, int oldCounter, int newCounter)
{
    myObserversVariable.Notify(
        [&](EgObserverVariable* o) { o->CmdTouchOmake(id, oldCounter, newCounter); });
}

void EgSerdes::NotifyCmdSetVariable(uint32_t id, int oldValue, int newValue)
{
    myObserversVariable.Notify(
        [&](EgObserverVariable* o) { o->CmdSetVariable(id, oldValue, newValue); });
}

// The id is that of the character whose stat was set, which may differ from the one running the
// command.
void EgSerdes::NotifyCmdModifyStat(uint32_t characterId, int selector, int oldValue, int newValue)
{
    myObserversStat.Notify(
        [&](EgObserverStat* o) { o->CmdModifyStat(characterId, selector, oldValue, newValue); });
}

void EgSerdes::NotifyCmdPrint(const char* text)
{
    myObserversDebug.Notify([&](EgObserverDebug* o) { o->CmdPrint(text); });
}

void EgSerdes::NotifyCmdLoadResource(const char* name)
{
    myObserversResource.Notify([&](EgObserverResource* o) { o->CmdLoadResource(name); });
}

void EgSerdes::NotifyCmdFreeResource(const char* name)
{
    myObserversResource.Notify([&](EgObserverResource* o) { o->CmdFreeResource(name); });
}

void EgSerdes::NotifyCmdCustom(int a, int b, int c)
{
    myObserversCustom.Notify([&](EgObserverCustom* o) { o->CmdCustom(a, b, c); });
}

// The GOTO command rejects a missing character first, so observers receive a real one from it.
void EgSerdes::NotifyCmdGoto(SerdesCharacter* character, int dialogueId)
{
    myObserversFlowControl.Notify(
        [&](EgObserverFlowControl* o) { o->CmdGoto(character, dialogueId); });
}

// Separate from the END_GAME command, which only raises the flag and does not send this notice
// itself.
void EgSerdes::NotifyCmdEndGame()
{
    myObserversFlowControl.Notify([&](EgObserverFlowControl* o) { o->CmdEndGame(); });
}

void EgSerdes::NotifyCmdEndCycle()
{
    myObserversFlowControl.Notify([&](EgObserverFlowControl* o) { o->CmdEndCycle(); });
}

// The command's flag arrives as where. Finite coordinates have been limited to the float range,
// but infinities and NaN can still arrive.
void EgSerdes::NotifyCmdShowDecal(const char* name, int where, int numTicks, float x, float y)
{
    myObserversDecal.Notify(
        [&](EgObserverDecal* o) { o->CmdShowDecal(name, where, numTicks, x, y); });
}

void EgSerdes::NotifyCmdHideDecal(const char* name, int where, int numTicks)
{
    myObserversDecal.Notify([&](EgObserverDecal* o) { o->CmdHideDecal(name, where, numTicks); });
}

void EgSerdes::NotifyCmdMoveDecal(const char* name, int where, int numTicks, float x, float y)
{
    myObserversDecal.Notify(
        [&](EgObserverDecal* o) { o->CmdMoveDecal(name, where, numTicks, x, y); });
}

// The PAUSE command rounds the duration and limits it to the int range, but negative values are
// passed on.
void EgSerdes::NotifyCmdPause(int duration, bool flag)
{
    myObserversMiscellaneous.Notify(
        [&](EgObserverMiscellaneous* o) { o->CmdPause(duration, flag); });
}
