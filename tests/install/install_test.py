"""The installation: `cmake --install` of the build in VELARION_BUILD into a
scratch folder (DESTDIR, prefix /usr, as a package would), then the files a
desktop looks for, checked as the desktop's own tools read them."""

import configparser
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

PREFIX = "usr"
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def png_size(path):
    """Width and height from a PNG's header, and whether it has an alpha channel."""
    with open(path, "rb") as file:
        head = file.read(26)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    width, height = struct.unpack(">II", head[16:24])
    return width, height, head[25] in (4, 6)


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="velarion-install-")
        result = subprocess.run(["cmake", "--install", os.environ["VELARION_BUILD"], "--prefix",
                                 "/" + PREFIX], env=dict(os.environ, DESTDIR=cls.root),
                                capture_output=True, text=True)
        if result.returncode != 0:
            shutil.rmtree(cls.root)
            raise AssertionError("cmake --install failed:\n" + result.stdout + result.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def path(self, *parts):
        return os.path.join(self.root, PREFIX, *parts)

    def test_programs_run_from_the_prefix(self):
        for program in ("velarion", "velarion-scan"):
            with self.subTest(program=program):
                self.assertTrue(os.access(self.path("bin", program), os.X_OK))
        help_text = subprocess.run([self.path("bin", "velarion-scan"), "--help"],
                                   capture_output=True, text=True, check=True).stdout
        self.assertIn("velarion-scan", help_text)

    def test_desktop_entry_is_valid_and_names_the_program_and_its_icon(self):
        entry_file = self.path("share", "applications", "velarion.desktop")
        result = subprocess.run(["desktop-file-validate", entry_file], capture_output=True,
                                text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(entry_file)
        fields = entry["Desktop Entry"]
        self.assertTrue(os.path.exists(self.path("bin", fields["Exec"].split()[0])))
        self.assertEqual(fields["Icon"], "velarion")
        self.assertIn("Network", fields["Categories"].split(";"))

    def test_icon_theme_has_the_icon_at_every_usual_size(self):
        theme = self.path("share", "icons", "hicolor")
        for size in ICON_SIZES:
            with self.subTest(size=size):
                self.assertEqual(png_size(os.path.join(theme, f"{size}x{size}", "apps",
                                                       "velarion.png")), (size, size, True))
        with open(os.path.join(theme, "scalable", "apps", "velarion.svg")) as svg:
            self.assertIn("<svg", svg.read())

    def test_man_pages_format_without_warnings(self):
        for page in ("velarion.1", "velarion-scan.1"):
            with self.subTest(page=page):
                result = subprocess.run(["groff", "-man", "-ww", "-z", "-Tutf8",
                                         self.path("share", "man", "man1", page)],
                                        capture_output=True, text=True)
                self.assertEqual((result.returncode, result.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()
