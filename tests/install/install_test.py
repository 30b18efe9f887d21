"""The installation: `cmake --install` of the build in VELARION_BUILD into a
scratch folder (DESTDIR, prefix /usr, as a package would), then the files a
desktop looks for, checked as the desktop's own tools read them. And that the
`installable` target, the one run.sh builds, builds everything an install copies
out of a build folder, so that an install after `./run.sh` finds it all."""

import configparser
import glob
import json
import os
import re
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

    def test_synopses_break_between_words_at_terminal_widths(self):
        for page in ("velarion.1", "velarion-scan.1"):
            words = None
            for width in (200, 80, 78, 64):
                with self.subTest(page=page, width=width):
                    # Plain text: no escape sequences or overstriking for bold.
                    result = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou",
                                             f"-rLL={width}n",
                                             self.path("share", "man", "man1", page)],
                                            capture_output=True, text=True, check=True)
                    text = re.search(r"\nSYNOPSIS\n(.*?)\n\S", result.stdout, re.S).group(1)
                    # At 200 columns nothing wraps: narrower, the same words on more lines.
                    words = words or text.split()
                    self.assertEqual(text.split(), words, text)



class InstallableTargetTest(unittest.TestCase):
    """The build system of a fresh configuration (read through CMake's file API,
    without building): every file an install rule copies out of the build folder
    is made by the `installable` target or a target it depends on."""

    @classmethod
    def setUpClass(cls):
        cls.build = os.path.realpath(tempfile.mkdtemp(prefix="velarion-configure-"))
        query = os.path.join(cls.build, ".cmake", "api", "v1", "query")
        os.makedirs(query)
        open(os.path.join(query, "codemodel-v2"), "w").close()
        source = os.path.join(os.path.dirname(__file__), "..", "..")
        subprocess.run(["cmake", "-S", source, "-B", cls.build], check=True,
                       stdout=subprocess.DEVNULL)
        reply = os.path.join(cls.build, ".cmake", "api", "v1", "reply")
        with open(sorted(glob.glob(os.path.join(reply, "index-*.json")))[-1]) as file:
            index = json.load(file)
        cls.reply = reply
        cls.model = cls.read(index["reply"]["codemodel-v2"]["jsonFile"])["configurations"][0]
        cls.source = os.path.realpath(source)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.build)

    @classmethod
    def read(cls, name):
        with open(os.path.join(cls.reply, name)) as file:
            return json.load(file)

    def built_by_installable(self):
        """The targets that building `installable` builds, by id, with their files."""
        targets = {target["id"]: target for target in self.model["targets"]}
        start = next(t["id"] for t in self.model["targets"] if t["name"] == "installable")
        built, pending = {}, [start]
        while pending:
            target_id = pending.pop()
            if target_id not in built:
                built[target_id] = self.read(targets[target_id]["jsonFile"])
                pending += [d["id"] for d in built[target_id].get("dependencies", [])]
        return built

    def test_every_file_installed_from_the_build_folder_is_built_by_installable(self):
        built = self.built_by_installable()
        made = [source["path"] for target in built.values() for source in
                target.get("sources", []) if source.get("isGenerated")]
        checked = []
        for directory in self.model["directories"]:
            if "jsonFile" not in directory:
                continue
            for installer in self.read(directory["jsonFile"]).get("installers", []):
                if installer["type"] == "target":
                    checked.append(installer["targetId"])
                    self.assertIn(installer["targetId"], built)
                    continue
                for path in installer.get("paths", []):
                    path = path["from"] if isinstance(path, dict) else path
                    path = os.path.join(self.source, path)
                    if os.path.commonpath([path, self.build]) == self.build:
                        checked.append(path)
                        self.assertTrue(any(p == path or p.startswith(path + os.sep)
                                            for p in made), path)
        # Both programs and the icon theme drawn at build time.
        self.assertEqual(len(checked), 3, checked)


if __name__ == "__main__":
    unittest.main()
