#!/usr/bin/env python3
"""Start-up time, memory and CPU of the real game under Xvfb (README, "Benchmarks").

Each scenario starts the game RUNS times on a private Xvfb 1024x768 server with Mesa's llvmpipe and
an ALSA null device, drives it with an input script, and samples /proc while it runs: CPU time of
the game and of the X server, the game's wake-ups (voluntary context switches of all its threads)
and its peak resident memory (VmHWM). Markers are log lines or screenshots the script writes;
every window is timed from the moment the marker was seen. Each run is followed by a second start
with the X server's damage reports watched, for the frames and pixels sent to the window: watching
them costs the X server more than the game's copies do, so only the X server's CPU with the watcher
comes from that start besides them. The "idle" scenario keeps the menu for a minute.
Every start has its own empty shader cache, as on a first start: Mesa keeps its cache under the
home folder of the password database, not under HOME, so a shared one would be warm from the
second start on. --warm-cache shares one among the runs, filled by a start before them.
Prints median, minimum and maximum.
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

POLL = 0.01

MENU_READY = "wait log 1500 Showing screen: layouts/entry.layout\nwait idle 300\nfocus\n"
NEW_GAME = ("key Down\nkey Return\nwait log 1500 Showing screen: layouts/mainWindow.layout\n"
            "wait idle 300\n")
NEXT_LINE = "+10 wait window 900 textboxroot/textbox/idle\nclick 512 690\n"
# The opening's six character panels, each taken once it has slid in.
PANELS = "".join(f"wait window 600 {panel}\n+40 click {panel}/{button}\n" for panel, button in (
    ("chargenname", "buttonNext"), ("chargenbirthday", "buttonNext"),
    ("chargenblood", "buttonNext"), ("chargenstats", "buttonNext"),
    ("chargenquirks", "buttonNext"), ("chargenoverview", "buttonDone")))
# A new game to the start of the first school day, through the welcome, its panels and question.
TO_THE_SCHOOL_DAY = (MENU_READY + NEW_GAME + "+5 click Rest\nwait log 600 Starting Event: 0xe033e2ef\n" +
                     NEXT_LINE * 2 + PANELS + NEXT_LINE +
                     "+30 wait idle 300\nmove 285 658\n+5 click 285 658\n" +
                     NEXT_LINE + "+120 click 512 690\n"
                     "wait log 600 Activating main screen shower\nwait idle 600\n+5 click Rest\n"
                     "wait log 600 Starting Event: 0xa4ff2fd7\n")
# The school day as the game's own test plays it, its screenshots left out: Yui, Alice and Aya
# come in with a line each, two more lines, the timed question runs out, and Aya's face changes
# with the next line.
SPOKEN = "wait window 600 textboxroot/textbox/idle\n+77 key Return\n"
SCHOOL_DAY = ("wait log 600 Loading: VOICEYUIHELLO0_LIP\nwait log 300 Loading thread done.\n"
              "+17 " + SPOKEN + ("+5 " + SPOKEN) * 2 +
              "+5 wait window 600 textboxroot/textbox/idle\n+30 key Return\n" * 2 +
              "wait window 600 textboxroot/textbox/chatbubble\n"
              "+420 expect-window textboxroot/textbox/idle hidden\n"
              "wait window 300 textboxroot/textbox/idle\n+60 key Return\n"
              "+29 wait window 600 textboxroot/textbox/idle\n")
# A new game saved to slot 2 as it begins, for the Continue and Load scenarios.
SAVE_TO_SLOT_2 = ("+30 click rightPanel/System\n+30 click system/menu/saveButton\n"
                  "wait log 1500 Showing screen: layouts/file.layout\nwait window 100 file\n"
                  "+60 click 512 400\n+30 click 512 400\nwait idle 300\n"
                  "key Down\nkey Tab\ntext Measured\nkey Return\nwait log 100 Saved slot 2.\n"
                  "quit\n")
# The game screen after Continue or Load, left alone until it is still, then a screenshot.
GAME_SHOWN = ("wait log 1500 Showing screen: layouts/mainWindow.layout\nwait idle 600\n"
              "+25 screenshot {dir}/shown.png\n+50 quit\n")
MENU_SCRIPT = ("wait log 1500 Showing screen: layouts/entry.layout\nscreenshot {dir}/first.png\n"
               "wait idle 300\nscreenshot {dir}/stable.png\n+800 quit\n")
MENU_MARKERS = {"first": ("file", "first.png"), "stable": ("file", "stable.png")}
# The idle menu over its first minute: the whole of it and each tenth of it, timed from half a
# second after the screenshot, whose own frame is copied whole (the script's check draws it so).
IDLE_WINDOWS = [("idle menu, 0-60 s", "stable", 0.5, 60.0)] + [
    (f"idle menu, {start}-{start + 10} s", "stable", start + 0.5, 10.0)
    for start in range(0, 60, 10)]

# name: settings.conf text, script (with {dir}), markers, windows; "fresh" starts from an empty
# profile (the opening movie plays first), the others from one that has seen it.
# A marker is ("log", TEXT) or ("file", NAME in {dir}). A window is (name, marker, offset, end)
# with end either seconds after the start or the name of a later marker.
SCENARIOS = {
    "menu": {
        "settings": "",
        "script": MENU_SCRIPT,
        "markers": MENU_MARKERS,
        "windows": [("menu idle", "stable", 2.0, 5.0)],
        "memory": ("stable", 10.0),
    },
    "idle": {
        "settings": "",
        "script": MENU_SCRIPT.replace("+800 quit", "+3150 quit"),
        "markers": MENU_MARKERS,
        "windows": IDLE_WINDOWS,
    },
    "first": {
        "fresh": True,
        "settings": "",
        "script": MENU_SCRIPT,
        "markers": MENU_MARKERS,
        "windows": [],
    },
    "text": {
        "settings": "TextBoxScrollSpeed = 0\n",
        "script": MENU_READY + NEW_GAME +
                  "+10 click leftPanel/Study\n"
                  "wait log 600 Starting Event: 0xe033e2ef\n"
                  "wait window 600 textboxroot/textbox/idle\n"
                  "+15 click textboxroot/textbox\n"
                  "+1 screenshot {dir}/typing.png\n"
                  "wait window 900 textboxroot/textbox/idle\n"
                  "screenshot {dir}/waiting.png\n+350 quit\n",
        "markers": {"typing": ("file", "typing.png"), "waiting": ("file", "waiting.png")},
        "windows": [("line typing", "typing", 0.3, "waiting"),
                    ("waiting for a click", "waiting", 0.5, 5.0)],
    },
    "panel": {
        "settings": "",
        "script": MENU_READY + NEW_GAME + "screenshot {dir}/panel.png\n+350 quit\n",
        "markers": {"panel": ("file", "panel.png")},
        "windows": [("new game, waiting for an activity", "panel", 0.5, 5.0)],
    },
    "scene": {
        "settings": "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n",
        "script": TO_THE_SCHOOL_DAY + NEXT_LINE * 2 +
                  "+10 wait window 900 textboxroot/textbox/idle\n"
                  "screenshot {dir}/dolls.png\n+350 quit\n",
        "markers": {"dolls": ("file", "dolls.png")},
        "windows": [("three dolls and a shower", "dolls", 0.5, 5.0)],
        "memory": ("dolls", 5.5),
    },
    # Every pass of the loop timed by the game itself, from the school day's start to the
    # screenshot after Aya's face change (whose own pass is left out). Without the damage watcher.
    "day": {
        "settings": "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n",
        "script": TO_THE_SCHOOL_DAY + SCHOOL_DAY + "+30 screenshot {dir}/after.png\n+100 quit\n",
        "markers": {"after": ("file", "after.png")},
        "windows": [],
        "memory": ("after", 1.0),
        "frames": ("Starting Event: 0xa4ff2fd7", "Screenshot written."),
        "watched": False,
    },
    # Every pass from the game screen's first frame after New Game to the first activity chosen
    # after the welcome and its six character panels; the pass that leaves the menu apart.
    "week": {
        "settings": "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n",
        "script": TO_THE_SCHOOL_DAY + "+50 quit\n",
        "markers": {"chosen": ("log", "Starting Event: 0xa4ff2fd7")},
        "windows": [],
        "frames": ("Showing screen: layouts/mainWindow.layout", "Starting Event: 0xa4ff2fd7",
                   "pass that leaves the menu"),
        "watched": False,
    },
    # The same from the menu's Continue, and from its Load through the file screen, to the game
    # screen of a new game's save, still. Load's passes begin at the file screen.
    "continue": {
        "saved": True,
        "settings": "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n",
        "script": MENU_READY + "+15 move mainWindow/continueButton\n"
                  "+15 click mainWindow/continueButton\n" + GAME_SHOWN,
        "markers": {"shown": ("file", "shown.png")},
        "windows": [],
        "frames": ("Showing screen: layouts/mainWindow.layout", "Screenshot written.",
                   "pass that leaves the menu"),
        "watched": False,
    },
    "load": {
        "saved": True,
        "settings": "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n",
        "script": MENU_READY + "+15 move mainWindow/loadButton\n+15 click mainWindow/loadButton\n"
                  "wait log 1500 Showing screen: layouts/file.layout\nwait window 100 file\n"
                  "+60 click 512 400\n+30 click 512 400\nwait idle 300\n"
                  "expect-window file/fileselect enabled\n+10 key Return\n" + GAME_SHOWN,
        "markers": {"shown": ("file", "shown.png")},
        "windows": [],
        "frames": ("Showing screen: layouts/file.layout", "Screenshot written.",
                   "pass that leaves the menu"),
        "watched": False,
    },
}

# The figures' targets, by scenario: each is met while the figure stays below it.
TARGETS = {
    ("menu", "peak memory VmHWM (MiB)"): 120.0,
    ("scene", "peak memory VmHWM (MiB)"): 136.0,
    ("day", "peak memory VmHWM (MiB)"): 136.0,
    ("day", "passes over two ticks (40 ms)"): 0.5,
    ("day", "share of passes over one tick (%)"): 1.0,
}
for _name in ("week", "continue", "load"):
    TARGETS[(_name, "passes with over two ticks of game-thread CPU, the screen moving")] = 0.5


def cpu_snapshot(pid):
    """On-CPU time of each of the process's threads, in seconds, from the scheduler's nanosecond
    counts: /proc's clock ticks (10 ms) are too coarse for an idle figure of 0.010 core."""
    snapshot = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                snapshot[task] = int(f.read().split()[0]) / 1e9
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return snapshot


def cpu_used(before, after):
    """Seconds on the CPU between two snapshots: threads that began meanwhile count whole, and a
    thread that ended meanwhile counts nothing (its last count went with it)."""
    return sum(seconds - before.get(task, 0.0) for task, seconds in after.items())


def wakeups(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


def resident_by_mapping(pid, most=12):
    """Resident memory (Rss, KiB) by mapped file, anonymous memory as one, largest first."""
    totals = {}
    mapping = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5:
                name = fields[5] if len(fields) > 5 else "[anonymous]"
                mapping = os.path.basename(name) if name.startswith("/") else name
            elif fields[0] == "Rss:":
                totals[mapping] = totals.get(mapping, 0) + int(fields[1])
    ranked = sorted(totals.items(), key=lambda item: -item[1])
    rest = sum(kib for _, kib in ranked[most:])
    return ranked[:most] + [("the rest", rest), ("all", sum(totals.values()))]


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


class Display:
    """A private Xvfb server; its process id is sampled as the X server's share."""

    def __init__(self, folder):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(folder, "xvfb.log"), "w"))
        os.close(write_end)
        with os.fdopen(read_end) as f:
            self.name = ":" + f.readline().strip()
        for _ in range(100):
            if subprocess.run(["xdpyinfo", "-display", self.name], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)

    def close(self):
        self.process.terminate()
        self.process.wait()


def environment(folder, display, cache=None):
    """The game's environment; its shader cache is CACHE, or a new empty one in FOLDER."""
    home = os.path.join(folder, "home")
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
    env = dict(os.environ, HOME=home, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1",
               GALLIUM_DRIVER="llvmpipe", XDG_DATA_HOME=os.path.join(folder, "data"),
               XDG_CONFIG_HOME=os.path.join(folder, "config"),
               MESA_SHADER_CACHE_DIR=cache or os.path.join(folder, "shader-cache"))
    env.pop("ALLEGRO", None)
    env.pop("MESA_SHADER_CACHE_DISABLE", None)
    env.pop("MESA_GLSL_CACHE_DISABLE", None)
    return env


def prepare_profile(args, folder, script_text="wait log 1500 Showing screen: "
                                             "layouts/entry.layout\nquit\n"):
    """A profile that has seen the opening, so later starts go straight to the menu; or one
    that a start on SCRIPT_TEXT brought further."""
    display = Display(folder)
    try:
        script = os.path.join(folder, "first.txt")
        with open(script, "w") as f:
            f.write(script_text)
        subprocess.run([args.game, "--resources", args.content, "--test-input", script],
                       env=environment(folder, display.name, args.cache), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300, check=True)
    finally:
        display.close()
    # The start kept its shader cache in the profile, which each run would get a copy of.
    for path in ("home", "xvfb.log", "first.txt", "shader-cache"):
        target = os.path.join(folder, path)
        if os.path.isdir(target):
            shutil.rmtree(target)
        elif os.path.exists(target):
            os.remove(target)


def prepare_saved_profile(args, profile, folder):
    """The profile with a new game saved to slot 2 as it begins."""
    shutil.copytree(profile, folder)
    config = os.path.join(folder, "config", "BrenmoorQuennary")
    os.makedirs(config, exist_ok=True)
    write_settings(os.path.join(config, "settings.conf"), SCENARIOS["continue"]["settings"])
    prepare_profile(args, folder, MENU_READY + NEW_GAME + SAVE_TO_SLOT_2)
    os.remove(os.path.join(folder, "data", "BrenmoorQuennary", "log.txt"))


def setting_key(line):
    """The key a settings line sets, None for a comment or a blank line."""
    text = line.strip()
    if not text or text.startswith("#") or "=" not in text:
        return None
    return text.split("=", 1)[0].strip()


def write_settings(path, settings):
    """The scenario's settings in place of the profile's lines for the same keys: the game keeps
    the first line of a key and ignores the rest."""
    wanted = {setting_key(line): line for line in settings.splitlines() if setting_key(line)}
    lines = []
    if os.path.exists(path):
        with open(path) as f:
            lines = [line for line in f.read().splitlines() if setting_key(line) not in wanted]
    with open(path, "w") as f:
        f.write("".join(line + "\n" for line in lines + list(wanted.values())))


def ignored_settings(log_text):
    """The game's log line about settings lines it ignored (a key given again, or a line it cannot
    read): the run did not have the settings it was meant to have. None when there is none."""
    for line in log_text.splitlines():
        if "settings.conf" in line and "not understood" in line:
            return line.strip()
    return None


TICK_MS = 20.0
FRAME_COLUMNS = ("start_ms", "ticks", "tick_wall_us", "tick_cpu_us", "frame", "frame_wall_us",
                 "frame_cpu_us", "pass_wall_us", "pass_cpu_us", "log_lines_before",
                 "log_lines_after", "script_line", "shown")
# What the window shows after a pass (the "shown" column).
SHOWN_BLACK, SHOWN_UNCHANGED, SHOWN_CHANGED = 0, 1, 2
# A long pass stands on a still screen when the window changed neither in this long before it
# nor in this long after it: nothing that moved stopped for it, nothing that began jumped.
STILL_AROUND_MS = 100.0


def read_passes(text):
    """The game's --test-frame-times file: a dict of FRAME_COLUMNS per pass of its loop."""
    passes = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split()
        if len(fields) != len(FRAME_COLUMNS):
            raise MeasureError(f"frame times line {number} has {len(fields)} fields: {line!r}")
        passes.append({name: float(value) if name == "start_ms" else int(value)
                       for name, value in zip(FRAME_COLUMNS, fields)})
    return passes


def percentile(values, share):
    """The nearest-rank percentile: the smallest value at least that share of them do not pass."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def screen_under(passes, index):
    """What the window showed while passes[index] ran: "black" when the pass before left it
    black, "still" when no pass changed it from STILL_AROUND_MS before this one began to
    STILL_AROUND_MS after it ended, else "moving"."""
    if index > 0 and passes[index - 1]["shown"] == SHOWN_BLACK:
        return "black"
    began = passes[index]["start_ms"]
    ended = began + passes[index]["pass_wall_us"] / 1000
    for other in passes:
        if other["shown"] != SHOWN_CHANGED or other is passes[index]:
            continue
        other_end = other["start_ms"] + other["pass_wall_us"] / 1000
        if other_end > began - STILL_AROUND_MS and other["start_ms"] < ended + STILL_AROUND_MS:
            return "moving"
    return "still"


def frame_figures(passes, log_text, script_text, start_text, end_text, opening=None):
    """The passes from the log line holding start_text to the first one after it holding
    end_text, the pass that wrote that line left out: how many took over one and over two ticks
    (wall time, and the game thread's CPU time on a screen that moves), the 99th percentile and
    the longest, and each one over a tick with where it fell (seconds from the first pass, the
    last log line and the script line run before it) and on what screen. With opening named,
    the pass that wrote the start line is given too, under that name."""
    log = log_text.splitlines()
    script = script_text.splitlines()
    start = next((i for i, line in enumerate(log) if start_text in line), None)
    if start is None:
        raise MeasureError(f"the log has no line with {start_text!r}")
    end = next((i for i in range(start + 1, len(log)) if end_text in log[i]), len(log))
    # Lines before a pass are counted, so the start line is written once the count passes it.
    window = [p for p in passes
              if p["log_lines_before"] > start and p["log_lines_after"] <= end]
    if not window:
        raise MeasureError(f"no pass between {start_text!r} and {end_text!r}")
    screens = {id(p): screen_under(passes, i) for i, p in enumerate(passes)
               if p["pass_wall_us"] > TICK_MS * 1000}
    long_cpu = [p for p in window if p["pass_cpu_us"] > 2 * TICK_MS * 1000]
    walls = [p["pass_wall_us"] / 1000 for p in window]
    over_one = [p for p in window if p["pass_wall_us"] > TICK_MS * 1000]
    figures = {
        "passes of the loop": len(window),
        "passes over one tick (20 ms)": len(over_one),
        "passes over two ticks (40 ms)": sum(1 for w in walls if w > 2 * TICK_MS),
        "share of passes over one tick (%)": 100.0 * len(over_one) / len(window),
        "99th percentile pass (ms)": percentile(walls, 0.99),
        "longest pass (ms)": max(walls),
        "longest pass, game-thread CPU (ms)": max(window, key=lambda p: p["pass_wall_us"])[
            "pass_cpu_us"] / 1000,
        # What the game itself asks of a pass, whatever else the machine runs meanwhile.
        "most game-thread CPU in a pass (ms)": max(p["pass_cpu_us"] for p in window) / 1000,
        "passes with over a tick of game-thread CPU": sum(
            1 for p in window if p["pass_cpu_us"] > TICK_MS * 1000),
        "passes with over two ticks of game-thread CPU": len(long_cpu),
        "passes with over two ticks of game-thread CPU, the screen moving": sum(
            1 for p in long_cpu if screens.get(id(p)) == "moving"),
        "passes over two ticks, the screen moving": sum(
            1 for p in window
            if p["pass_wall_us"] > 2 * TICK_MS * 1000 and screens.get(id(p)) == "moving"),
    }
    if opening:
        opener = next((i for i, p in enumerate(passes)
                       if p["log_lines_before"] <= start < p["log_lines_after"]), None)
        if opener is not None:
            figures[f"{opening} (ms)"] = passes[opener]["pass_wall_us"] / 1000
            figures[f"{opening}, game-thread CPU (ms)"] = passes[opener]["pass_cpu_us"] / 1000
            figures[f"{opening}, on a black screen (1 yes, 0 no)"] = (
                1 if screen_under(passes, opener) == "black" else 0)
            # The black screen it ends: what was done there (made ready for the next screen).
            black = []
            for i in range(opener - 1, 0, -1):
                if passes[i - 1]["shown"] != SHOWN_BLACK:
                    break
                black.append(passes[i])
            longest = max(black, key=lambda p: p["pass_wall_us"], default=None)
            figures[f"{opening}: longest pass on the black screen before it (ms)"] = (
                longest["pass_wall_us"] / 1000 if longest else 0.0)
            figures[f"{opening}: longest pass on the black screen before it, game-thread CPU "
                    "(ms)"] = longest["pass_cpu_us"] / 1000 if longest else 0.0
    first = window[0]["start_ms"]
    long_passes = []
    for p in over_one:
        before = p["log_lines_before"]
        line = p["script_line"]
        long_passes.append({
            "at_s": (p["start_ms"] - first) / 1000,
            "wall_ms": p["pass_wall_us"] / 1000, "cpu_ms": p["pass_cpu_us"] / 1000,
            "ticks": p["ticks"], "tick_ms": p["tick_wall_us"] / 1000,
            "tick_cpu_ms": p["tick_cpu_us"] / 1000, "frame_ms": p["frame_wall_us"] / 1000,
            "frame_cpu_ms": p["frame_cpu_us"] / 1000,
            "log_line": log[before - 1].strip() if 0 < before <= len(log) else "",
            "script_line": line,
            "script_text": script[line - 1].strip() if 0 < line <= len(script) else "",
            "screen": screens[id(p)],
        })
    return figures, long_passes


def describe_long_pass(p):
    return (f"{p['wall_ms']:.1f} ms (CPU {p['cpu_ms']:.1f}) at {p['at_s']:.2f} s, "
            f"screen {p['screen']}: "
            f"{p['ticks']} tick(s) {p['tick_ms']:.1f} ms (CPU {p['tick_cpu_ms']:.1f}), "
            f"frame {p['frame_ms']:.1f} ms (CPU {p['frame_cpu_ms']:.1f}); "
            f"after script line {p['script_line']} ({p['script_text']}) "
            f"and log line {p['log_line']!r}")


def target_note(scenario, key, values):
    """How many runs met the figure's target, empty when it has none."""
    target = TARGETS.get((scenario, key))
    if target is None:
        return ""
    met = sum(1 for value in values if value < target)
    return f"; target below {target:g}: met in {met} of {len(values)} runs"


class Damage:
    """tools/measure/xdamage.c watching the game's windows: the frames copied to them, those that
    covered a whole window, their pixels and the copies."""

    def __init__(self, program, pid, display):
        self.process = subprocess.Popen([program, str(pid)], env=dict(os.environ, DISPLAY=display),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def totals(self):
        self.process.stdin.write("?\n")
        self.process.stdin.flush()
        return [int(value) for value in self.process.stdout.readline().split()]

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class MeasureError(Exception):
    pass


def run_once(args, scenario, profile, folder, watched, long_passes=None):
    """One start of the game; a watched start gives only what the damage reports count. The
    passes over a tick of a scenario timing its frames go to long_passes."""
    if scenario.get("fresh"):
        os.makedirs(folder, exist_ok=True)
    else:
        shutil.copytree(profile, folder, dirs_exist_ok=True)
    config = os.path.join(folder, "config", "BrenmoorQuennary")
    os.makedirs(config, exist_ok=True)
    if scenario["settings"]:
        write_settings(os.path.join(config, "settings.conf"), scenario["settings"])
    script = os.path.join(folder, "script.txt")
    with open(script, "w") as f:
        f.write(scenario["script"].format(dir=folder))
    log_path = os.path.join(folder, "data", "BrenmoorQuennary", "log.txt")
    if os.path.exists(log_path):
        os.remove(log_path)

    frames_path = os.path.join(folder, "frames.txt")
    command = [args.game, "--resources", args.content, "--test-input", script]
    if scenario.get("frames") and not watched:
        command += ["--test-frame-times", frames_path]
    display = Display(folder)
    results = {}
    try:
        start = time.monotonic()
        game = subprocess.Popen(command, env=environment(folder, display.name, args.cache),
                                stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(folder, "stderr.txt"), "w"))
        damage = Damage(args.damage, game.pid, display.name) if watched else None
        seen = {}
        log_text = ""
        pending = list(scenario["windows"])
        open_windows = {}
        memory = scenario.get("memory")
        deadline = start + args.timeout
        while time.monotonic() < deadline and game.poll() is None:
            now = time.monotonic()
            if os.path.exists(log_path):
                with open(log_path, errors="replace") as f:
                    log_text = f.read()
            for name, (kind, what) in scenario["markers"].items():
                if name in seen:
                    continue
                if (kind == "log" and what in log_text) or (
                        kind == "file" and os.path.exists(os.path.join(folder, what))):
                    seen[name] = now
            for window in list(pending):
                name, marker, offset, _ = window
                if marker in seen and now >= seen[marker] + offset:
                    open_windows[name] = (window, now, cpu_snapshot(game.pid),
                                          cpu_snapshot(display.process.pid), wakeups(game.pid),
                                          damage.totals() if damage else None)
                    pending.remove(window)
            for name, (window, began, cpu, xcpu, wake, drawn) in list(open_windows.items()):
                end = window[3]
                done = (now >= began + end) if isinstance(end, float) else end in seen
                if done:
                    span = now - began
                    if damage:
                        frames, wholes, pixels, copies = [
                            b - a for a, b in zip(drawn, damage.totals())]
                        results[name + ": frames copied to the window per second"] = frames / span
                        results[name + ": copies to the window per second"] = copies / span
                        results[name + ": whole-window frames per second"] = wholes / span
                        results[name + ": pixels sent to the window per second (millions)"] = (
                            pixels / span / 1e6)
                        results[name + ": X server CPU with the damage watcher (cores)"] = (
                            cpu_used(xcpu, cpu_snapshot(display.process.pid)) / span)
                    else:
                        results[name + ": game CPU (cores)"] = cpu_used(
                            cpu, cpu_snapshot(game.pid)) / span
                        results[name + ": X server CPU (cores)"] = cpu_used(
                            xcpu, cpu_snapshot(display.process.pid)) / span
                        results[name + ": game wake-ups per second"] = (
                            wakeups(game.pid) - wake) / span
                    del open_windows[name]
            if memory and memory[0] in seen and now >= seen[memory[0]] + memory[1]:
                if not watched:
                    results["peak memory VmHWM (MiB)"] = status_kib(game.pid, "VmHWM") / 1024
                    if args.smaps:
                        for mapping, kib in resident_by_mapping(game.pid):
                            results[f"resident now, {mapping} (MiB)"] = kib / 1024
                memory = None
            if (not pending and not open_windows and memory is None and
                    len(seen) == len(scenario["markers"])):
                break
            time.sleep(POLL)
        for name in ("first", "stable"):
            if name in seen and not watched:
                label = {"first": "start to the first menu frame (s)",
                         "stable": "start to a stable menu (s)"}[name]
                results[label] = seen[name] - start
        if game.poll() is None:
            game.terminate()
        try:
            game.wait(timeout=30)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()
        if damage:
            damage.close()
        if os.path.exists(log_path):
            with open(log_path, errors="replace") as f:
                log_text = f.read()
        ignored = ignored_settings(log_text)
        if ignored:
            raise MeasureError(f"the game ignored settings in {folder}: {ignored}")
        missing = ([w[0] for w in pending] + list(open_windows) +
                   [m for m in scenario["markers"] if m not in seen])
        if missing:
            print(f"  run in {folder} did not reach: {', '.join(missing)}", file=sys.stderr)
        elif scenario.get("frames") and not watched:
            with open(frames_path) as f:
                passes = read_passes(f.read())
            with open(script) as f:
                script_text = f.read()
            figures, found = frame_figures(passes, log_text, script_text, *scenario["frames"])
            results.update(figures)
            if long_passes is not None:
                long_passes.extend(found)
    finally:
        display.close()
    return results


def build_floor(work):
    """tools/measure/glfloor.c, built with the system's C compiler, SDL2 and GL."""
    return build_tool(work, "glfloor", ["sdl2", "gl"])


def build_tool(work, name, packages):
    """tools/measure/NAME.c, built with the system's C compiler and those pkg-config packages."""
    here = os.path.dirname(os.path.abspath(__file__))
    program = os.path.join(work, name)
    flags = subprocess.run(["pkg-config", "--cflags", "--libs"] + packages, check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["cc", "-O2", os.path.join(here, name + ".c"), "-o", program] + flags,
                   check=True)
    return program


def run_floor(program, quads, folder, cache):
    """CPU of the bare program drawing QUADS full-screen quads a frame, from 1 s to 5 s."""
    os.makedirs(folder, exist_ok=True)
    display = Display(folder)
    try:
        # Drawn on one thread, as the game asks of the software renderer.
        env = dict(environment(folder, display.name, cache), LP_NUM_THREADS="0")
        process = subprocess.Popen([program, str(quads), "6"], env=env)
        time.sleep(1.0)
        began = time.monotonic()
        cpu, xcpu, wake = (cpu_snapshot(process.pid), cpu_snapshot(display.process.pid),
                           wakeups(process.pid))
        time.sleep(4.0)
        span = time.monotonic() - began
        label = f"bare GL frame, clear and {quads} full-screen quads"
        results = {
            f"{label}: CPU (cores)": cpu_used(cpu, cpu_snapshot(process.pid)) / span,
            f"{label}: X server CPU (cores)": cpu_used(
                xcpu, cpu_snapshot(display.process.pid)) / span,
            f"{label}: wake-ups per second": (wakeups(process.pid) - wake) / span,
        }
        process.wait(timeout=30)
    finally:
        display.close()
    return results


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(root, "build-measure"),
                        help="build folder (Release, no sanitizers)")
    parser.add_argument("--content", help="content folder (default: the build folder's)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=180.0, help="seconds a run may take")
    parser.add_argument("--keep", action="store_true", help="keep the runs' folders")
    parser.add_argument("--warm-cache", action="store_true",
                        help="one shader cache for all runs, filled by a start before them, "
                             "in place of an empty one per start")
    parser.add_argument("--smaps", action="store_true",
                        help="with the peak memory, the resident memory by mapping (smaps)")
    parser.add_argument("scenarios", nargs="*", default=list(SCENARIOS) + ["floor"])
    args = parser.parse_args()
    args.game = os.path.join(args.build, "src", "Main", "brenmoor")
    args.content = args.content or os.path.join(args.build, "content")
    for name in args.scenarios:
        if name not in SCENARIOS and name != "floor":
            parser.error(f"unknown scenario {name}; known: {', '.join(SCENARIOS)}, floor")

    work = tempfile.mkdtemp(prefix="bq-measure.")
    try:
        profile = os.path.join(work, "profile")
        os.makedirs(profile)
        args.cache = os.path.join(work, "shader-cache") if args.warm_cache else None
        args.damage = build_tool(work, "xdamage", ["x11", "xdamage"])
        prepare_profile(args, profile)
        saved = os.path.join(work, "profile-saved")
        if any(SCENARIOS.get(name, {}).get("saved") for name in args.scenarios):
            prepare_saved_profile(args, profile, saved)
        print(f"load average before: {' '.join(open('/proc/loadavg').read().split()[:3])}; "
              f"{os.cpu_count()} cores")
        print("shader cache: " + ("warm, one for all runs, filled by a start of each scenario "
                                  "before its runs" if args.warm_cache else
                                  "empty at every start (a new one per start)"))
        for name in args.scenarios:
            samples = {}
            program = build_floor(work) if name == "floor" else None
            if args.warm_cache:
                if program:
                    run_floor(program, 2, os.path.join(work, f"{name}-warming"), args.cache)
                else:
                    run_once(args, SCENARIOS[name], saved if SCENARIOS[name].get("saved")
                             else profile, os.path.join(work, f"{name}-warming"), watched=False)
            for run in range(args.runs):
                folder = os.path.join(work, f"{name}-{run}")
                results = {}
                if program:
                    for quads in (0, 1, 2):
                        results.update(run_floor(program, quads, f"{folder}-{quads}", args.cache))
                else:
                    long_passes = []
                    start_from = saved if SCENARIOS[name].get("saved") else profile
                    results = run_once(args, SCENARIOS[name], start_from, folder, watched=False,
                                       long_passes=long_passes)
                    if SCENARIOS[name].get("watched", True):
                        results.update(run_once(args, SCENARIOS[name], start_from,
                                                folder + "-watched", watched=True))
                    if long_passes:
                        print(f"{name}, run {run + 1}: passes over one tick")
                        for found in long_passes:
                            print(f"  {describe_long_pass(found)}")
                for key, value in results.items():
                    samples.setdefault(key, []).append(value)
            print(f"{name} ({args.runs} runs):")
            for key, values in samples.items():
                print(f"  {key}: median {statistics.median(values):.3f}, min {min(values):.3f}, "
                      f"max {max(values):.3f} ({len(values)} runs)"
                      f"{target_note(name, key, values)}")
        print(f"load average after: {' '.join(open('/proc/loadavg').read().split()[:3])}")
    except MeasureError as error:
        sys.exit(f"measure.py: {error}")
    finally:
        if args.keep:
            print(f"runs kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
