"""The Windows installer under Wine (inside tools/windows/wine-here.sh, which
gives it a fresh prefix): a silent install puts both programs in Program Files
with a Start-menu entry and an uninstall entry; a silent uninstall removes them.

VELARION_SETUP_EXE names velarion-VERSION-setup.exe. Wine has no firewall: the
rules that netsh adds are not checked here.
"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from program_test import wait_until  # noqa: E402

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velarion"


def registry_value(name):
    """The uninstall entry's value, or None when the entry or the value is missing."""
    found = subprocess.run(["wine", "reg", "query", UNINSTALL_KEY, "/v", name, "/reg:64"],
                           capture_output=True, text=True, timeout=60)
    for line in found.stdout.splitlines():
        fields = line.split(None, 2)
        if len(fields) == 3 and fields[0] == name:
            return fields[2].strip()
    return None


class InstallerTest(unittest.TestCase):
    def test_installs_and_uninstalls_silently(self):
        drive = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        folder = os.path.join(drive, "Program Files", "Velarion")
        shortcut = os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu",
                                "Programs", "Velarion.lnk")
        setup = os.environ["VELARION_SETUP_EXE"]
        version = os.path.basename(setup).split("-")[1]

        installed = subprocess.run(["wine", setup, "/S"], capture_output=True, timeout=180)
        self.assertEqual(installed.returncode, 0, installed.stderr)
        for name in ("velarion.exe", "velarion-scan.exe", "uninstall.exe"):
            self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)
        self.assertTrue(os.path.isfile(shortcut), "no Start-menu entry")
        self.assertEqual(registry_value("DisplayVersion"), version)
        self.assertEqual(registry_value("UninstallString"),
                         '"C:\\Program Files\\Velarion\\uninstall.exe"')

        # The uninstaller copies itself aside and goes on from there: its
        # result shows in the files, not in this exit status.
        subprocess.run(["wine", os.path.join(folder, "uninstall.exe"), "/S"],
                       capture_output=True, timeout=180)
        self.assertTrue(wait_until(lambda: not os.path.exists(folder), 60),
                        f"left behind: {os.listdir(folder) if os.path.isdir(folder) else ''}")
        self.assertFalse(os.path.exists(shortcut), "the Start-menu entry stays")
        self.assertIsNone(registry_value("DisplayVersion"), "the uninstall entry stays")


if __name__ == "__main__":
    unittest.main()
