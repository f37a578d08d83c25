/*
 * Turns script commands into targets and lets MsgTick bring the doll to them. A command that
 * passes Gate ends in a setter, which either applies the value or records a target and takes that
 * tween's hold; MsgTick steps towards the target and releases the hold on arrival, and Draw only
 * reads the result. Expressions are looked up by the pair (old, new) in a map of transitions,
 * whose tween frames play before the key frame. Speech runs on the key frame MouthFrame picks and
 * is passed on when the expression changes. Init has to run first, as it fills the map.
 */
#include "Main/widgetpaperdoll.h"

#include "Datafile/datafile.h"
#include "FlipBook/flipbook.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/paperdollmanager.h"
#include "Main/paperdollvoice.h"
#include "Main/widgetpaperdollexpressionkeyframe.h"
#include "Main/widgetpaperdollportrait.h"
#include "Utilities/assertion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {
// Used only to time a mouth made from text; the tweens count calls of MsgTick, so changing this
// does not change their speed.
constexpr int kTicksPerSecond = 50;
constexpr float kPositionStep = 4.0f;  // percent of the screen width a tick
// A full fade takes 13 ticks: twelve steps of 0.08 leave 0.04, which the thirteenth closes by
// landing on the target.
constexpr float kAlphaStep = 0.08f;
constexpr float kFlipStep = 0.08f;
constexpr int kTicksPerTransitionFrame = 2;
}  // namespace

RenaiWidgetPaperDoll::RenaiWidgetPaperDoll(std::uint32_t characterId, int outfit)
    : myCharacterId(characterId), myOutfit(outfit)
{}

RenaiWidgetPaperDoll::~RenaiWidgetPaperDoll() = default;

void RenaiWidgetPaperDoll::DestroyPaperDoll(RenaiWidgetPaperDoll* doll)
{
    // The virtual destructor lets this delete any of the subclasses CreatePaperDoll makes.
    delete doll;
}

int RenaiWidgetPaperDoll::Init()
{
    // The file goes by the character's index, not its id: index 3 with outfit 1 is reported as
    // 0301.dat.
    const int index = RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(GetCharacterId());
    if (DfPaperdollLoad(index, GetOutfit()) != 0)
    {
        RenaiLogger::GetSingleton()->Quit("Could not load the paper-doll datafile %s/%02d%02d.dat.",
                                          DfGetMediaFolder(), index, GetOutfit());
    }
    SetupFrames();
    DfPaperdollUnload(index, GetOutfit());
    // The first face shows as soon as the doll does.
    if (myCurrentFrame != nullptr)
        myCurrentFrame->UnpackFrameAhead();
    return 0;
}

bool RenaiWidgetPaperDoll::Gate(std::uint32_t characterId) const
{
    if (characterId != myCharacterId)
        return false;
    // With an outfit variable set, a value of 0 shuts the doll off from commands; a variable the
    // engine does not know counts as open.
    if (myOutfitVariable == 0)
        return true;
    const SerdesVariable* variable = RenaiEngine::GetSingleton()->GetVariable(myOutfitVariable);
    return variable == nullptr || variable->value != 0;
}

RenaiWidgetPaperDollExpressionKeyFrame* RenaiWidgetPaperDoll::MouthFrame() const
{
    // During a transition the current frame may be a tween frame, which has no mouth to move, so
    // speech goes to the key frame that will stay. Without a transition the cast gives null when
    // no frame is set or it is not a key frame, and callers check for that.
    if (myTransition != nullptr)
        return myTransition->GetKeyFrame();
    return dynamic_cast<RenaiWidgetPaperDollExpressionKeyFrame*>(myCurrentFrame);
}

int RenaiWidgetPaperDoll::AddTransition(int from, int to,
                                        RenaiWidgetPaperDollExpressionTransition* transition)
{
    // A second transition for the same pair replaces the first. It gets the address of myAlpha,
    // not its value, so fades need no further call here, but it must not be used after the doll is
    // gone.
    myTransitions[{from, to}] = transition;
    transition->SetAlphaPtr(&myAlpha);
    return 0;
}

void RenaiWidgetPaperDoll::SetCurrentExpressionFrame(RenaiWidgetPaperDollExpressionFrame* frame)
{
    myCurrentFrame = frame;
    // The new frame has its own offset, so it is given the doll's place at once instead of waiting
    // for the next tick.
    SetOffset(myPosition);
}

void RenaiWidgetPaperDoll::SetOffset(int position)
{
    if (myCurrentFrame != nullptr)
        myCurrentFrame->SetOffset(position);
}

void RenaiWidgetPaperDoll::Draw()
{
    if (myCurrentFrame != nullptr && myCurrentFrame->IsLoaded())
        myCurrentFrame->DrawFrame(myScaleX, myScaleY);
}

void RenaiWidgetPaperDoll::EndTransition()
{
    // Needs a running transition. It jumps to the key frame whatever step was reached, so it
    // serves both the normal end and a cut by a new expression; the key is fetched before
    // myTransition is cleared.
    RenaiWidgetPaperDollExpressionKeyFrame* key = myTransition->GetKeyFrame();
    RENAI_ASSERT(key);
    myTransition = nullptr;
    myTransitionStep = 0;
    myTransitionTick = 0;
    myExpressionHold.Release();
    SetCurrentExpressionFrame(key);
}

void RenaiWidgetPaperDoll::SetExpression(int expression, bool immediate)
{
    if (expression == myExpression)
        return;
    // myExpression already names the running transition's goal, so that goal's key frame must be
    // current before the next pair is looked up and the mouth handed over. The first expression is
    // looked up from -1.
    if (myTransition != nullptr)
        EndTransition();
    const auto found = myTransitions.find({myExpression, expression});
    // The iterator is read right after this block, so Fatal must not return here.
    if (found == myTransitions.end())
    {
        // A story fault: the script asks for an expression this character does not have.
        RenaiLogger::GetSingleton()->Fatal(
            "Character 0x%08x has no expression %d (changing from %d).",
            static_cast<unsigned>(myCharacterId), expression, myExpression);
    }
    RenaiWidgetPaperDollExpressionTransition* transition = found->second;
    RenaiWidgetPaperDollExpressionKeyFrame* key = transition->GetKeyFrame();
    RENAI_ASSERT(key);
    if (auto* current = dynamic_cast<RenaiWidgetPaperDollExpressionKeyFrame*>(myCurrentFrame))
        current->TransferMouthTo(key);
    // The pictures are unpacked off the main thread: a transition's first frame shows two ticks
    // from now.
    if (immediate)
    {
        key->UnpackFrameAhead();
        SetCurrentExpressionFrame(key);
    }
    else
    {
        transition->UnpackAhead();
        myTransition = transition;
        myExpressionHold.Hold();
    }
    // Set at the start of the transition, not its end: a repeat of the same expression while it
    // plays is ignored.
    myExpression = expression;
    myTransitionTick = 0;
    myTransitionStep = 0;
}

void RenaiWidgetPaperDoll::SetPosition(short position, bool immediate)
{
    SetPositionAbsolute(position, immediate);
}

void RenaiWidgetPaperDoll::SetPositionAbsolute(short position, bool immediate)
{
    if (position == myTargetPosition)
        return;
    // Even an immediate move only lands on the next MsgTick, and it holds the script until then;
    // alpha and facing are applied at once when immediate.
    myTargetPosition = position;
    myImmediateMove = immediate;
    // A retarget onto where the doll already stands ends the move instead of holding forever.
    if (myPosition == myTargetPosition)
        myPositionHold.Release();
    else
        myPositionHold.Hold();
}

void RenaiWidgetPaperDoll::SetOrientation(int orientation, bool immediate)
{
    float facing = 0.0f;
    if (orientation == 1)
        facing = 1.0f;
    else if (orientation == 2)
        facing = -1.0f;
    else
        RENAI_ASSERT(false);
    // Compared with the target, not the present scale, so repeating the command during a flip does
    // not restart it.
    if (facing == myTargetScaleX)
        return;
    myTargetScaleX = facing;
    if (immediate)
    {
        myScaleX = facing;
        myFlipHold.Release();
    }
    else
    {
        myFlipProgress = 0.0f;
        myFlipHold.Hold();
    }
}

void RenaiWidgetPaperDoll::SetAlpha(float alpha, bool immediate)
{
    // A fade steps towards its target and stops there: one outside 0..1 would never be reached.
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (immediate)
    {
        // Value and target are set together, otherwise the next tick would start fading back to
        // the old target.
        myAlpha = alpha;
        myTargetAlpha = alpha;
        myAlphaHold.Release();
    }
    else if (alpha != myAlpha)
    {
        myAlphaHold.Hold();
        myTargetAlpha = alpha;
    }
}

void RenaiWidgetPaperDoll::FadeIn(bool immediate)
{
    // The immediate form is passed on even at full alpha, so that it also ends a running fade and
    // releases its hold.
    if (immediate)
        SetAlpha(1.0f, true);
    else if (myAlpha < 1.0f)
        SetAlpha(1.0f, false);
}

void RenaiWidgetPaperDoll::FadeOut(bool immediate)
{
    if (immediate)
        SetAlpha(0.0f, true);
    else if (myAlpha > 0.0f)
        SetAlpha(0.0f, false);
}

bool RenaiWidgetPaperDoll::IsMouthMoving()
{
    RenaiWidgetPaperDollExpressionKeyFrame* key = MouthFrame();
    return key != nullptr && key->IsMouthMoving();
}

void RenaiWidgetPaperDoll::StopMouth()
{
    if (RenaiWidgetPaperDollExpressionKeyFrame* key = MouthFrame())
        key->StopMouth();
}

void RenaiWidgetPaperDoll::StopEyes()
{
    if (RenaiWidgetPaperDollExpressionKeyFrame* key = MouthFrame())
        key->StopEyes();
}

void RenaiWidgetPaperDoll::MsgTick()
{
    // Each tween frame stays for two ticks, and a null from GetTweenFrame marks the end of the
    // list. With three tween frames they appear on ticks 2, 4 and 6, and the key frame follows on
    // tick 8, when the script is released.
    if (myTransition != nullptr && ++myTransitionTick >= kTicksPerTransitionFrame)
    {
        myTransitionTick = 0;
        RenaiWidgetPaperDollExpressionFrame* frame =
            myTransition->GetTweenFrame(static_cast<unsigned>(myTransitionStep));
        if (frame != nullptr)
        {
            ++myTransitionStep;
            SetCurrentExpressionFrame(frame);
        }
        else
        {
            EndTransition();
        }
    }

    if (myPosition != myTargetPosition)
    {
        const float distance = static_cast<float>(myTargetPosition - myPosition);
        // Landing exactly when no more than one step is left prevents overshooting and swinging
        // about the target. From -50 to 50, 24 steps reach 46 and the 25th tick lands.
        if (myImmediateMove || std::fabs(distance) <= kPositionStep)
        {
            myPosition = myTargetPosition;
            myPositionHold.Release();
        }
        else
        {
            myPosition =
                static_cast<short>(myPosition + (distance > 0 ? kPositionStep : -kPositionStep));
        }
    }
    SetOffset(myPosition);

    if (myAlpha > myTargetAlpha)
    {
        if (myAlpha - myTargetAlpha > kAlphaStep)
            myAlpha -= kAlphaStep;
        else
        {
            myAlpha = myTargetAlpha;
            myAlphaHold.Release();
        }
    }
    if (myAlpha < myTargetAlpha)
    {
        if (myTargetAlpha - myAlpha > kAlphaStep)
            myAlpha += kAlphaStep;
        else
        {
            myAlpha = myTargetAlpha;
            myAlphaHold.Release();
        }
    }

    if (myScaleX != myTargetScaleX)
    {
        const float pi = std::numbers::pi_v<float>;
        // The scale follows half a cosine wave, slow at both ends and fast through 0, where the
        // doll is edge-on. Progress is used before it is raised, so a flip from 1 to -1 starts at
        // cos 0 = 1, is about 0.06 at progress 0.48, and on the 14th tick, at 1.04, is set to the
        // exact target. Without that the comparison above would never become equal and the hold
        // would stay.
        if (myScaleX < myTargetScaleX)
        {
            myScaleX = -std::cos(myFlipProgress * pi);
            if (myFlipProgress >= 1.0f)
            {
                myScaleX = myTargetScaleX;
                myFlipHold.Release();
            }
        }
        if (myScaleX > myTargetScaleX)
        {
            myScaleX = std::cos(myFlipProgress * pi);
            if (myFlipProgress >= 1.0f)
            {
                myScaleX = myTargetScaleX;
                myFlipHold.Release();
            }
        }
        myFlipProgress += kFlipStep;
    }

    if (myCurrentFrame != nullptr)
        myCurrentFrame->MsgTick();
}

void RenaiWidgetPaperDoll::CmdSayText(std::uint32_t characterId, const char* name, const char* text,
                                      const char* voice)
{
    if (!Gate(characterId))
        return;
    // Checked before the voice starts and the book is allocated: a doll without a key frame
    // neither speaks nor leaves a book behind.
    RenaiWidgetPaperDollExpressionKeyFrame* key = MouthFrame();
    if (key == nullptr)
        return;
    auto* book = new FlipBook();
    if (voice != nullptr && voice[0] != '\0' && RenaiPaperDollVoiceIsAudible())
    {
        RenaiPaperDollPlayVoice(voice);
        const std::string voiceName = voice;
        // The name needs a three-letter extension, a dot and something before it. Only the last
        // three characters are replaced, so "a01.wav" looks for "a01.LIP".
        RENAI_ASSERT(voiceName.size() > 4);
        const std::string lip = voiceName.substr(0, voiceName.size() - 3) + "LIP";
        if (!DfHasObject(lip.c_str()))
        {
            RenaiLogger::GetSingleton()->Fatal("No lip data %s for the voice %s.", lip.c_str(),
                                               voiceName.c_str());
        }
        std::size_t length = 0;
        const std::uint8_t* buffer = DfFindRawData(lip.c_str(), &length);
        RENAI_ASSERT(buffer);
        RENAI_ASSERT(length > 0);
        book->GenerateFromBuffer(buffer, length);
    }
    else
    {
        // A line with no voice, or one that would not be heard, still moves the mouth, timed from
        // its text; null text counts as empty.
        book->GenerateFromText(text != nullptr ? text : "", kTicksPerSecond);
    }
    key->MoveMouth(book);
}

void RenaiWidgetPaperDoll::CmdSetCharacterExpression(std::uint32_t characterId, int expression,
                                                     bool immediate)
{
    if (Gate(characterId))
        SetExpression(expression, immediate);
}

void RenaiWidgetPaperDoll::CmdSetCharacterPosition(std::uint32_t characterId, short position,
                                                   bool immediate)
{
    if (Gate(characterId))
        SetPosition(position, immediate);
}

void RenaiWidgetPaperDoll::CmdSetCharacterOrientation(std::uint32_t characterId, int orientation,
                                                      bool immediate)
{
    if (Gate(characterId))
        SetOrientation(orientation, immediate);
}

void RenaiWidgetPaperDoll::CmdSetCharacterAlpha(std::uint32_t characterId, double alpha,
                                                bool immediate)
{
    if (!Gate(characterId))
        return;
    // Mouth and eyes are stopped before the alpha changes, also when it is immediate. The range is
    // limited later, in SetAlpha.
    StopMouth();
    StopEyes();
    SetAlpha(static_cast<float>(alpha), immediate);
}

void RenaiWidgetPaperDoll::CmdFadeCharacter(std::uint32_t characterId, bool fadeIn, bool immediate)
{
    if (!Gate(characterId))
        return;
    StopMouth();
    StopEyes();
    if (fadeIn)
        FadeIn(immediate);
    else
        FadeOut(immediate);
}

RenaiWidgetPaperDoll* RenaiWidgetPaperDoll::CreatePaperDoll(std::uint32_t characterId, int outfit)
{
    RenaiWidgetPaperDoll* doll = nullptr;
    if (characterId == AgentCharacterId)
    {
        doll = new RenaiWidgetPaperDollAgent(outfit);
    }
    else if (const RenaiPortraitTable* table = RenaiPortraitTableFor(characterId))
    {
        doll = new RenaiWidgetPaperDollPortrait(*table, outfit);
    }
    else
    {
        RenaiLogger::GetSingleton()->Fatal("No portrait for character 0x%08x.",
                                           static_cast<unsigned>(characterId));
    }
    // Init calls the pure virtual SetupFrames, so it can only run once the subclass is fully
    // constructed, not from the base constructor.
    RENAI_ASSERT(doll->Init() == 0);
    return doll;
}
