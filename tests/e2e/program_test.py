"""The program itself, end to end: build/velarion under its own X server in a
lab of simulated cameras (run through tools/netlab/netlab.py with a camera file).

VELARION_PROGRAM names the program; VELARION_E2E_SHOTS, when set, is a folder
that receives screenshots of the main window for people to look at.
"""

import base64
import faulthandler
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "camera_sim"))
import sim_client  # noqa: E402

RECORD_SIZE = 1400
MAIN_CAPTION = "Velarion v1.1.4"
# No call to the X server or a tool on it takes longer on a loaded machine.
X_CALL_TIMEOUT = 20


def stop(process, timeout=X_CALL_TIMEOUT):
    """Ends a helper process, asking first."""
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_until(condition, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(interval)
    return condition()


def text_field(block, offset, width):
    return block[offset:offset + width].split(b"\0", 1)[0].decode("latin-1")


def dialog_pixels(x, y):
    """Pixels of a point given in dialog units (8-point sans: 705 x 551 for 403 x 339)."""
    return round(x * 705 / 403), round(y * 551 / 339)


def read_cache(path):
    with open(path, "rb") as cache:
        data = cache.read()
    (count,) = struct.unpack_from("<h", data)
    records = [data[2 + i * RECORD_SIZE: 2 + (i + 1) * RECORD_SIZE] for i in range(count)]
    return data, records


class Desktop:
    """A private X server and the programs shown on it."""

    def __init__(self, folder):
        read_end, write_end = os.pipe()
        # -noreset: by default the server resets when its last client leaves, as
        # between two starts of the program, and a client that comes meanwhile is
        # refused ("Unable to initialize GTK+") or waits on it.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            if not select.select([display], [], [], X_CALL_TIMEOUT)[0]:
                self.server.kill()
                self.server.wait()
                raise RuntimeError("Xvfb named no display")
            self.display = ":" + display.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=folder,
                        XDG_CONFIG_HOME=folder)
        self.env.pop("VELARION_BROWSER", None)
        self.env.pop("VELARION_DEBUG", None)
        self.window_manager = None
        # The tests click at the template's positions: the main window opens at
        # its classic size, as a user left it, not at the first start's width.
        os.makedirs(os.path.join(folder, "velarion"), exist_ok=True)
        with open(os.path.join(folder, "velarion", "window.conf"), "w") as settings:
            settings.write("[Window]\nX=100\nY=80\nWidth=705\nHeight=551\nMaximized=0\n")

    def start_window_manager(self):
        """Openbox on this display, as on a desktop: it frames, focuses and stacks the windows."""
        self.window_manager = subprocess.Popen(["openbox"], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = wait_until(lambda: subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
            text=True, timeout=X_CALL_TIMEOUT).stdout.startswith(
                "_NET_SUPPORTING_WM_CHECK(WINDOW)"), 10)
        if not found:
            raise RuntimeError("openbox did not start")

    def close(self):
        if self.window_manager:
            stop(self.window_manager)
        stop(self.server)

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                                timeout=X_CALL_TIMEOUT)
        return result.stdout.split()

    def window(self, name_pattern):
        """The first shown window whose whole title matches, case and all: xdotool's
        search ignores case, and GTK names its tool tips and popups after the program."""
        for found in self.xdotool("search", "--onlyvisible", "--name", name_pattern):
            if re.search(name_pattern, " ".join(self.xdotool("getwindowname", found))):
                return found
        return None

    def press(self, window, key):
        """A real key press (XTEST) into window, which gets the input focus first."""
        geometry = self.geometry(window)
        x = geometry["X"] + geometry["WIDTH"] // 2
        y = geometry["Y"] + geometry["HEIGHT"] // 2
        self.xdotool("mousemove", str(x), str(y))
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", key)

    def click(self, window, x, y):
        """A real mouse click at (x, y) pixels of the window's client area."""
        # Relative to the window itself: under a window manager the geometry's
        # position is off by the frame.
        self.xdotool("mousemove", "--window", window, str(x), str(y))
        self.xdotool("click", "1")

    def type(self, *keys):
        """Real key presses into whatever window has the input focus."""
        self.xdotool("key", "--delay", "50", *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "30", text)

    def grab(self, x, y, width, height):
        """The screen's pixels in a rectangle, as RGB bytes."""
        return subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                               "+repage", "rgb:-"], env=self.env, capture_output=True,
                              check=True, timeout=X_CALL_TIMEOUT).stdout

    def geometry(self, window):
        return dict((key, int(value)) for key, value in
                    (line.split("=") for line in self.xdotool("getwindowgeometry", "--shell",
                                                              window)) if key != "SCREEN")

    def screenshot(self, name):
        folder = os.environ.get("VELARION_E2E_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            subprocess.run(["import", "-window", "root", os.path.join(folder, name)],
                           env=self.env, check=False, timeout=X_CALL_TIMEOUT)


class ProgramTest(unittest.TestCase):
    def setUp(self):
        # A test stuck past every step's bound shows where, before the test run's time is up.
        faulthandler.dump_traceback_later(150)
        self.addCleanup(faulthandler.cancel_dump_traceback_later)
        self.cameras = sim_client.checked({"op": "list"})["cameras"]
        self.refusals()  # empties what came before
        # Last, once the program has ended: the cameras saw nothing but its exact requests.
        self.addCleanup(lambda: self.assertEqual(self.refusals(), []))
        self.folder = tempfile.mkdtemp(prefix="velarion-e2e-")
        os.chmod(self.folder, 0o700)
        self.desktop = Desktop(self.folder)
        self.programs = []
        self.cache = os.path.join(self.folder, "cache")

    def tearDown(self):
        for program in self.programs:
            if program.poll() is None:
                program.kill()
                program.wait()
        self.desktop.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self):
        # The program file has no "." in its name: its cache is "cache" in the folder it runs in.
        with open(os.path.join(self.folder, "stderr"), "ab") as stderr:
            program = subprocess.Popen([os.environ["VELARION_PROGRAM"]], cwd=self.folder,
                                       env=self.desktop.env, stderr=stderr)
        self.programs.append(program)
        return program

    def standard_error(self):
        with open(os.path.join(self.folder, "stderr"), "rb") as stderr:
            return stderr.read()

    def refusals(self):
        """What the cameras would have refused since the last call: requests,
        probes or M-SEARCHes that are not the program's to the letter."""
        found = []
        for camera in self.cameras:
            record = sim_client.checked({"op": "refusals", "camera": camera["index"],
                                         "clear": True})
            found += [f"camera {camera['index']} {r['protocol']}: {r['reason']}"
                      for r in record["refusals"]]
            found += [f"camera {camera['index']}: an earlier one, no longer kept"] * (
                record["refused"] - len(record["refusals"]))
        return found

    def preview_has_picture(self):
        window = self.desktop.window("^" + MAIN_CAPTION + "$")
        origin = self.desktop.geometry(window)
        pixels = self.desktop.grab(origin["X"] + 30, origin["Y"] + 125, 300, 180)
        return len(set(pixels[i:i + 3] for i in range(0, len(pixels), 3))) > 8

    def probes_heard(self):
        total = 0
        for camera in self.cameras:
            counts = sim_client.checked({"op": "counts", "camera": camera["index"]})["counts"]
            total += counts["vendor"]["search"] + counts["ws_discovery"]["probe"]
            total += counts["ssdp"]["msearch"]
        return total

    def clear_counts(self):
        for camera in self.cameras:
            sim_client.checked({"op": "counts", "camera": camera["index"], "clear": True})

    def close_main_window(self, program):
        window = wait_until(lambda: self.desktop.window("^" + MAIN_CAPTION + "$"), 10)
        self.assertIsNotNone(window, "no main window")
        self.desktop.press(window, "Escape")
        try:
            program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.fail("Escape did not end the program")
        self.assertEqual(program.returncode, 0)

    def check_preview_moves(self):
        """The selected camera's pictures fill the preview and change from one to the next."""
        window = self.desktop.window("^" + MAIN_CAPTION + "$")
        origin = self.desktop.geometry(window)
        # Inside the preview control (10, 69 dialog units; 204 x 133) of the 705 x 551 window.
        area = (origin["X"] + 30, origin["Y"] + 125, 300, 180)
        first = self.desktop.grab(*area)
        self.assertGreater(len(set(first[i:i + 3] for i in range(0, len(first), 3))), 8,
                           "the preview shows no picture")
        self.assertTrue(wait_until(lambda: self.desktop.grab(*area) != first, 10),
                        "the preview does not move")

    def check_cache_holds_the_cameras(self):
        data, records = read_cache(self.cache)
        self.assertEqual(len(data), 2 + RECORD_SIZE * len(self.cameras))
        found = {}
        for block in records:
            found[text_field(block, 0, 16)] = block
        self.assertEqual(sorted(found), sorted(c["address"] for c in self.cameras))
        for camera in self.cameras:
            block = found[camera["address"]]
            self.assertEqual(struct.unpack_from("<i", block, 16)[0], camera["web_port"])
            self.assertEqual(text_field(block, 20, 18), camera["mac"])
            self.assertEqual(text_field(block, 38, 256), camera["uuid"])
            settings = sim_client.checked({"op": "settings", "camera": camera["index"]})
            self.assertEqual(text_field(block, 294, 256), settings["options"]["name"])
            self.assertEqual(text_field(block, 1319, 16), settings["settings"]["netip"])
            self.assertEqual(block[1399], 0)
        return data

    def write_cache(self, cameras):
        with open(self.cache, "wb") as cache:
            cache.write(struct.pack("<H", len(cameras)))
            for camera in cameras:
                block = bytearray(RECORD_SIZE)
                block[0:len(camera["address"])] = camera["address"].encode()
                struct.pack_into("<i", block, 16, camera["web_port"])
                block[20:20 + len(camera["mac"])] = camera["mac"].encode()
                block[38:38 + len(camera["uuid"])] = camera["uuid"].encode()
                cache.write(block)

    def test_assign_ip_and_firmware_upgrade_as_a_user(self):
        lobby = self.cameras[0]
        self.write_cache([lobby])
        program = self.start()
        window = wait_until(lambda: self.desktop.window("^" + MAIN_CAPTION + "$"), 15)
        self.assertIsNotNone(window, "no main window")
        # The camera's worker reads its settings; the preview shows it is reached.
        self.assertTrue(wait_until(self.preview_has_picture, 15), "the camera is not reached")

        # Assign IP: the last octet of the address becomes 60.
        self.desktop.click(window, *dialog_pixels(9 + 38, 20 + 14))
        dialog = wait_until(lambda: self.desktop.window("^IP Address Configuration$"), 10)
        self.assertIsNotNone(dialog, "no IP address dialog")
        self.desktop.click(dialog, *dialog_pixels(97 + 88, 56 + 7))
        self.desktop.type("End", "BackSpace", "BackSpace")
        self.desktop.type_text("60")
        self.desktop.screenshot("ip-address-dialog.png")
        self.desktop.type("Return")
        self.assertTrue(wait_until(lambda: sim_client.checked(
            {"op": "settings", "camera": 0})["address"] == "10.77.1.60", 15),
            "the camera did not move")
        self.assertTrue(wait_until(self.preview_has_picture, 15), "not reached at its new address")
        self.desktop.screenshot("assigned.png")

        # Firmware Upgrade of the selected camera, read slowly enough to be watched.
        firmware = os.path.join(self.folder, "ipc-2100.bin")
        with open(firmware, "wb") as file:
            file.write(os.urandom(3000000))
        sim_client.checked({"op": "set", "camera": 0, "options": {
            "firmware_fault": "slow_reader", "firmware_read_rate": 1000000}})
        sim_client.checked({"op": "uploads", "camera": 0, "clear": True})
        self.desktop.click(window, *dialog_pixels(163 + 38, 20 + 14))
        chooser = wait_until(lambda: self.desktop.window("^Open$"), 10)
        self.assertIsNotNone(chooser, "no file chooser")
        # The chooser opens in the program's working folder, which holds the
        # file; a typed full path would meet the chooser's inline completion.
        self.desktop.type("ctrl+l")
        self.desktop.type_text(os.path.basename(firmware))
        self.desktop.screenshot("firmware-chooser.png")
        self.desktop.type("Return")
        question = wait_until(lambda: self.desktop.window("^Velarion$"), 10)
        self.assertIsNotNone(question, "no confirmation")
        self.desktop.screenshot("firmware-question.png")
        self.desktop.type("Return")
        progress = wait_until(lambda: self.desktop.window("^Firmware Upgrade$"), 10)
        self.assertIsNotNone(progress, "no progress dialog")
        self.desktop.screenshot("firmware-progress.png")
        self.assertTrue(wait_until(lambda: self.desktop.window("^Firmware Upgrade$") is None, 20),
                        "the progress dialog did not close by itself")
        summary = wait_until(lambda: self.desktop.window("^Velarion$"), 10)
        self.assertIsNotNone(summary, "no word on what the upgrade did")
        self.desktop.screenshot("firmware-summary.png")
        self.desktop.press(summary, "Return")
        uploads = sim_client.checked({"op": "uploads", "camera": 0})["uploads"]
        self.assertEqual(len(uploads), 1)
        self.assertTrue(uploads[0]["ok"])
        self.assertEqual(uploads[0]["length"], 3000000)
        self.desktop.screenshot("firmware-done.png")

        self.close_main_window(program)
        _, records = read_cache(self.cache)
        self.assertEqual([text_field(block, 0, 16) for block in records], ["10.77.1.60"])
        # The dialogs' toolkit warnings stay off the user's terminal.
        self.assertNotIn(b"Gtk-", self.standard_error())

    def test_camera_login_for_the_selected_camera_leaves_the_others_on_the_default(self):
        lobby, gate = self.cameras[0], self.cameras[1]
        sim_client.checked({"op": "set", "camera": 1, "options": {"password": "G4te-s3cret"}})
        self.addCleanup(lambda: sim_client.checked(
            {"op": "set", "camera": 1, "options": {"password": "admin"}}))
        self.write_cache([gate, lobby])  # the first row is selected
        self.desktop.start_window_manager()
        program = self.start()
        window = wait_until(lambda: self.desktop.window("^" + MAIN_CAPTION + "$"), 15)
        self.assertIsNotNone(window, "no main window")
        self.assertTrue(wait_until(lambda: sim_client.checked(
            {"op": "requests", "camera": 1})["requests"], 15), "the gate was not asked")

        self.desktop.press(window, "ctrl+l")
        dialog = wait_until(lambda: self.desktop.window("^Camera Login$"), 10)
        self.assertIsNotNone(dialog, "no login dialog")
        # The user name is selected: typing replaces it.
        self.desktop.type_text("admin")
        self.desktop.type("Tab", "ctrl+a")
        self.desktop.type_text("G4te-s3cret")
        self.desktop.screenshot("camera-login-dialog.png")
        sim_client.checked({"op": "requests", "camera": 1, "clear": True})
        self.desktop.type("Return")
        own = b"Authorization: Basic " + base64.b64encode(b"admin:G4te-s3cret") + b"\r\n"
        self.assertTrue(wait_until(lambda: any(own in base64.b64decode(request) for request in
                                               sim_client.checked({"op": "requests", "camera": 1})[
                                                   "requests"]), 15),
                        "the gate's requests do not carry its login")
        self.assertTrue(wait_until(self.preview_has_picture, 15), "the gate shows no picture")

        # The lobby's requests still carry the default: admin:admin.
        sim_client.checked({"op": "requests", "camera": 0, "clear": True})
        self.desktop.press(window, "Down")
        self.assertTrue(wait_until(lambda: sim_client.checked(
            {"op": "requests", "camera": 0})["requests"], 15), "the lobby was not asked")
        for request in sim_client.checked({"op": "requests", "camera": 0})["requests"]:
            self.assertIn(b"Authorization: Basic YWRtaW46YWRtaW4=\r\n", base64.b64decode(request))
        self.assertTrue(wait_until(self.preview_has_picture, 15), "the lobby shows no picture")
        self.close_main_window(program)

    def test_escape_closes_the_window_while_assign_ip_waits_for_a_silent_camera(self):
        self.desktop.start_window_manager()
        lobby = self.cameras[0]
        self.write_cache([lobby])
        program = self.start()
        window = wait_until(lambda: self.desktop.window("^" + MAIN_CAPTION + "$"), 15)
        self.assertIsNotNone(window, "no main window")
        self.assertTrue(wait_until(self.preview_has_picture, 15), "the camera is not reached")
        # From now on a connection to the camera neither stands nor fails.
        sim_client.checked({"op": "set", "camera": 0, "options": {"http_fault": "blackhole"}})
        self.addCleanup(sim_client.checked,
                        {"op": "set", "camera": 0, "options": {"http_fault": "none"}})

        self.desktop.click(window, *dialog_pixels(9 + 38, 20 + 14))
        dialog = wait_until(lambda: self.desktop.window("^IP Address Configuration$"), 10)
        self.assertIsNotNone(dialog, "no IP address dialog")
        self.desktop.click(dialog, *dialog_pixels(97 + 88, 56 + 7))
        self.desktop.type("End", "BackSpace", "BackSpace")
        self.desktop.type_text("61")
        self.desktop.type("Return")
        self.assertTrue(wait_until(lambda: self.desktop.window("^IP Address Configuration$") is None,
                                   10), "the dialog stayed")
        # The window waits for the camera. A search or the login dialog would take
        # the Escape that follows, and the program would go on.
        self.desktop.type("F5", "ctrl+l", "ctrl+e")
        self.desktop.screenshot("assign-ip-waiting.png")
        self.desktop.type("Escape")
        try:
            program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.desktop.screenshot("assign-ip-escape-ignored.png")
            self.fail("Escape did not end the program while Assign IP waited")
        self.assertEqual(program.returncode, 0)
        self.assertEqual(sim_client.checked({"op": "settings", "camera": 0})["address"],
                         lobby["address"])
        _, records = read_cache(self.cache)
        self.assertEqual([text_field(block, 0, 16) for block in records], [lobby["address"]])

    def test_the_first_start_under_a_window_manager_shows_the_whole_window(self):
        os.remove(os.path.join(self.folder, "velarion", "window.conf"))
        self.desktop.start_window_manager()
        self.write_cache(self.cameras)
        program = self.start()
        window = wait_until(lambda: self.desktop.window("^" + MAIN_CAPTION + "$"), 15)
        self.assertIsNotNone(window, "no main window")
        # The window manager's frame is known only once the window shows: the
        # smallest size must still hold the whole information panel.
        smallest = dialog_pixels(403, 339)
        self.assertTrue(wait_until(lambda: self.desktop.geometry(window)["HEIGHT"] >= smallest[1], 10),
                        f"the window is cut short: {self.desktop.geometry(window)}")
        self.assertGreater(self.desktop.geometry(window)["WIDTH"], smallest[0],
                           "the first start is not wider than the template")
        self.desktop.screenshot("first-start.png")
        self.close_main_window(program)

    def test_escape_ends_the_search_dialog_under_a_window_manager(self):
        self.desktop.start_window_manager()
        program = self.start()
        dialog = wait_until(lambda: self.desktop.window("^Searching"), 15)
        self.assertIsNotNone(dialog, "no automatic search")
        self.desktop.press(dialog, "Escape")
        # The search lasts 15 s: a dialog gone well before that was ended by the key.
        self.assertTrue(wait_until(lambda: self.desktop.window("^Searching") is None, 5),
                        "Escape left the search dialog open")
        self.close_main_window(program)

    def test_first_start_searches_and_the_next_start_shows_the_cache(self):
        first = self.start()
        # No cache: the program searches 15 s by itself and saves what it found.
        self.assertTrue(wait_until(lambda: self.desktop.window("^Searching"), 15),
                        "no automatic search")
        self.desktop.screenshot("searching.png")
        self.assertTrue(wait_until(lambda: os.path.exists(self.cache), 40), "no cache after the search")
        self.assertGreater(self.probes_heard(), 0)
        self.assertTrue(wait_until(self.preview_has_picture, 10), "no preview after the search")
        self.check_preview_moves()
        self.desktop.screenshot("found.png")

        # A second copy on the same desktop refuses to run.
        second = self.start()
        box = wait_until(lambda: self.desktop.window("^Velarion$"), 15)
        self.assertIsNotNone(box, "the second copy showed no message")
        self.desktop.screenshot("second-copy.png")
        self.desktop.press(box, "Return")
        self.assertNotEqual(second.wait(timeout=15), 0, "the refused copy reported success")
        self.assertIsNone(first.poll(), "the first copy ended")

        self.close_main_window(first)
        saved = self.check_cache_holds_the_cameras()
        # Without VELARION_DEBUG a whole search leaves no developer line on the terminal.
        self.assertNotIn(b"~~[Rtp]", self.standard_error())

        # The next start shows the cached cameras and does not search.
        self.clear_counts()
        again = self.start()
        # A loaded machine (the other tests run beside this one) may take a while.
        self.assertTrue(wait_until(lambda: self.desktop.window("^" + MAIN_CAPTION + "$"), 40),
                        "the second start showed no window")
        self.assertIsNone(wait_until(lambda: self.desktop.window("^Searching"), 3),
                          "the program searched although it had a cache")
        self.desktop.screenshot("from-cache.png")
        self.close_main_window(again)
        self.assertEqual(self.probes_heard(), 0)
        with open(self.cache, "rb") as cache:
            self.assertEqual(cache.read(), saved, "the cameras' order or details changed")


if __name__ == "__main__":
    unittest.main()
