"""velarion-scan.exe under Wine against the Linux velarion-scan, in one lab of
simulated cameras (run through tools/netlab/netlab.py with scan_cameras.json,
and tools/windows/wine-here.sh for Wine's prefix and server in the lab).

Each method has a camera that answers it alone, so every camera found proves its
method works on Windows too. Both programs search with --details and print
JSON; the cameras must be the same, field by field.

VELARION_SCAN names the Linux program, VELARION_SCAN_EXE the Windows one;
argv[1] is the lab's camera file.
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

CAMERA_FILE = sys.argv.pop(1)
SEARCH = ["--time", "3", "--details", "--format", "json"]


def cameras_by_mac(text):
    return {camera["mac"]: camera for camera in json.loads(text)}


class WindowsScanTest(unittest.TestCase):
    def test_windows_program_finds_what_the_linux_program_finds(self):
        with open(CAMERA_FILE) as file:
            names = {camera["name"] for camera in json.load(file)["cameras"]}
        with tempfile.TemporaryDirectory() as config:
            # An empty configuration folder: both programs use the default credential.
            env = dict(os.environ, XDG_CONFIG_HOME=config)
            linux = subprocess.run([os.environ["VELARION_SCAN"], *SEARCH], env=env,
                                   capture_output=True, text=True, timeout=60)
        windows = subprocess.run(["wine", os.environ["VELARION_SCAN_EXE"], *SEARCH],
                                 capture_output=True, text=True, timeout=120)
        self.assertEqual(linux.returncode, 0, linux.stderr)
        self.assertEqual(windows.returncode, 0, windows.stderr)

        expected = cameras_by_mac(linux.stdout)
        found = cameras_by_mac(windows.stdout)
        self.assertEqual({camera["name"] for camera in expected.values()}, names)
        self.assertEqual(sorted(found), sorted(expected))
        for mac, camera in expected.items():
            for field, value in camera.items():
                with self.subTest(mac=mac, field=field):
                    self.assertEqual(found[mac].get(field), value)
            self.assertEqual(sorted(found[mac]), sorted(camera), mac)


if __name__ == "__main__":
    unittest.main()
