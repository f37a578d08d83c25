#!/usr/bin/env python3
"""tools/measure/measure.py: the scenario's settings are the ones the game runs with, and its CPU
figures count what the threads used."""
import importlib.util
import os
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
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


if __name__ == "__main__":
    sys.exit(unittest.main())
