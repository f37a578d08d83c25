// The frames a doll steps through from one expression to another, ending on the new expression's
// key frame. Between every two pictures added, a composite of both is put in; the transition owns
// those composites only.
#pragma once

#include <vector>

class RenaiWidgetPaperDollExpressionFrame;
class RenaiWidgetPaperDollExpressionFrameComposite;
class RenaiWidgetPaperDollExpressionFrameSingle;
class RenaiWidgetPaperDollExpressionKeyFrame;

struct RenaiWidgetPaperDollExpressionTransitionKey
{
    int myFrom;
    int myTo;
    bool operator<(const RenaiWidgetPaperDollExpressionTransitionKey& other) const
    {
        return myFrom != other.myFrom ? myFrom < other.myFrom : myTo < other.myTo;
    }
};

class RenaiWidgetPaperDollExpressionTransition
{
public:
    RenaiWidgetPaperDollExpressionTransition() = default;
    virtual ~RenaiWidgetPaperDollExpressionTransition();
    RenaiWidgetPaperDollExpressionTransition(const RenaiWidgetPaperDollExpressionTransition&) =
        delete;
    RenaiWidgetPaperDollExpressionTransition& operator=(
        const RenaiWidgetPaperDollExpressionTransition&) = delete;

    virtual int AddTweenFrame(RenaiWidgetPaperDollExpressionFrameSingle* single);
    virtual void SetKeyFrame(RenaiWidgetPaperDollExpressionKeyFrame* keyFrame);
    // Null past the end.
    virtual RenaiWidgetPaperDollExpressionFrame* GetTweenFrame(unsigned int index) const;
    virtual RenaiWidgetPaperDollExpressionKeyFrame* GetKeyFrame() const;
    virtual void SetAlphaPtr(float* alpha);
    // The pictures of its frames, in the order they show, then the key frame's.
    virtual void UnpackAhead();

    std::size_t GetNumFrames() const { return myFrames.size(); }

private:
    // Singles at even positions (not owned), composites at odd ones (owned).
    std::vector<RenaiWidgetPaperDollExpressionFrame*> myFrames;
    RenaiWidgetPaperDollExpressionKeyFrame* myKeyFrame = nullptr;  // not owned
};
