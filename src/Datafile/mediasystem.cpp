// Allegro's own system drivers on Linux are a poor fit for a game that takes its window and input
// from SDL: the X driver opens an X connection of its own and polls it from a background thread
// that wakes every millisecond, and the none driver has neither a timer nor sound. This one is the
// X driver without X: it loads the Unix modules (the ALSA sound driver), uses the pthreads timer,
// and runs the background functions (the sound driver's update) from a thread of its own every
// 10 ms, as Allegro's does, but sleeping between rounds and not at all while nothing is registered.
#include "Datafile/mediasystem.h"

#include "Datafile/dfinternal.h"
#include "Utilities/workers.h"

#include <allegro/platform/aintunix.h>
#include <pthread.h>

#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr auto kBackgroundPeriod = std::chrono::milliseconds(10);
constexpr int kMaxBackgroundFunctions = 16;

// Allegro's background functions run with this state's mutex held, as they did under Allegro's
// "interrupt" mutex: disabling interrupts waits for a round in progress to end.
struct DfBackground
{
    std::mutex mutex;
    std::condition_variable changed;
    bg_func functions[kMaxBackgroundFunctions] = {};
    int disabled = 0;
    bool alive = false;
    std::thread thread;
    std::thread::id threadId;
};

// Never destroyed: Allegro's exit handler, which stops the thread, may run after static
// destructors.
DfBackground& theBackground = *new DfBackground;

bool AnyBackgroundFunction()
{
    for (bg_func function : theBackground.functions)
        if (function)
            return true;
    return false;
}

bool OnBackgroundThread()
{
    return std::this_thread::get_id() == theBackground.threadId;
}

void BackgroundLoop()
{
    WorkerThreadSetName("sound-mixer");
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);

    DfBackground& b = theBackground;
    std::unique_lock<std::mutex> lock(b.mutex);
    auto due = std::chrono::steady_clock::now() + kBackgroundPeriod;
    while (b.alive)
    {
        if (!AnyBackgroundFunction())
        {
            b.changed.wait(lock, [&] { return !b.alive || AnyBackgroundFunction(); });
            due = std::chrono::steady_clock::now() + kBackgroundPeriod;
            continue;
        }
        if (b.changed.wait_until(lock, due, [&] { return !b.alive; }))
            break;
        b.changed.wait(lock, [&] { return !b.alive || b.disabled == 0; });
        if (!b.alive)
            break;
        for (bg_func function : b.functions)
            if (function)
                function(1);
        // A late round (a stalled machine) is not made up for with a burst of rounds.
        const auto now = std::chrono::steady_clock::now();
        due += kBackgroundPeriod;
        if (due < now)
            due = now + kBackgroundPeriod;
    }
}

int BackgroundInit()
{
    DfBackground& b = theBackground;
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        for (bg_func& function : b.functions)
            function = nullptr;
        b.disabled = 0;
        b.alive = true;
    }
    try
    {
        b.thread = std::thread(BackgroundLoop);
    }
    catch (const std::system_error&)
    {
        b.alive = false;
        return -1;
    }
    b.threadId = b.thread.get_id();
    return 0;
}

void BackgroundExit()
{
    DfBackground& b = theBackground;
    if (!b.thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        b.alive = false;
    }
    b.changed.notify_all();
    b.thread.join();
    b.threadId = {};
}

int RegisterUnlocked(bg_func function)
{
    for (bg_func& slot : theBackground.functions)
        if (!slot)
        {
            slot = function;
            return 0;
        }
    return -1;
}

int UnregisterUnlocked(bg_func function)
{
    for (bg_func& slot : theBackground.functions)
        if (slot == function)
        {
            slot = nullptr;
            return 0;
        }
    return -1;
}

int BackgroundRegister(bg_func function)
{
    if (OnBackgroundThread())
        return RegisterUnlocked(function);
    int result;
    {
        std::lock_guard<std::mutex> lock(theBackground.mutex);
        result = RegisterUnlocked(function);
    }
    theBackground.changed.notify_all();
    return result;
}

// From a background function itself (a driver shutting down), the mutex is already held.
int BackgroundUnregister(bg_func function)
{
    if (OnBackgroundThread())
        return UnregisterUnlocked(function);
    std::lock_guard<std::mutex> lock(theBackground.mutex);
    return UnregisterUnlocked(function);
}

void BackgroundEnable()
{
    if (OnBackgroundThread())
    {
        --theBackground.disabled;
        return;
    }
    bool wake;
    {
        std::lock_guard<std::mutex> lock(theBackground.mutex);
        wake = --theBackground.disabled == 0;
    }
    if (wake)
        theBackground.changed.notify_all();
}

void BackgroundDisable()
{
    if (OnBackgroundThread())
    {
        ++theBackground.disabled;
        return;
    }
    std::lock_guard<std::mutex> lock(theBackground.mutex);
    ++theBackground.disabled;
}

int BackgroundDisabled()
{
    if (OnBackgroundThread())
        return theBackground.disabled;
    std::lock_guard<std::mutex> lock(theBackground.mutex);
    return theBackground.disabled;
}

bg_manager theBackgroundManager = {
    1,
    BackgroundInit,
    BackgroundExit,
    BackgroundRegister,
    BackgroundUnregister,
    BackgroundEnable,
    BackgroundDisable,
    BackgroundDisabled,
};

_DRIVER_INFO theTimerDrivers[] = {
    {TIMERDRV_UNIX_PTHREADS, &timerdrv_unix_pthreads, TRUE},
    {0, nullptr, 0},
};
_DRIVER_INFO theNoDrivers[] = {{0, nullptr, 0}};

bool theModulesLoaded = false;

void MediaSystemExit()
{
    if (_unix_bg_man == &theBackgroundManager)
    {
        theBackgroundManager.exit();
        _unix_bg_man = nullptr;
    }
    if (theModulesLoaded)
    {
        _unix_unload_modules();
        _unix_driver_lists_shutdown();
        theModulesLoaded = false;
    }
}

int MediaSystemInit()
{
    _unix_read_os_type();
    _unix_driver_lists_init();
    _unix_load_modules(SYSTEM_NONE);  // the sound drivers; modules for X see no X system
    theModulesLoaded = true;
    _unix_bg_man = &theBackgroundManager;
    if (theBackgroundManager.init() != 0)
    {
        _unix_bg_man = nullptr;
        MediaSystemExit();
        return -1;
    }
    return 0;
}

_DRIVER_INFO* NoDrivers()
{
    return theNoDrivers;
}
_DRIVER_INFO* DigiDrivers()
{
    return _unix_digi_driver_list ? _unix_digi_driver_list : theNoDrivers;
}
_DRIVER_INFO* MidiDrivers()
{
    return _unix_midi_driver_list ? _unix_midi_driver_list : theNoDrivers;
}
_DRIVER_INFO* TimerDrivers()
{
    return theTimerDrivers;
}

SYSTEM_DRIVER theMediaSystem = {
    SYSTEM_NONE,
    empty_string,
    empty_string,
    "Media only",
    MediaSystemInit,
    MediaSystemExit,
    _unix_get_executable_name,
    _unix_find_resource,
    nullptr,  // set_window_title
    nullptr,  // set_close_button_callback
    nullptr,  // message
    nullptr,  // assert
    nullptr,  // save_console_state
    nullptr,  // restore_console_state
    nullptr,  // create_bitmap
    nullptr,  // created_bitmap
    nullptr,  // create_sub_bitmap
    nullptr,  // created_sub_bitmap
    nullptr,  // destroy_bitmap
    nullptr,  // read_hardware_palette
    nullptr,  // set_palette_range
    nullptr,  // get_vtable
    nullptr,  // set_display_switch_mode
    nullptr,  // display_switch_lock
    nullptr,  // desktop_color_depth
    nullptr,  // get_desktop_resolution
    nullptr,  // get_gfx_safe_mode
    _unix_yield_timeslice,
    _unix_create_mutex,
    _unix_destroy_mutex,
    _unix_lock_mutex,
    _unix_unlock_mutex,
    NoDrivers,  // graphics, keyboard, mouse and joystick come from the platform layer
    DigiDrivers,
    MidiDrivers,
    NoDrivers,
    NoDrivers,
    NoDrivers,
    TimerDrivers,
};

// The error variable Allegro is started with. Allegro writes it from whichever thread reads a
// file, so it must not be the starting thread's errno: a loader thread would overwrite that
// thread's errno between one of its calls and the check of the result (a lost X connection).
int theAllegroErrno = 0;

}  // namespace

int DfInstallMediaSystem()
{
    // Allegro picks its system driver from its own table by id; the media system stands in the
    // none driver's row for the one call.
    _DRIVER_INFO* row = nullptr;
    for (_DRIVER_INFO* info = _system_driver_list; info->driver; ++info)
        if (info->id == SYSTEM_NONE)
            row = info;
    if (!row)
        return -1;
    void* const none = row->driver;
    row->driver = &theMediaSystem;
    const int result = install_allegro(SYSTEM_NONE, &theAllegroErrno, atexit);
    row->driver = none;
    return result;
}

int DfInstallNoneSystem()
{
    return install_allegro(SYSTEM_NONE, &theAllegroErrno, atexit);
}

bool DfIsMediaSystemRunning()
{
    return system_driver == &theMediaSystem;
}
