/*
 * Maps a frame number to a column range of a loaded strip and draws that part, while the per-tick
 * methods of the two derived kinds decide which number is current. Both kinds drive the base
 * through SetFrameIndex, and a negative index makes drawing return early. SetImage has to run
 * before a frame has a size to draw. Playback advances only through MsgTick, so Play by itself
 * changes no shown frame.
 */
#include "Main/widgetimageflipbook.h"

#include "Datafile/datafile.h"
#include "FlipBook/flipbook.h"
#include "Main/background.h"
#include "Main/widgetpaperdollexpressionframe.h"
#include "Main/screen.h"
#include "Main/screenmanager.h"
#include "Utilities/assertion.h"

#include <cmath>

void RenaiDrawBackgroundUnder(float x, float y, float w, float h)
{
    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    RenaiScreen* screen = screens->Get(screens->GetCurrentScreen());
    RENAI_ASSERT(screen);
    RenaiBackground* background = screen->GetBackground();
    RENAI_ASSERT(background);
    // A background without a picture counts as 0 x 0 pixels.
    const RenaiImage* picture = background->myImage;
    const float width = picture != nullptr ? static_cast<float>(picture->myWidth) : 0.0f;
    const float height = picture != nullptr ? static_cast<float>(picture->myHeight) : 0.0f;
    // Position and extent are rounded separately, so the size of the source area depends on w and
    // h alone. With a picture 800 wide, x 0.25 and w 0.1 give left 200 and right 280.
    const long left = std::lroundf(width * x);
    const long top = std::lroundf(height * y);
    const long right = left + std::lroundf(width * w);
    const long bottom = top + std::lroundf(height * h);
    background->Draw(x, y, w, h, static_cast<float>(left), static_cast<float>(top),
                     static_cast<float>(right), static_cast<float>(bottom));
}

void RenaiWidgetImageFlipBook::SetImage(std::uint32_t characterId, int outfit, const char* name,
                                        int numFrames)
{
    RenaiLoadPaperDollPicture(*this, characterId, outfit, name);
    SetNumFrames(numFrames);
    // Needs the new picture and the new frame count, hence its place after both; numFrames must
    // not be 0. A later SetNumFrames alone leaves this width as it was.
    myFrameWidth = GetRelativeWidth() / static_cast<float>(GetNumFrames());
    myFrameHeight = GetRelativeHeight();
}

void RenaiWidgetImageFlipBook::DrawFrame(float x, float y, float scaleX, float scaleY)
{
    if (!IsVisible())
        return;
    const float w = scaleX * myFrameWidth;
    const float h = scaleY * myFrameHeight;
    if (myFrameIndex < 0)
        return;

    // A translucent frame is laid over the screen background alone, not over the key picture
    // already drawn beneath it.
    const float* alpha = GetAlphaPtr();
    if (alpha != nullptr && *alpha != 1.0f)
        RenaiDrawBackgroundUnder(x, y, w, h);

    const float frames = static_cast<float>(GetNumFrames());
    const float stripWidth = static_cast<float>(myWidth);
    const float index = static_cast<float>(myFrameIndex);
    // Rounding both edges by the same formula makes neighbouring frames meet without gap or
    // overlap when the strip does not divide evenly. The right column is inclusive: 100 pixels in
    // 3 frames give 0-32, 33-66 and 67-99.
    const float left = std::floor(stripWidth / frames * index + 0.5f);
    const float right = std::floor(stripWidth / frames * (index + 1.0f) + 0.5f) - 1.0f;
    Draw(x, y, w, h, left, 0.0f, right, static_cast<float>(myHeight - 1));
}

int RenaiWidgetImageFlipBook::GetFrameIndex() const
{
    return myFrameIndex;
}

void RenaiWidgetImageFlipBook::SetFrameIndex(int index)
{
    myFrameIndex = index;
}

int RenaiWidgetImageFlipBook::GetNumFrames() const
{
    return myNumFrames;
}

void RenaiWidgetImageFlipBook::SetNumFrames(int n)
{
    myNumFrames = n;
}

RenaiWidgetImageFlipBookAuto::RenaiWidgetImageFlipBookAuto(bool hideWhenIdle)
    : myHideWhenIdle(hideWhenIdle)
{
    SetFrameIndex(IdleFrame());
}

void RenaiWidgetImageFlipBookAuto::Play(int loops, int ticksPerFrame)
{
    myLoops = loops;
    myTicksPerFrame = ticksPerFrame;
}

void RenaiWidgetImageFlipBookAuto::Stop()
{
    myLoops = 0;
    myTicksPerFrame = 0;
    myTickCount = 0;
    SetFrameIndex(IdleFrame());
}

void RenaiWidgetImageFlipBookAuto::MsgTick()
{
    if (myLoops == 0)
    {
        SetFrameIndex(IdleFrame());
        myTickCount = 0;
        return;
    }
    if (myTickCount != myTicksPerFrame)
    {
        ++myTickCount;
        return;
    }
    myTickCount = 0;
    // A hiding strip steps from -1 to column 0, so with 3 frames one loop runs -1, 0, 1, 2 and is
    // blank for one hold at its start.
    SetFrameIndex(GetFrameIndex() + 1);
    if (GetFrameIndex() < GetNumFrames())
        return;
    // A negative count never runs out.
    if (myLoops > 0)
        --myLoops;
    SetFrameIndex(IdleFrame());
}

RenaiWidgetImageFlipBookSequenced::~RenaiWidgetImageFlipBookSequenced()
{
    delete myFlipBook;
}

void RenaiWidgetImageFlipBookSequenced::SetFrameIndex(int index)
{
    // With hide frame 2, logical 1 stays column 1, 2 becomes -1 and 3 becomes column 2.
    // GetFrameIndex therefore returns the column, not the logical frame.
    if (myHideFrame >= 0 && index == myHideFrame)
        index = -1;
    else if (myHideFrame >= 0 && index > myHideFrame)
        index -= 1;
    RenaiWidgetImageFlipBook::SetFrameIndex(index);
}

void RenaiWidgetImageFlipBookSequenced::SetHideIsFrameNumber(int n)
{
    myHideFrame = n;
    SetFrameIndex(0);
}

void RenaiWidgetImageFlipBookSequenced::Play(FlipBook* flipBook)
{
    // Playing the book already held must not delete it, as the pointer is kept just below.
    if (flipBook != myFlipBook)
        delete myFlipBook;
    myFlipBook = flipBook;
}

void RenaiWidgetImageFlipBookSequenced::Stop()
{
    myTickCount = 0;
    SetFrameIndex(0);
    delete myFlipBook;
    myFlipBook = nullptr;
}

void RenaiWidgetImageFlipBookSequenced::TransferTo(RenaiWidgetImageFlipBookSequenced* other)
{
    // Without this check a transfer to itself would delete the running book.
    if (other == this)
        return;
    delete other->myFlipBook;
    other->myFlipBook = myFlipBook;
    other->myTickCount = myTickCount;
    myFlipBook = nullptr;
    myTickCount = 0;
}

bool RenaiWidgetImageFlipBookSequenced::IsDone() const
{
    return myFlipBook == nullptr;
}

void RenaiWidgetImageFlipBookSequenced::MsgTick()
{
    if (myFlipBook == nullptr)
    {
        myTickCount = 0;
        return;
    }
    std::uint16_t frame = 0, duration = 0;
    // A nonzero result is taken as the end of the book: it is freed, which makes IsDone true, and
    // logical frame 0 returns.
    if (myFlipBook->GetCurrentFrame(&frame, &duration) != 0)
    {
        delete myFlipBook;
        myFlipBook = nullptr;
        myTickCount = 0;
        SetFrameIndex(0);
        return;
    }
    SetFrameIndex(frame);
    if (myTickCount >= duration)
    {
        myFlipBook->Advance();
        myTickCount = 0;
    }
    // Also runs after an advance, so the next entry starts counting at 1. From a count of 0,
    // durations of 3 show the first entry for 4 ticks and later ones for 3.
    ++myTickCount;
}
