#!/usr/bin/env python3
"""tools/measure/measure.py: the scenario's settings are the ones the game runs with, its CPU
figures count what the threads used, and the game's own frame times are read and placed."""
import importlib.util
import os
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The script is loaded from the source tree, which a test leaves as it found it.
sys.dont_write_bytecode = True
LOADER = importlib.util.spec_from_file_location(
    "measure", os.path.join(HERE, "..", "..", "tools", "measure", "measure.py"))
measure = importlib.util.module_from_spec(LOADER)
LOADER.loader.exec_module(measure)


class WriteSettingsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.folder.name, "settings.conf")

    def tearDown(self):
        self.folder.cleanup()

    def lines(self):
        with open(self.path) as f:
            return f.read().splitlines()

    def test_keys_the_profile_holds_are_replaced_once(self):
        # As the game writes it: the key the scenario sets comes first, so an appended line
        # would be the one ignored.
        with open(self.path, "w") as f:
            f.write("# written by the game\nTextBoxScrollSpeed = 2\nAudioVoiceMuted = 0\n"
                    "FullScreen = 0\n")
        measure.write_settings(self.path, "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 0\n")
        lines = self.lines()
        self.assertEqual([l for l in lines if l.startswith("TextBoxScrollSpeed")],
                         ["TextBoxScrollSpeed = 0"])
        self.assertEqual([l for l in lines if l.startswith("AudioVoiceMuted")],
                         ["AudioVoiceMuted = 1"])
        self.assertIn("FullScreen = 0", lines)
        self.assertIn("# written by the game", lines)

    def test_a_profile_without_a_file_gets_the_settings(self):
        measure.write_settings(self.path, "TextBoxScrollSpeed = 0\n")
        self.assertEqual(self.lines(), ["TextBoxScrollSpeed = 0"])

    def test_keys_are_matched_whole_and_without_spaces(self):
        with open(self.path, "w") as f:
            f.write("TextBoxScrollSpeedMax = 9\n  TextBoxScrollSpeed=2\n")
        measure.write_settings(self.path, "TextBoxScrollSpeed = 0\n")
        self.assertEqual(self.lines(), ["TextBoxScrollSpeedMax = 9", "TextBoxScrollSpeed = 0"])


class IgnoredSettingsTest(unittest.TestCase):
    def test_the_games_warning_fails_the_run(self):
        log = ("[info] RenaiConfig initialized.\n"
               "[warning] /tmp/x/config/BrenmoorQuennary/settings.conf: 1 line(s) not "
               "understood (first: line 40); kept but ignored.\n")
        self.assertIn("line 40", measure.ignored_settings(log))
        self.assertIsNone(measure.ignored_settings("[info] RenaiConfig initialized.\n"))


class CpuTest(unittest.TestCase):
    def test_threads_that_begin_or_end_in_the_window_never_take_from_the_others(self):
        # The main thread used 4 ms, a thread that ended had 5 s before the window, a new one 2 ms.
        before = {"1": 1.0, "2": 5.0}
        after = {"1": 1.004, "3": 0.002}
        self.assertAlmostEqual(measure.cpu_used(before, after), 0.006)

    def test_a_thread_still_running_counts_what_it_used(self):
        spun, stop = threading.Event(), threading.Event()
        began = measure.cpu_snapshot(os.getpid())

        def spin():
            end = time.thread_time() + 0.03
            while time.thread_time() < end:
                pass
            spun.set()
            stop.wait()

        worker = threading.Thread(target=spin)
        worker.start()
        spun.wait()
        used = measure.cpu_used(began, measure.cpu_snapshot(os.getpid()))
        stop.set()
        worker.join()
        self.assertGreaterEqual(used, 0.03)
        self.assertLess(used, 5.0)


class FrameFiguresTest(unittest.TestCase):
    # Five log lines: the event starts at line 3 and its screenshot is line 5.
    LOG = ("[info] Showing screen\n[info] Loading: room\n[info] Starting Event: 0xa4ff2fd7\n"
           "[info] Loading thread done.\n[info] Screenshot written.\n")
    SCRIPT = "wait log 600 Starting Event: 0xa4ff2fd7\n+17 wait window 600 idle\n+77 key Return\n"
    HEADER = "# start_ms ticks tick_wall_us tick_cpu_us frame ...\n"

    @staticmethod
    def line(start_ms, wall_us, log_before, log_after, script_line, cpu_us=None, shown=1):
        cpu_us = wall_us if cpu_us is None else cpu_us
        return (f"{start_ms} 1 {wall_us - 1000} {cpu_us - 1000} 1 1000 900 {wall_us} {cpu_us} "
                f"{log_before} {log_after} {script_line} {shown}\n")

    def figures(self, lines):
        passes = measure.read_passes(self.HEADER + "".join(lines))
        return measure.frame_figures(passes, self.LOG, self.SCRIPT, "Starting Event: 0xa4ff2fd7",
                                     "Screenshot written.")

    def test_only_the_events_passes_count_and_the_long_ones_are_placed(self):
        lines = [
            self.line(0.0, 90000, 1, 2, 0),       # before the event: left out
            self.line(20.0, 30000, 2, 3, 1),      # wrote the start line: left out
            self.line(40.0, 5000, 3, 3, 1),
            self.line(60.0, 20000, 3, 3, 1),      # one tick exactly is not over it
            self.line(80.0, 20001, 3, 4, 2),
            self.line(2080.0, 45000, 4, 4, 3, cpu_us=44000),
            self.line(2125.0, 8000, 4, 4, 3),
            self.line(2140.0, 300000, 4, 5, 3),   # wrote the screenshot's line: left out
            self.line(2440.0, 500000, 5, 5, 3),   # after it: left out
        ]
        figures, long_passes = self.figures(lines)
        self.assertEqual(figures["passes of the loop"], 5)
        self.assertEqual(figures["passes over one tick (20 ms)"], 2)
        self.assertEqual(figures["passes over two ticks (40 ms)"], 1)
        self.assertAlmostEqual(figures["share of passes over one tick (%)"], 40.0)
        self.assertAlmostEqual(figures["longest pass (ms)"], 45.0)
        self.assertAlmostEqual(figures["longest pass, game-thread CPU (ms)"], 44.0)
        self.assertAlmostEqual(figures["99th percentile pass (ms)"], 45.0)
        self.assertEqual([round(p["at_s"], 3) for p in long_passes], [0.04, 2.04])
        last = long_passes[1]
        self.assertEqual(last["log_line"], "[info] Loading thread done.")
        self.assertEqual((last["script_line"], last["script_text"]), (3, "+77 key Return"))
        self.assertAlmostEqual(last["frame_ms"], 1.0)
        self.assertIn("key Return", measure.describe_long_pass(last))
        first = long_passes[0]
        self.assertEqual(first["log_line"], "[info] Starting Event: 0xa4ff2fd7")
        self.assertEqual(first["script_line"], 2)

    def test_the_games_own_cpu_is_counted_apart_from_the_wall_time(self):
        lines = [
            self.line(20.0, 30000, 2, 3, 1),                  # wrote the start line: left out
            self.line(40.0, 60000, 3, 3, 1, cpu_us=10000),    # long, but the game waited
            self.line(100.0, 35000, 3, 3, 1, cpu_us=34000),
            self.line(140.0, 21000, 3, 3, 1, cpu_us=20000),  # one tick exactly is not over it
            self.line(160.0, 1000, 3, 5, 1),
        ]
        figures, _ = self.figures(lines)
        self.assertAlmostEqual(figures["longest pass, game-thread CPU (ms)"], 10.0)
        self.assertAlmostEqual(figures["most game-thread CPU in a pass (ms)"], 34.0)
        self.assertEqual(figures["passes with over a tick of game-thread CPU"], 1)

    def test_long_passes_are_placed_on_a_black_still_or_moving_screen(self):
        # shown: 0 the window left black, 1 unchanged, 2 changed.
        lines = [
            self.line(-100.0, 5000, 1, 1, 0, shown=2),
            self.line(-80.0, 5000, 1, 1, 0, shown=0),          # the menu faded out
            self.line(-60.0, 70000, 1, 1, 0, cpu_us=65000, shown=0),  # made ready on black
            self.line(0.0, 5000, 1, 2, 0, shown=0),
            self.line(20.0, 250000, 2, 3, 1, cpu_us=240000, shown=0),  # wrote the start line
            self.line(270.0, 90000, 3, 3, 1, cpu_us=85000),   # the window black under it
            self.line(360.0, 5000, 3, 3, 1, shown=2),         # the fade-in begins
            self.line(380.0, 5000, 3, 3, 1, shown=2),
            self.line(400.0, 60000, 3, 3, 1, cpu_us=50000),   # in the middle of a fade
            self.line(460.0, 5000, 3, 3, 1, shown=2),
            # Still: nothing changed for 100 ms before the long pass, nor in 100 ms after it.
            self.line(600.0, 5000, 3, 3, 2),
            self.line(620.0, 50000, 3, 3, 2, cpu_us=45000, shown=2),
            self.line(700.0, 5000, 3, 3, 2),
            self.line(800.0, 5000, 3, 3, 2),
            # A change 90 ms after it ends: what began there jumped.
            self.line(1000.0, 45000, 3, 3, 2, cpu_us=30000),
            self.line(1135.0, 5000, 3, 3, 2, shown=2),
            self.line(1300.0, 1000, 3, 5, 3),
        ]
        passes = measure.read_passes(self.HEADER + "".join(lines))
        figures, long_passes = measure.frame_figures(
            passes, self.LOG, self.SCRIPT, "Starting Event: 0xa4ff2fd7", "Screenshot written.",
            "pass that leaves the menu")
        self.assertEqual([p["screen"] for p in long_passes], ["black", "moving", "still", "moving"])
        self.assertIn("screen still", measure.describe_long_pass(long_passes[2]))
        self.assertEqual(figures["passes over two ticks (40 ms)"], 4)
        self.assertEqual(figures["passes with over two ticks of game-thread CPU"], 3)
        self.assertEqual(
            figures["passes with over two ticks of game-thread CPU, the screen moving"], 1)
        self.assertEqual(figures["passes over two ticks, the screen moving"], 2)
        self.assertAlmostEqual(figures["pass that leaves the menu (ms)"], 250.0)
        self.assertAlmostEqual(figures["pass that leaves the menu, game-thread CPU (ms)"], 240.0)
        self.assertEqual(figures["pass that leaves the menu, on a black screen (1 yes, 0 no)"], 1)
        self.assertAlmostEqual(
            figures["pass that leaves the menu: longest pass on the black screen before it (ms)"],
            70.0)
        self.assertAlmostEqual(figures["pass that leaves the menu: longest pass on the black "
                                       "screen before it, game-thread CPU (ms)"], 65.0)
        self.assertIn("met in 1 of 2 runs", measure.target_note(
            "week", "passes with over two ticks of game-thread CPU, the screen moving", [0, 1]))

    def test_the_99th_percentile_is_the_nearest_rank(self):
        walls = list(range(1, 201))  # 1..200: 198 values at or below 198 are 99 %
        self.assertEqual(measure.percentile(walls, 0.99), 198)
        self.assertEqual(measure.percentile([7], 0.99), 7)

    def test_a_run_without_the_event_or_its_passes_is_an_error(self):
        with self.assertRaises(measure.MeasureError):
            measure.frame_figures([], "[info] Showing screen\n", self.SCRIPT,
                                  "Starting Event: 0xa4ff2fd7", "Screenshot written.")
        with self.assertRaises(measure.MeasureError):
            self.figures([self.line(0.0, 5000, 1, 2, 0)])
        with self.assertRaisesRegex(measure.MeasureError, "line 2"):
            measure.read_passes(self.HEADER + "0.0 1 2 3\n")

    def test_targets_count_the_runs_below_them(self):
        self.assertIn("met in 2 of 3 runs",
                      measure.target_note("day", "passes over two ticks (40 ms)", [0, 1, 0]))
        self.assertEqual(measure.target_note("day", "longest pass (ms)", [50.0]), "")


class ShaderCacheTest(unittest.TestCase):
    def test_each_start_has_its_own_cache_unless_the_runs_share_one(self):
        with tempfile.TemporaryDirectory() as work:
            saved = os.environ.get("MESA_SHADER_CACHE_DISABLE")
            os.environ["MESA_SHADER_CACHE_DISABLE"] = "true"
            try:
                first = measure.environment(os.path.join(work, "run-0"), ":9")
                second = measure.environment(os.path.join(work, "run-1"), ":9")
                shared = measure.environment(os.path.join(work, "run-2"), ":9",
                                             os.path.join(work, "cache"))
            finally:
                if saved is None:
                    del os.environ["MESA_SHADER_CACHE_DISABLE"]
                else:
                    os.environ["MESA_SHADER_CACHE_DISABLE"] = saved
            self.assertTrue(first["MESA_SHADER_CACHE_DIR"].startswith(
                os.path.join(work, "run-0") + os.sep))
            self.assertNotEqual(first["MESA_SHADER_CACHE_DIR"], second["MESA_SHADER_CACHE_DIR"])
            self.assertEqual(shared["MESA_SHADER_CACHE_DIR"], os.path.join(work, "cache"))
            # A cache switched off in the caller's environment would hide what a first start costs.
            self.assertNotIn("MESA_SHADER_CACHE_DISABLE", first)


if __name__ == "__main__":
    sys.exit(unittest.main())
