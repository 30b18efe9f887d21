"""velarion.exe under Wine, on an X server of its own with openbox, in a lab of
simulated cameras (run through tools/netlab/netlab.py with a camera file, and
tools/windows/wine-here.sh for Wine's prefix and server in the lab).

The program starts in a writable folder without a cache: it searches by itself,
lists the lab's cameras and saves them to its cache beside itself when the
search ends, and shows its control bar's buttons enabled again. The IP address
dialog opens from the list's context menu and closes on Escape; Escape then
closes the window with exit status 0, and the Linux velarion-scan reads the
cache it leaves with the lab's cameras.

VELARION_PROGRAM_EXE names velarion.exe, VELARION_SCAN the Linux velarion-scan;
VELARION_E2E_SHOTS, when set, is a folder for screenshots of the main window and
the IP address dialog. argv[1] is the lab's camera file.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from program_test import MAIN_CAPTION, Desktop, read_cache, sim_client, wait_until  # noqa: E402

CAMERA_FILE = sys.argv.pop(1)


class WindowsProgramTest(unittest.TestCase):
    def setUp(self):
        self.cameras = sim_client.checked({"op": "list"})["cameras"]
        self.folder = tempfile.mkdtemp(prefix="velarion-windows-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.desktop = Desktop(self.folder)
        self.addCleanup(self.desktop.close)
        self.desktop.start_window_manager()
        # wine-here.sh's wineboot left Wine's desktop process running without a
        # display, and every window would go to it: with the server ended, the
        # program's first window starts the desktop anew on this X server.
        subprocess.run(["wineserver", "-k"], check=False)
        subprocess.run(["wineserver", "-w"], check=False)
        self.program_file = os.path.join(self.folder, "velarion.exe")
        shutil.copy(os.environ["VELARION_PROGRAM_EXE"], self.program_file)
        self.cache = os.path.join(self.folder, "velarion.cache")

    def start(self):
        with open(os.path.join(self.folder, "stderr"), "ab") as stderr:
            program = subprocess.Popen(["wine", self.program_file], cwd=self.folder,
                                       env=self.desktop.env, stderr=stderr)

        def end():
            if program.poll() is None:
                program.kill()
                program.wait()
        self.addCleanup(end)
        return program

    def cache_records(self):
        try:
            return read_cache(self.cache)[1]
        except (OSError, ValueError):
            return []

    def settled(self, window):
        """A condition: the window's pixels are the same as at the last look."""
        last = [None]

        def same_as_last_look():
            origin = self.desktop.geometry(window)
            pixels = self.desktop.grab(origin["X"], origin["Y"], origin["WIDTH"], origin["HEIGHT"])
            unchanged = pixels == last[0]
            last[0] = pixels
            return unchanged
        return same_as_last_look

    def coloured_pixels_in_control_bar(self, window):
        """Pixels of the top of the window's client area that are clearly blue."""
        origin = self.desktop.geometry(window)
        pixels = self.desktop.grab(origin["X"], origin["Y"], 700, 100)
        return sum(1 for i in range(0, len(pixels), 3)
                   if pixels[i + 2] > pixels[i] + 60 and pixels[i + 2] > pixels[i + 1] + 20)

    def test_lists_the_cameras_closes_on_escape_and_leaves_a_cache_for_linux(self):
        program = self.start()
        window = wait_until(lambda: self.desktop.window("^" + MAIN_CAPTION + "$"), 60)
        self.assertIsNotNone(window, "no main window")
        # The first start searches by itself and saves what it found as the search ends.
        self.assertTrue(wait_until(lambda: len(self.cache_records()) == len(self.cameras), 60),
                        f"the cache holds {len(self.cache_records())} of "
                        f"{len(self.cameras)} cameras")
        self.desktop.screenshot("windows-main-window.png")
        # The control bar's icons are in colour again once the search dialog is
        # gone (a disabled button's icon is grey): the window repainted them.
        self.assertTrue(wait_until(lambda: self.coloured_pixels_in_control_bar(window) > 100, 10),
                        "the control bar's buttons look disabled")

        # The list has the focus: its context menu from the keyboard, then Assign IP.
        self.desktop.press(window, "shift+F10")
        self.desktop.type("a")
        dialog = wait_until(lambda: self.desktop.window("^IP Address Configuration$"), 20)
        self.assertIsNotNone(dialog, "no IP address dialog")
        # Wine paints a new window a moment after it shows: the picture waits for
        # the dialog to stand still.
        self.assertTrue(wait_until(self.settled(dialog), 10, interval=0.3),
                        "the dialog never settled")
        self.desktop.screenshot("windows-ip-address-dialog.png")
        self.desktop.press(dialog, "Escape")
        self.assertTrue(
            wait_until(lambda: self.desktop.window("^IP Address Configuration$") is None, 20),
            "Escape did not close the IP address dialog")

        self.desktop.press(window, "Escape")
        try:
            program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.fail("Escape did not end the program")
        self.assertEqual(program.returncode, 0)

        read = subprocess.run(
            [os.environ["VELARION_SCAN"], "--read-cache", self.cache, "--format", "json"],
            capture_output=True, text=True, timeout=30)
        self.assertEqual(read.returncode, 0, read.stderr)
        listed = {camera["mac"]: camera for camera in json.loads(read.stdout)}
        self.assertEqual(sorted(listed), sorted(camera["mac"] for camera in self.cameras))
        for camera in self.cameras:
            with self.subTest(mac=camera["mac"]):
                self.assertEqual(listed[camera["mac"]]["address"], camera["address"])


if __name__ == "__main__":
    unittest.main()
