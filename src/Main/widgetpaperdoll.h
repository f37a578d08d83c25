// One animated character portrait: a character in one outfit. It follows the engine's text and
// paper-doll commands for its character (when its outfit's variable lets them through), tweens
// its position, alpha and facing tick by tick, steps through expression transitions and moves its
// mouth to spoken lines. Each running tween holds the script (one busy count per tween).
// Abstract: a subclass builds the frames and transitions in SetupFrames. Made by CreatePaperDoll,
// owned by the paper-doll manager.
#pragma once

#include "Engine/egobservers.h"
#include "Main/busyhold.h"
#include "Main/observerregistration.h"
#include "Main/widgetpaperdollexpressiontransition.h"

#include <cstdint>
#include <map>

class RenaiWidgetPaperDollExpressionFrame;
class RenaiWidgetPaperDollExpressionKeyFrame;

class RenaiWidgetPaperDoll : public EgObserverText,
                             public EgObserverAudio,
                             public EgObserverPaperdoll
{
public:
    RenaiWidgetPaperDoll(std::uint32_t characterId, int outfit);
    virtual ~RenaiWidgetPaperDoll();
    RenaiWidgetPaperDoll(const RenaiWidgetPaperDoll&) = delete;
    RenaiWidgetPaperDoll& operator=(const RenaiWidgetPaperDoll&) = delete;

    // The class of the character, loaded; an unknown character is fatal.
    static RenaiWidgetPaperDoll* CreatePaperDoll(std::uint32_t characterId, int outfit);
    static void DestroyPaperDoll(RenaiWidgetPaperDoll* doll);

    void CmdSayText(std::uint32_t characterId, const char* name, const char* text,
                    const char* voice) override;

    // Loads the outfit's data file for as long as SetupFrames copies the pictures.
    virtual int Init();
    virtual std::uint32_t GetCharacterId() const { return myCharacterId; }
    virtual int GetOutfit() const { return myOutfit; }
    // A move is running.
    virtual bool IsBusy() const { return myPosition != myTargetPosition; }
    virtual void MsgTick();
    virtual void SetOffset(int position);
    virtual void SetScaleX(float scale) { myScaleX = scale; }
    virtual void SetScaleY(float scale) { myScaleY = scale; }
    virtual void SetExpression(int expression, bool immediate);
    virtual void SetPosition(short position, bool immediate);
    virtual void SetPositionAbsolute(short position, bool immediate);
    // 1 faces one way, 2 the other (mirrored).
    virtual void SetOrientation(int orientation, bool immediate);
    virtual void SetAlpha(float alpha, bool immediate);
    virtual void FadeIn(bool immediate);
    virtual void FadeOut(bool immediate);
    virtual bool IsMouthMoving();
    virtual void StopMouth();
    virtual void StopEyes();

    void CmdPlaySound(const char* name, int value) override {}
    void CmdPlaySoundLoop(const char* name, int kind) override {}
    void CmdStopSoundLoop() override {}

    void CmdSetCharacterOutfit(std::uint32_t characterId, int outfit) override {}
    void CmdSetCharacterExpression(std::uint32_t characterId, int expression,
                                   bool immediate) override;
    void CmdSetCharacterPosition(std::uint32_t characterId, short position,
                                 bool immediate) override;
    void CmdSetCharacterOrientation(std::uint32_t characterId, int orientation,
                                    bool immediate) override;
    void CmdSetCharacterAlpha(std::uint32_t characterId, double alpha, bool immediate) override;
    void CmdFadeCharacter(std::uint32_t characterId, bool fadeIn, bool immediate) override;
    void CmdPlaceInBackOf(std::uint32_t characterId, std::uint32_t otherId) override {}
    void CmdPlaceInFrontOf(std::uint32_t characterId, std::uint32_t otherId) override {}
    void CmdResetPaperdolls() override {}

    virtual void Draw();

    int GetExpression() const { return myExpression; }
    short GetPositionNow() const { return myPosition; }
    float GetAlphaNow() const { return myAlpha; }
    float GetScaleX() const { return myScaleX; }
    RenaiWidgetPaperDollExpressionFrame* GetCurrentFrame() const { return myCurrentFrame; }
    bool IsTransitionRunning() const { return myTransition != nullptr; }
    std::uint32_t GetOutfitVariable() const { return myOutfitVariable; }
    const std::map<RenaiWidgetPaperDollExpressionTransitionKey,
                   RenaiWidgetPaperDollExpressionTransition*>&
    GetTransitions() const
    {
        return myTransitions;
    }

protected:
    virtual void SetupFrames() = 0;
    virtual int AddTransition(int from, int to,
                              RenaiWidgetPaperDollExpressionTransition* transition);
    virtual void SetCurrentExpressionFrame(RenaiWidgetPaperDollExpressionFrame* frame);

    // 0: no outfit variable.
    std::uint32_t myOutfitVariable = 0;

private:
    // The command is for this doll and its outfit's variable (if any) is not 0.
    bool Gate(std::uint32_t characterId) const;
    // The key frame a running transition goes to, else the current frame.
    RenaiWidgetPaperDollExpressionKeyFrame* MouthFrame() const;
    void EndTransition();

    std::uint32_t myCharacterId;
    int myOutfit;
    int myExpression = -1;
    std::map<RenaiWidgetPaperDollExpressionTransitionKey, RenaiWidgetPaperDollExpressionTransition*>
        myTransitions;                                              // not owned
    RenaiWidgetPaperDollExpressionFrame* myCurrentFrame = nullptr;  // not owned
    RenaiWidgetPaperDollExpressionTransition* myTransition = nullptr;
    int myTransitionStep = 0;
    short myTargetPosition = -50;
    short myPosition = -50;
    float myTargetAlpha = 1.0f;
    float myAlpha = 1.0f;
    int myTransitionTick = 0;
    bool myImmediateMove = false;
    float myScaleX = 1.0f;
    float myScaleY = 1.0f;
    float myTargetScaleX = 1.0f;
    float myFlipProgress = 1.0f;

    // One count per running tween: a retarget keeps it, an immediate set or the doll's end
    // releases it.
    RenaiBusyHold myExpressionHold;
    RenaiBusyHold myPositionHold;
    RenaiBusyHold myAlphaHold;
    RenaiBusyHold myFlipHold;

    RenaiObserverRegistration<EgObserverText> myTextObserver{this};
    RenaiObserverRegistration<EgObserverAudio> myAudioObserver{this};
    RenaiObserverRegistration<EgObserverPaperdoll> myPaperdollObserver{this};
};
