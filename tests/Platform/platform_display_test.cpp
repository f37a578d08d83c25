// The platform layer against a real display (Xvfb at 1024x768 in the test environment):
// windows, contexts and their hand-off between threads, display modes, the load window, the
// event loop and event translation.
#include "Platform/platform.h"
#include "Platform/platinternal.h"
#include "Platform/platlog.h"

#include <GL/gl.h>
#include "screencapture.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Filled by RecordWarning while it is the log sink. SetUp empties it, so each fixture test sees
// only its own warnings.
std::vector<std::string> theWarnings;

// Messages of other levels are dropped, so a test can demand an empty list even if the platform
// layer logs something less serious.
void RecordWarning(int level, const char* text)
{
    if (level == PlatLogWarning)
        theWarnings.push_back(text);
}

// Taken from the steady clock, so a change of the system time cannot distort the intervals the
// timer tests measure.
int64_t Now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// SDL returns null while no video driver is initialised, which counts as not X11 here.
bool IsX11()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

}  // namespace

// Brings the platform layer and its windows up and down around each test. No GL context is made
// here; tests that draw create their own. A failed assertion in SetUp skips the test body, but
// TearDown still runs.
class PlatDisplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        theWarnings.clear();
        // Set before PlatInit so that warnings given during start-up are recorded as well.
        PlatSetLogSink(&RecordWarning);
        ASSERT_TRUE(PlatInit());
        ASSERT_TRUE(PlatCreateWindows("test", 1024, 768, nullptr));
    }

    void TearDown() override
    {
        // Shut down while the sink is still in place, so messages from the shutdown do not go
        // elsewhere.
        PlatShutdown();
        PlatSetLogSink(nullptr);
    }
};

// The software renderer's options the game sets for itself, and only where the user set none.
TEST(PlatSoftwareRenderer, OptionsAreSetUnlessTheUserSetThem)
{
    // The options are looked at during PlatInit, so the layer must be down before the variables
    // are changed. This test has no fixture and starts and stops the layer itself.
    PlatShutdown();
    const char* const names[] = {"LP_NUM_THREADS", "DRAW_USE_LLVM"};
    // Each round sets one variable to 7 as the user would and removes the other. After PlatInit
    // the first must still be 7 and the other must have become 0.
    for (const char* userSet : names)
    {
        SCOPED_TRACE(userSet);
        for (const char* name : names)
            unsetenv(name);
        setenv(userSet, "7", 1);
        ASSERT_TRUE(PlatInit());
        for (const char* name : names)
        {
            const char* value = std::getenv(name);
            ASSERT_NE(value, nullptr) << name;
            EXPECT_STREQ(value, std::strcmp(name, userSet) == 0 ? "7" : "0") << name;
        }
        PlatShutdown();
    }
    // The last round leaves a 7 behind in the environment; both go back to 0 for the tests that
    // run later in this process.
    for (const char* name : names)
        setenv(name, "0", 1);
}

TEST_F(PlatDisplayTest, ContextIsHandedToAnotherThreadAndBack)
{
    ASSERT_TRUE(PlatCreateContext(800, 600, false).created);
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    // Nothing draws with the depth test; a depth buffer would only take memory.
    EXPECT_EQ(PlatGetDepthBits(), 0);
    // A GL context can be current in only one thread at a time, so this thread has to let go
    // before the loader can take it.
    ASSERT_TRUE(PlatReleaseCurrent());

    // The thread only notes its results. They are checked after join, which also makes reading
    // them here free of races, and a fatal assertion inside the lambda would leave only the
    // lambda.
    bool madeCurrent = false, hadVersion = false, released = false;
    std::thread loader([&] {
        madeCurrent = PlatMakeCurrent();
        hadVersion = glGetString(GL_VERSION) != nullptr;
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Waits until the clear has been carried out before the context is given up.
        glFinish();
        released = PlatReleaseCurrent();
    });
    loader.join();
    EXPECT_TRUE(madeCurrent);
    EXPECT_TRUE(hadVersion);
    EXPECT_TRUE(released);

    ASSERT_TRUE(PlatMakeCurrent());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint clear[4] = {};
    glGetIntegerv(GL_COLOR_CLEAR_VALUE, clear);
    // As an integer, a colour component of 1.0 reads back as a very large positive number, while a
    // fresh context would give 0 for blue.
    EXPECT_GT(clear[2], 0) << "state set on the other thread belongs to the same context";
    PlatSwapBuffers();
    PlatDestroyContext();
    EXPECT_FALSE(PlatHasContext());
    // With the context destroyed there is nothing to make current, and the call has to say so
    // instead of succeeding.
    EXPECT_FALSE(PlatMakeCurrent());
}

TEST_F(PlatDisplayTest, WindowedContextHasTheRequestedClientSize)
{
    // The sizes go down and then up to the full display size, with a new context each time, so a
    // size left over from the round before would be noticed.
    for (auto [w, h] : {std::pair{800, 600}, std::pair{640, 480}, std::pair{1024, 768}})
    {
        const PlatContextResult result = PlatCreateContext(w, h, false);
        ASSERT_TRUE(result.created);
        EXPECT_FALSE(result.fullScreen);
        PlatShowMainWindow(true);
        PlatCentreMainWindow();
        EXPECT_TRUE(PlatIsMainWindowVisible());
        int cw = 0, ch = 0;
        PlatGetMainWindowSize(&cw, &ch);
        EXPECT_EQ(cw, w);
        EXPECT_EQ(ch, h);
        GLint viewport[4] = {};
        // GL sets the first viewport of a context from the window it is made current on, so this
        // checks the drawing area independently of the size the platform layer reports.
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], w);
        EXPECT_EQ(viewport[3], h);
        PlatShowMainWindow(false);
        EXPECT_FALSE(PlatIsMainWindowVisible());
        PlatDestroyContext();
    }
    EXPECT_TRUE(theWarnings.empty());
}

TEST_F(PlatDisplayTest, FullScreenNeedsAnExactModeElseRunsWindowedWithAWarning)
{
    int dw = 0, dh = 0;
    PlatGetDisplaySize(&dw, &dh);
    // The rest of the test depends on this display size: 640x480 must have no exact mode and
    // 1024x768 must have one.
    ASSERT_EQ(dw, 1024);
    ASSERT_EQ(dh, 768);

    PlatContextResult result = PlatCreateContext(640, 480, true);
    ASSERT_TRUE(result.created);
    EXPECT_FALSE(result.fullScreen);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(theWarnings.size(), 1u);
    EXPECT_NE(theWarnings[0].find("640x480"), std::string::npos);
    PlatShowMainWindow(true);
    int w = 0, h = 0;
    PlatGetMainWindowSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // Asked again while the window is showing, when a mode switch would be in effect.
    PlatGetDisplaySize(&dw, &dh);
    EXPECT_EQ(dw, 1024) << "the display mode is left alone";
    PlatShowMainWindow(false);
    PlatDestroyContext();

    // Drops the expected 640x480 warning so that the check below covers only the second request.
    theWarnings.clear();
    result = PlatCreateContext(1024, 768, true);
    ASSERT_TRUE(result.created);
    EXPECT_TRUE(result.fullScreen);
    EXPECT_TRUE(theWarnings.empty());
    PlatShowMainWindow(true);
    PlatGetMainWindowSize(&w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    PlatShowMainWindow(false);
    PlatDestroyContext();

    // The next run in a window leaves full screen.
    result = PlatCreateContext(800, 600, false);
    ASSERT_TRUE(result.created);
    PlatGetMainWindowSize(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
}

namespace {

// Passed to RecordTimer as its data pointer. Times are in milliseconds from Now(). The caller has
// to set start before the loop runs, since the stop time counts from it.
struct TimerRecord
{
    std::vector<int64_t> calls;
    int64_t stopAfterMs = 1000;
    // Counted from 0; the default of -1 matches no call.
    int stallCall = -1;  // the call that sleeps 100 ms
    int64_t start = 0;
};

// Notes the time of each call, stalls once if told to, and ends the loop when the time is up.
void RecordTimer(void* data)
{
    auto* record = static_cast<TimerRecord*>(data);
    const int64_t now = Now();
    record->calls.push_back(now);
    // The call is already in the list, so its index is size - 1: with stallCall 2, the third call
    // sleeps.
    if (static_cast<int>(record->calls.size()) - 1 == record->stallCall)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Uses the time taken before the sleep, so a stall does not count until the following call.
    if (now - record->start >= record->stopAfterMs)
        PlatQuitLoop();
}

}  // namespace

TEST_F(PlatDisplayTest, TimerRunsAt50HzFromTheFirstCallAndQuitEndsTheLoop)
{
    TimerRecord record;
    record.start = Now();
    // No event callback is given; the loop has to run with the timer alone.
    PlatRunLoop(nullptr, &RecordTimer, &record, 20);
    ASSERT_FALSE(record.calls.empty());
    EXPECT_LT(record.calls.front() - record.start, 10) << "the first call comes at once";
    // A loaded machine may skip a slot now and then, so the rate is read from the median interval;
    // there are never more calls than slots.
    int inFirstSecond = 0;
    for (int64_t t : record.calls)
        inFirstSecond += t - record.calls.front() < 1000;
    // Slots at 0, 20, ... 980 ms make 50 calls; one more is allowed for rounding and jitter.
    EXPECT_LE(inFirstSecond, 51);
    std::vector<int64_t> intervals;
    for (size_t i = 1; i < record.calls.size(); ++i)
        intervals.push_back(record.calls[i] - record.calls[i - 1]);
    ASSERT_GE(intervals.size(), 10u);
    // Only the middle element is sure to be in its sorted place afterwards, which is all the
    // median needs. The order of the others is lost, so calls, not intervals, must be used for
    // anything about sequence.
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    EXPECT_NEAR(intervals[intervals.size() / 2], 20, 2);
    // The callback asks to quit only after 1000 ms, so an earlier last call would mean the loop
    // ended by itself.
    EXPECT_GE(record.calls.back() - record.start, 1000);
}

TEST_F(PlatDisplayTest, LateTimerCallIsNotFollowedByABurst)
{
    TimerRecord record;
    record.stopAfterMs = 300;
    record.stallCall = 2;
    record.start = Now();
    PlatRunLoop(nullptr, &RecordTimer, &record, 20);
    // Fatal, because the checks below index up to calls[5].
    ASSERT_GT(record.calls.size(), 6u);
    // After the 100 ms stall one call follows at once, then the 20 ms rhythm resumes.
    EXPECT_GE(record.calls[3] - record.calls[2], 100);
    // 15 instead of 20 leaves room for a call that comes slightly late and shortens the next
    // interval.
    EXPECT_GE(record.calls[4] - record.calls[3], 15);
    EXPECT_GE(record.calls[5] - record.calls[4], 15);
    // Calls at 0, 20 and 40 ms, then after the stall at 140, 160, ... 300 make 12; one is spare.
    // Catching up on the missed slots would give about 16.
    EXPECT_LE(record.calls.size(), 13u);
}

// The load window as it appears on the X display.
namespace {

// A copy of a screen area, stored row by row from the top. At does no range check, so callers keep
// x below w and y below h.
struct Capture
{
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    uint32_t At(int x, int y) const { return pixels[y * w + x]; }
};

Capture CaptureLoadWindow()
{
    Capture capture;
    int x = 0, y = 0;
    PlatGetLoadWindowGeometry(&x, &y, &capture.w, &capture.h);
    // If the screen cannot be read the picture becomes plain white. White is neither ink nor bar
    // fill, so Analyse finds no bar and the test fails at its barTop check, and pixels still has
    // the size At expects.
    if (!CaptureScreen(x, y, capture.w, capture.h, &capture.pixels))
        capture.pixels.assign(size_t(capture.w) * capture.h, 0xffffff);
    return capture;
}

// Blue has to lead red by more than 60 and green by more than 30. 0x2060c0 passes (192 against 32
// and 96); white and greys fail because their channels are equal.
bool IsBarFill(uint32_t p)
{
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return b > r + 60 && b > g + 30;
}

// Dark in all three channels, which covers both the text and the frame of the bar. A strong blue
// of 140 or more is not ink, so bright bar fill is not mistaken for text.
bool IsInk(uint32_t p)
{
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return r < 140 && g < 140 && b < 140;
}

// What Analyse measured. barTop stays -1 when no bar was found, and the other values then mean
// nothing, so tests look at barTop first.
struct LoadWindowLook
{
    int barTop = -1, barBottom = -1;  // rows holding bar fill
    double fillFraction = 0.0;        // of the bar's inner width
    int inkAbove = 0, inkBelow = 0;   // text pixels above and below the bar
};

// Finds the frame of the bar, follows it down to its lower edge, measures the fill along one row
// and counts the ink outside. barTopHint is the row where the search starts; it keeps the text
// above the bar from being taken for the frame.
LoadWindowLook Analyse(const Capture& c, int barTopHint)
{
    LoadWindowLook look;
    // The bar's frame: the row of the longest run of ink, at or below the hint.
    int frameLeft = -1, frameRight = -1, frameRow = -1;
    for (int y = barTopHint; y < c.h && frameRow < 0; ++y)
    {
        int left = -1, right = -1;
        for (int x = 0; x < c.w; ++x)
            if (IsInk(c.At(x, y)))
            {
                if (left < 0)
                    left = x;
                right = x;
            }
        // The first row whose outermost ink pixels lie more than half the window apart is taken as
        // the frame's top, and the search stops there. What lies between those two pixels is not
        // looked at.
        if (left >= 0 && right - left > c.w / 2)
        {
            frameRow = y;
            frameLeft = left;
            frameRight = right;
        }
    }
    if (frameRow < 0)
        return look;
    int frameBottom = frameRow;
    // The left side of the frame is an unbroken column of ink, so walking down it ends at the
    // bottom edge.
    while (frameBottom + 1 < c.h && IsInk(c.At(frameLeft, frameBottom + 1)))
        ++frameBottom;
    // One row halfway down stands for the whole bar, as far as possible from the frame's top and
    // bottom edges.
    const int middle = (frameRow + frameBottom) / 2;
    int filled = 0;
    for (int x = frameLeft + 1; x < frameRight; ++x)
        filled += IsBarFill(c.At(x, middle));
    // The frame's own columns are left out of both numbers. With the frame at 10 and 210 there are
    // 199 inner columns, and 100 filled ones give about 0.50.
    look.fillFraction = double(filled) / (frameRight - frameLeft - 1);
    look.barTop = frameRow;
    look.barBottom = frameBottom;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (IsInk(c.At(x, y)) && (y < frameRow - 1 || y > frameBottom + 1))
                (y < frameRow ? look.inkAbove : look.inkBelow)++;
    return look;
}

// Handles events for at least ms milliseconds, giving the window time to appear or be redrawn
// before a screenshot. Each event goes through PlatTranslateEvent as in normal running, but the
// result is thrown away.
void PumpEvents(int ms)
{
    const int64_t end = Now() + ms;
    SDL_Event event;
    while (Now() < end)
    {
        while (SDL_PollEvent(&event))
        {
            PlatEvent translated;
            PlatTranslateEvent(event, &translated);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

TEST_F(PlatDisplayTest, LoadWindowShowsTheBarAndBothTexts)
{
    if (!IsX11())
        GTEST_SKIP() << "needs an X display to take a screenshot";
    PlatSetLoadWindowProgress(50, "Loading main datafile...", "12 out of 223");
    PlatShowLoadWindow(true);
    EXPECT_TRUE(PlatIsLoadWindowVisible());
    PumpEvents(200);
    // The search starts at row 35, below the major text and above the bar.
    LoadWindowLook look = Analyse(CaptureLoadWindow(), 35);
    ASSERT_GE(look.barTop, 0) << "no progress bar on screen";
    EXPECT_NEAR(look.fillFraction, 0.5, 0.02);
    EXPECT_GT(look.inkAbove, 40) << "major text";
    EXPECT_GT(look.inkBelow, 40) << "minor text";

    // Full bar with empty texts: the text drawn before has to be gone, not merely painted over in
    // part.
    PlatSetLoadWindowProgress(100, "", "");
    PumpEvents(100);
    look = Analyse(CaptureLoadWindow(), 35);
    EXPECT_NEAR(look.fillFraction, 1.0, 0.02);
    EXPECT_EQ(look.inkAbove, 0);
    EXPECT_EQ(look.inkBelow, 0);

    // A negative value has to show as an empty bar, and a null text as no text.
    PlatSetLoadWindowProgress(-5, "x", nullptr);
    PumpEvents(100);
    look = Analyse(CaptureLoadWindow(), 35);
    // 0.0 is also what Analyse returns when it finds no bar; the ink found above in the next check
    // shows that it did find one.
    EXPECT_EQ(look.fillFraction, 0.0);
    EXPECT_GT(look.inkAbove, 0);
    EXPECT_EQ(look.inkBelow, 0);

    PlatShowLoadWindow(false);
    EXPECT_FALSE(PlatIsLoadWindowVisible());
}

// Hiding frees the window; showing it again brings back the progress and texts it had, as
// often as the game asks.
TEST_F(PlatDisplayTest, LoadWindowShownAgainAfterHiding)
{
    if (!IsX11())
        GTEST_SKIP() << "needs an X display to take a screenshot";
    // Set once, before the window is first shown, and not repeated. The picture at the end can be
    // right only if the values outlive the window.
    PlatSetLoadWindowProgress(30, "Loading main datafile...", "3 out of 10");
    for (int round = 0; round < 2; ++round)
    {
        PlatShowLoadWindow(true);
        PumpEvents(100);
        PlatShowLoadWindow(false);
        EXPECT_FALSE(PlatIsLoadWindowVisible());
        EXPECT_EQ(PlatInternalLoadWindow(), nullptr) << "a hidden load window keeps no window";
        // Start at -1 so that the zeros below must have been written by the call. The null
        // pointers stand for values the caller does not want.
        int w = -1, h = -1;
        PlatGetLoadWindowGeometry(nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }

    PlatShowLoadWindow(true);
    ASSERT_TRUE(PlatIsLoadWindowVisible());
    PumpEvents(200);
    const LoadWindowLook look = Analyse(CaptureLoadWindow(), 35);
    ASSERT_GE(look.barTop, 0) << "no progress bar on screen";
    EXPECT_NEAR(look.fillFraction, 0.3, 0.02);
    EXPECT_GT(look.inkAbove, 40) << "major text";
    EXPECT_GT(look.inkBelow, 40) << "minor text";
    PlatShowLoadWindow(false);
}

// Event translation: SDL events addressed to the main window, and what the client receives.
namespace {

// Builds a key event by hand. The tests pass it straight to PlatTranslateEvent or push it into
// SDL's queue. The main window must exist, because its ID is what marks the event as meant for the
// client.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode key, Uint16 mod = 0, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(PlatInternalMainWindow());
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

SDL_Event ButtonEvent(Uint32 type, Uint8 button, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(PlatInternalMainWindow());
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Takes the window as a parameter, unlike the other builders, so that a test can also address the
// load window.
SDL_Event WindowEvent(SDL_Window* window, Uint8 what)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window);
    e.window.event = what;
    return e;
}

SDL_Event TextEvent(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(PlatInternalMainWindow());
    // Copies at most one byte less than the field holds; the struct was zeroed, so the text stays
    // terminated even when it is cut.
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

SDL_Event WheelEvent(float y, Uint32 direction)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(PlatInternalMainWindow());
    e.wheel.y = static_cast<Sint32>(y);
    e.wheel.preciseY = y;
    e.wheel.direction = direction;
    return e;
}

}  // namespace

TEST_F(PlatDisplayTest, KeysAreTranslatedAndModifierKeysAloneAreDropped)
{
    PlatEvent out;
    ASSERT_TRUE(PlatTranslateEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_M), &out));
    EXPECT_EQ(out.kind, PlatEventKind::KeyDown);
    EXPECT_EQ(out.scanCode, 50);
    EXPECT_FALSE(out.repeat);
    EXPECT_EQ(out.modifiers, 0u);

    ASSERT_TRUE(PlatTranslateEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, 0, 1), &out));
    EXPECT_EQ(out.scanCode, 156);
    EXPECT_TRUE(out.repeat);

    ASSERT_TRUE(PlatTranslateEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_S, KMOD_LCTRL), &out));
    EXPECT_EQ(out.kind, PlatEventKind::KeyUp);
    EXPECT_EQ(out.scanCode, 31);
    // Control has to arrive as two modifiers at once, so client code may test for either one.
    EXPECT_EQ(out.modifiers, uint32_t(PlatModCommand | PlatModControl));

    ASSERT_TRUE(PlatTranslateEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12, KMOD_LSHIFT), &out));
    // F12 is not in the key table and gives the fallback code 58, yet the event is still
    // delivered.
    EXPECT_EQ(out.scanCode, 58);
    EXPECT_EQ(out.modifiers, uint32_t(PlatModShift));

    // Modifier keys also map to 58, so they cannot be told from F12 by the translated code; the
    // translation has to look at the SDL key itself.
    for (SDL_Scancode key : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LALT,
                             SDL_SCANCODE_LGUI, SDL_SCANCODE_CAPSLOCK})
        EXPECT_FALSE(PlatTranslateEvent(KeyEvent(SDL_KEYDOWN, key, KMOD_CTRL), &out)) << key;

    SDL_Event toLoadWindow = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A);
    // The same key press, but not addressed to the main window, must not reach the client.
    toLoadWindow.key.windowID = SDL_GetWindowID(PlatInternalLoadWindow());
    EXPECT_FALSE(PlatTranslateEvent(toLoadWindow, &out));
}

TEST_F(PlatDisplayTest, MouseTextFocusAndCloseAreTranslated)
{
    PlatEvent out;
    struct ButtonCase
    {
        Uint8 sdl;
        int expected;
    };
    for (ButtonCase c : {ButtonCase{SDL_BUTTON_LEFT, PlatButtonPrimary},
                         ButtonCase{SDL_BUTTON_RIGHT, PlatButtonSecondary},
                         ButtonCase{SDL_BUTTON_MIDDLE, PlatButtonOther}})
    {
        ASSERT_TRUE(PlatTranslateEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, c.sdl, 12, 34), &out));
        EXPECT_EQ(out.kind, PlatEventKind::MouseDown);
        EXPECT_EQ(out.button, c.expected);
        EXPECT_EQ(out.x, 12);
        EXPECT_EQ(out.y, 34);
    }
    ASSERT_TRUE(PlatTranslateEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 2), &out));
    EXPECT_EQ(out.kind, PlatEventKind::MouseUp);

    ASSERT_TRUE(PlatTranslateEvent(WheelEvent(2.0f, SDL_MOUSEWHEEL_NORMAL), &out));
    EXPECT_EQ(out.kind, PlatEventKind::MouseWheel);
    EXPECT_FLOAT_EQ(out.wheel, 2.0f);
    // SDL marks the direction as flipped when the values have the opposite sign, so 1.0 has to
    // come out as -1.0.
    ASSERT_TRUE(PlatTranslateEvent(WheelEvent(1.0f, SDL_MOUSEWHEEL_FLIPPED), &out));
    EXPECT_FLOAT_EQ(out.wheel, -1.0f);
    EXPECT_FALSE(PlatTranslateEvent(WheelEvent(0.0f, SDL_MOUSEWHEEL_NORMAL), &out))
        << "horizontal only";

    struct TextCase
    {
        const char* text;
        uint32_t codePoint;
    };
    // Texts of one to four UTF-8 bytes. For c3 a9 the low bits 3 and 29 (hex) combine to 3 x 40 +
    // 29 = e9. The third text carries an extra "!": only its first character is reported.
    for (TextCase c : {TextCase{"a", 'a'}, TextCase{"\xc3\xa9", 0xe9},
                       TextCase{"\xe2\x82\xac!", 0x20ac}, TextCase{"\xf0\x9f\x98\x80", 0x1f600}})
    {
        ASSERT_TRUE(PlatTranslateEvent(TextEvent(c.text), &out)) << c.text;
        EXPECT_EQ(out.kind, PlatEventKind::Text);
        EXPECT_EQ(out.codePoint, c.codePoint);
    }
    // c3 announces a second byte that never comes, so there is no character to report and the
    // event is dropped.
    EXPECT_FALSE(PlatTranslateEvent(TextEvent("\xc3"), &out)) << "cut sequence";
    EXPECT_FALSE(PlatTranslateEvent(TextEvent("\x80x"), &out)) << "stray continuation byte";

    SDL_Window* main = PlatInternalMainWindow();
    struct WindowCase
    {
        Uint8 sdl;
        PlatEventKind kind;
    };
    for (WindowCase c : {WindowCase{SDL_WINDOWEVENT_FOCUS_GAINED, PlatEventKind::FocusGained},
                         WindowCase{SDL_WINDOWEVENT_FOCUS_LOST, PlatEventKind::FocusLost},
                         WindowCase{SDL_WINDOWEVENT_CLOSE, PlatEventKind::Close},
                         WindowCase{SDL_WINDOWEVENT_LEAVE, PlatEventKind::PointerLeft}})
    {
        ASSERT_TRUE(PlatTranslateEvent(WindowEvent(main, c.sdl), &out));
        EXPECT_EQ(out.kind, c.kind);
    }
    EXPECT_FALSE(
        PlatTranslateEvent(WindowEvent(PlatInternalLoadWindow(), SDL_WINDOWEVENT_CLOSE), &out))
        << "the load window cannot be closed";

    SDL_Event quit{};
    // A quit event belongs to no window, so the check on the window ID must not hold it back.
    quit.type = SDL_QUIT;
    ASSERT_TRUE(PlatTranslateEvent(quit, &out));
    EXPECT_EQ(out.kind, PlatEventKind::Quit);
}

TEST_F(PlatDisplayTest, LoopDeliversTranslatedEventsBetweenTimerCalls)
{
    struct Seen
    {
        std::vector<PlatEvent> events;
        int timerCalls = 0;
    } seen;
    // Both events are queued before the loop starts, the Escape press to be delivered and the lone
    // Control key to be dropped.
    SDL_Event key = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    SDL_Event control = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RCTRL);
    ASSERT_EQ(SDL_PushEvent(&control), 1);

    // The callbacks are plain function pointers and cannot capture, so both reach the shared
    // record through the data pointer.
    PlatRunLoop([](const PlatEvent& event,
                   void* data) { static_cast<Seen*>(data)->events.push_back(event); },
                [](void* data) {
                    if (++static_cast<Seen*>(data)->timerCalls == 3)
                        PlatQuitLoop();
                },
                &seen, 20);
    EXPECT_EQ(seen.timerCalls, 3);
    int escapes = 0;
    // The display may add events of its own, such as a focus change, so the test counts Escape
    // presses and not the total.
    for (const PlatEvent& e : seen.events)
    {
        EXPECT_NE(e.scanCode, PlatScanUnmapped) << "a lone modifier key reached the client";
        escapes += e.kind == PlatEventKind::KeyDown && e.scanCode == PlatScanEscape;
    }
    EXPECT_EQ(escapes, 1);
}

TEST_F(PlatDisplayTest, TerminationSignalArrivesAsAQuitEvent)
{
    struct State
    {
        int timerCalls = 0;
        bool quitSeen = false;
    } state;
    PlatRunLoop(
        [](const PlatEvent& event, void* data) {
            if (event.kind == PlatEventKind::Quit)
            {
                static_cast<State*>(data)->quitSeen = true;
                PlatQuitLoop();
            }
        },
        [](void* data) {
            auto* s = static_cast<State*>(data);
            // The signal is raised from the first timer call, when the loop is certain to be
            // running. The fiftieth call, after about a second, ends the loop anyway, so a lost
            // signal fails the test instead of hanging it.
            if (++s->timerCalls == 1)
                raise(SIGTERM);
            else if (s->timerCalls == 50)
                PlatQuitLoop();
        },
        &state, 20);
    EXPECT_TRUE(state.quitSeen);
    // Shows that the quit event ended the loop, not the emergency stop.
    EXPECT_LT(state.timerCalls, 50);
}
