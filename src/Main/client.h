// The application object: brings the game up and takes it down. Each run sizes the main window,
// creates the OpenGL context, starts the data files and a load thread that builds the game state
// while the load window shows its progress, then runs the event loop (fixed 20 ms ticks, frames,
// input) until the player quits, and cleans up. A run is repeated when a display change asks for
// it.
#pragma once

#include "Main/singleton.h"
#include "Main/workerthreads.h"
#include "Platform/platevent.h"
#include "Thread/thread.h"
#include "Toolkit/framechange.h"

#include <CEGUI/Vector.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CEGUI {
class Image;
class OpenGLRenderer;
class System;
}  // namespace CEGUI
class RenaiEngine;
class RenaiResourceProvider;
class RenaiInputRecorder;
class RenaiFrameTimes;
class RenaiInputScript;
struct DfObject;

class RenaiClient : public RenaiSingleton<RenaiClient>
{
public:
    // Options for automated runs: a screenshot of the frame drawn after a number of ticks of the
    // main window, a quit after a number of ticks, one run-again cycle before that quit, and a
    // pause at the start of loading; scripted input run after each tick, a recorder of the input
    // and the loop's own timing (none owned).
    struct TestOptions
    {
        int screenshotAfterTicks = 0;
        std::string screenshotPath;
        int quitAfterTicks = 0;
        int reruns = 0;  // run-again cycles before that quit; each run logs its memory
        int loadDelayMs = 0;
        int64_t seed = -1;  // the client's random seed; -1 takes one from the clock
        RenaiInputScript* inputScript = nullptr;
        RenaiInputRecorder* inputRecorder = nullptr;
        RenaiFrameTimes* frameTimes = nullptr;  // times every pass of the loop when given
    };

    using TickFunction = std::function<void()>;

    ~RenaiClient();

    // 0 after the last run, -1 when the windows cannot be set up.
    int Run();
    // Hides the main window and ends the event loop; asked for while the load thread still runs,
    // it is carried out as soon as loading has finished.
    void Quit();
    void SetShouldRunAgain() { myRunAgain = true; }
    bool ShouldRunAgain() const { return myRunAgain; }

    static std::string GetAppDataPath();
    // Whether the story still keeps the opening movie from the extras; story data without its
    // extras item is fatal.
    static bool IsOpeningMovieLocked(RenaiEngine& engine);

    void SetProgressBar(int value);
    void SetProgressTextMajor(const char* text);
    void SetProgressTextMinor(const char* text);

    // Steps of a run.
    void CheckConfig();
    void InitGameStatePre();
    // Starts the run's unpacking and memory-return threads; CleanupGameState joins them.
    void StartWorkerThreads() { myWorkers.Start(); }
    int InitGameState();
    void CleanupGameState();
    void InitOpenGL() const;

    // The main loop.
    void OnTimer();
    void Update();
    void RenderScene();
    // Whether the next frame can differ from the window's picture (Toolkit/framechange.h); a
    // frame that would repeat it is not drawn. Ends the frame's bookkeeping when it is drawn and
    // keeps what it must draw again for GetFrameDamage.
    bool IsFrameDue();
    const RenaiFrameDamage& GetFrameDamage() const { return myFrameDamage; }
    void ResetTicks() { myResetTicks = true; }
    void HandleEvent(const PlatEvent& event);

    void MouseDisable();
    void MouseEnable();
    bool IsMouseDisabled() const { return myMouseDisabled; }
    void VolumeShortcutEnable() { myVolumeShortcutEnabled = true; }
    void VolumeShortcutDisable() { myVolumeShortcutEnabled = false; }
    bool IsVolumeShortcutEnabled() const { return myVolumeShortcutEnabled; }

    void SetTestOptions(const TestOptions& options) { myTestOptions = options; }
    // The next frame drawn is written to path as a PNG.
    void RequestScreenshot(const std::string& path);
    bool IsScreenshotPending() const { return myScreenshotDue; }
    int64_t GetTickAccumulator() const { return myTickAccumulator; }

    // Seams of the loop: the per-tick calls in order, and the frame, redraw and time-pulse
    // steps. Empty functions restore the game's own.
    void SetTickFunctions(std::vector<TickFunction> ticks);
    void SetFrameFunctions(std::function<void()> render, std::function<bool()> redrawPending,
                           std::function<void(float)> timePulse);

    // Window actions the load thread posts for the timer: load window 0 none, 1 show, 2 hide;
    // main window 0 none, 1 show and start updating, 2 hide and stop updating. 0 leaves an action
    // that is still pending in place.
    void PostWindowActions(int loadWindowAction, int mainWindowAction);
    bool IsUpdating() const { return myDoUpdate; }

    struct Progress
    {
        int value = 0;
        std::string major;
        std::string minor;
    };
    Progress GetProgress() const;

    // Per-object progress of the main datafile load; user is the client.
    static void DataFileLoadCallback(DfObject* object, void* client);
    // The bar range the main datafile load reports into.
    void BeginDataFileProgress(int start, int end, int threshold, int total);

private:
    friend class RenaiSingleton<RenaiClient>;
    RenaiClient();

    static void* LoadThreadFunction(void* client);
    static void EventHandler(const PlatEvent& event, void* client);
    static void TimerHandler(void* client);

    // The story engine's part of a run, in one place.
    int InitEngine();
    void DeinitEngine();

    void DoQuit();
    void RunTick();
    void KeyboardModifiers(uint32_t modifiers);
    void ForwardMouseButton(int platButton, uint32_t modifiers, bool down);
    void TakeScreenshotIfDue();
    // Nothing that draws changes from tick to tick without saying where: no fade or mover, and a
    // still screen.
    bool IsSceneStill();
    void DrawScene();
    void CheckFrameDrawnByArea();

    bool myRunAgain = true;
    CEGUI::System* mySystem = nullptr;
    CEGUI::OpenGLRenderer* myRenderer = nullptr;
    RenaiResourceProvider* myResourceProvider = nullptr;
    bool myFontsCreated = false;
    bool myEngineInitialized = false;
    bool myDataFilesInitialized = false;
    bool myVolumeShortcutEnabled = true;
    bool myWasMutedOnFocusLoss = false;
    bool myMouseDisabled = false;
    int64_t myLastTime = 0;
    int64_t myLastMemoryReturn = 0;  // when Update last gave freed memory back
    int64_t myTickAccumulator = 0;
    int64_t myRenderAccumulator = 0;
    int64_t myTickDuration = 20;
    int64_t myRenderInterval = 20;
    bool myResetTicks = false;
    int myProgressStart = 0;
    int myProgressEnd = 0;
    int myProgressThreshold = 0;
    int myProgressTotal = 0;
    int myProgressCount = 0;

    // Shared with the load thread under myProgressMutex.
    Mutex myProgressMutex;
    int myProgressValue = 0;
    char myProgressTextMajor[80] = {};
    char myProgressTextMinor[80] = {};
    int myLoadWindowAction = 0;
    int myMainWindowAction = 0;
    bool myLoading = false;      // a load thread runs and has not posted its last actions
    bool myQuitPending = false;  // a quit asked for while loading

    // Main thread only.
    bool myDoUpdate = false;
    bool myIgnoreNextMouseButtonUp = false;
    int64_t myFocusGainedTick = -1;  // tick of the last focus gain, -1 once a click counted
    bool myIsCursorShown = true;
    bool myWindowActive = false;
    uint32_t myOldModifiers = 0;

    std::vector<TickFunction> myTicks;
    std::function<void()> myRender;
    std::function<bool()> myRedrawPending;
    std::function<void(float)> myTimePulse;

    RenaiWorkerThreads myWorkers;  // the run's worker threads
    TestOptions myTestOptions;
    int myTicksShown = 0;  // ticks since the main window was shown in this run
    bool myScreenshotDue = false;
    bool myWatchingToolkit = false;   // toolkit changes mark frames (Toolkit/framechange.h)
    bool myLastFrameStill = false;    // the last frame drawn was drawn in a still scene
    unsigned long myFramesShown = 0;  // frames drawn that changed the window
    bool myWindowBlack = false;       // the last of them showed the fader's black alone
    bool myLastFrameHidden = false;  // the last frame drawn was the fader's black, nothing under it
    struct CursorState
    {
        bool visible = false;
        const CEGUI::Image* image = nullptr;
        CEGUI::Vector2f position;
        bool operator==(const CursorState& other) const
        {
            return visible == other.visible && image == other.image && position == other.position;
        }
    };
    CursorState myDrawnCursor;  // the toolkit's cursor at the last check
    RenaiFrameArea myDrawnCursorArea{0, 0, 0, 0};
    RenaiFrameDamage myFrameDamage;              // of the last frame found due
    std::vector<RenaiFrameRect> myFrameRects;    // drawn in the last frame
    std::vector<RenaiFrameRect> myChangedRects;  // changed in the last frame drawn by areas
    std::vector<RenaiFrameRect> myFrameCopies;   // copied to the window in the last frame
    bool myToolkitMarked = false;  // the toolkit's windows marked changes since the last frame
    std::string myScreenshotPath;
    int myRerunsDone = 0;
};
