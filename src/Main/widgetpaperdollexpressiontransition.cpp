/*
 * Builds the list of frames shown between two expressions and hands them out by index.
 * AddTweenFrame puts a blend of neighbours between every two singles, and the key frame is kept
 * apart from the list. The singles and the key frame belong to the caller and must outlive the
 * transition.
 */
#include "Main/widgetpaperdollexpressiontransition.h"

#include "Main/widgetpaperdollexpressionframe.h"
#include "Main/widgetpaperdollexpressionkeyframe.h"

RenaiWidgetPaperDollExpressionTransition::~RenaiWidgetPaperDollExpressionTransition()
{
    // Starts at 1 and steps by 2 to reach just the composites; deleting an even entry would free a
    // frame owned elsewhere.
    for (std::size_t i = 1; i < myFrames.size(); i += 2)
        delete myFrames[i];
}

int RenaiWidgetPaperDollExpressionTransition::AddTweenFrame(
    RenaiWidgetPaperDollExpressionFrameSingle* single)
{
    // Adding A, B and C yields A, AB, B, BC, C. The last entry is always a single at this point,
    // which is what makes the cast below valid.
    if (!myFrames.empty())
    {
        auto* composite = new RenaiWidgetPaperDollExpressionFrameComposite();
        composite->SetImages(
            static_cast<RenaiWidgetPaperDollExpressionFrameSingle*>(myFrames.back()), single);
        myFrames.push_back(composite);
    }
    myFrames.push_back(single);
    return 0;
}

void RenaiWidgetPaperDollExpressionTransition::SetKeyFrame(
    RenaiWidgetPaperDollExpressionKeyFrame* keyFrame)
{
    myKeyFrame = keyFrame;
}

RenaiWidgetPaperDollExpressionFrame* RenaiWidgetPaperDollExpressionTransition::GetTweenFrame(
    unsigned int index) const
{
    return index < myFrames.size() ? myFrames[index] : nullptr;
}

RenaiWidgetPaperDollExpressionKeyFrame* RenaiWidgetPaperDollExpressionTransition::GetKeyFrame()
    const
{
    return myKeyFrame;
}

void RenaiWidgetPaperDollExpressionTransition::SetAlphaPtr(float* alpha)
{
    // The key frame gets the pointer here only if it was also added as a tween frame.
    for (RenaiWidgetPaperDollExpressionFrame* frame : myFrames)
        frame->SetAlphaPtr(alpha);
}

void RenaiWidgetPaperDollExpressionTransition::UnpackAhead()
{
    for (RenaiWidgetPaperDollExpressionFrame* frame : myFrames)
        frame->UnpackFrameAhead();
    if (myKeyFrame != nullptr)
        myKeyFrame->UnpackFrameAhead();
}
