"""The program under hostile devices: the real program under its own X server
in a lab (tests/e2e/fault_cameras.json and more default cameras) whose devices
stall mid-answer, reset, trickle one byte a second, never answer, announce
huge pictures or send a picture bomb, send malformed and oversized replies of
every kind, pose as another camera, flood the discovery sockets with replies,
fake cameras and garbage, and disappear to come back at another address.

Throughout, a watcher pings the main window (window_probe.py) and samples the
program's memory. The window must keep answering, memory must stay bounded,
the program must end soon after its close button, and the cache file must be
whole and valid, also when the program is killed during a save.

The bounds asserted here only catch hangs and leaks; the figures, printed at
the end, are what bench/README.md records against the targets (100 ms, 2 s).
VELARION_FAULT_ROUNDS (default 4) sets how many kills during saves are tried;
VELARION_E2E_SHOTS, when set, is a folder for screenshots.
"""

import base64
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from collections import Counter

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "camera_sim"))
import cache_file  # noqa: E402
import sim_client  # noqa: E402
from program_test import MAIN_CAPTION, Desktop, dialog_pixels, wait_until  # noqa: E402
from window_probe import WindowProbe, percentile, process_memory  # noqa: E402

# Bounds that only a hang or a leak passes.
HUNG_ANSWER_SECONDS = 2.0
MEMORY_BOUND = 300 * 1024 * 1024
SHUTDOWN_BOUND_SECONDS = 5.0
PING_INTERVAL = 0.05
FLOODS = (("replies", 300), ("fake_cameras", 3000), ("garbage", 300))
MOVED_ADDRESS = "10.77.1.250"  # above every default address of a lab of up to 240 cameras
FAKE_MAC_PREFIX = "02:FA:"
MAX_NEW_CAMERAS_PER_SENDER = 64
# Cameras of fault_cameras.json that answer discovery properly, by name (the
# program drops datagrams longer than its receive buffer, so Padded is not one).
FINDABLE = ("Steady", "Stall", "Reset", "Trickle", "Silent", "Huge", "Bomb", "Short", "Roamer")


class Watcher(threading.Thread):
    """Pings the main window and samples the program's memory until stopped."""

    def __init__(self, display, window, pid):
        super().__init__(daemon=True)
        self.display, self.window, self.pid = display, window, pid
        self.answers = []  # seconds per answered ping
        self.unanswered = 0
        self.peak_rss = 0
        self.peak_threads = 0
        self.stopping = threading.Event()

    def run(self):
        probe = WindowProbe(self.display)
        try:
            while not self.stopping.wait(PING_INTERVAL):
                answer = probe.ping(self.window, HUNG_ANSWER_SECONDS)
                if answer is None:
                    self.unanswered += 1
                else:
                    self.answers.append(answer)
                memory = process_memory(self.pid)
                if memory:
                    self.peak_rss = max(self.peak_rss, memory[0])
                    self.peak_threads = max(self.peak_threads, memory[2])
        finally:
            probe.close()

    def stop(self):
        self.stopping.set()
        self.join()


class FaultInjectionTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="velarion-faults-")
        os.chmod(self.folder, 0o700)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.desktop = Desktop(self.folder)
        self.addCleanup(self.desktop.close)
        self.cameras = {c["index"]: c for c in sim_client.checked({"op": "list"})["cameras"]}
        self.names = {sim_client.checked({"op": "settings", "camera": i})["options"]["name"]: i
                      for i in self.cameras}
        self.cache = os.path.join(self.folder, "cache")
        self.host = os.environ["VELARION_LAB_HOST_ADDRESSES"].split()[0]
        self.program = None
        self.probe = WindowProbe(self.desktop.display)
        self.addCleanup(self.probe.close)
        self.addCleanup(self.end_program)

    def end_program(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()

    def start(self):
        self.program = subprocess.Popen([os.environ["VELARION_PROGRAM"]], cwd=self.folder,
                                        env=self.desktop.env, stderr=subprocess.DEVNULL)
        window = wait_until(lambda: self.desktop.window("^" + MAIN_CAPTION + "$"), 20)
        self.assertIsNotNone(window, "no main window")
        return window

    def camera(self, name):
        return self.cameras[self.names[name]]

    def set_options(self, name, **options):
        sim_client.checked({"op": "set", "camera": self.names[name], "options": options})

    def search_heard(self, name):
        """Whether the camera has heard a probe round since its counts were cleared."""
        counts = sim_client.checked({"op": "counts", "camera": self.names[name]})["counts"]
        return counts["ws_discovery"]["probe"] > 0

    def read_whole_cache(self):
        try:
            return cache_file.read(self.cache)
        except cache_file.TornCache as error:
            self.fail(f"the cache file is torn or invalid: {error}")

    def check_found_cameras(self, records, moved=False):
        """Every camera that answers properly has one record, at its own address
        (the Impostor, claiming Steady's identity, displaced nobody), and the
        flooder added no more than one sender may."""
        by_mac = {}
        for record in records:
            by_mac.setdefault(record["mac"], []).append(record["address"])
        expected = [self.cameras[index] for name, index in self.names.items()
                    if name in FINDABLE or name.startswith("Camera-")]
        for camera in expected:
            address = MOVED_ADDRESS if moved and camera is self.camera("Roamer") else camera["address"]
            self.assertEqual(by_mac.get(camera["mac"]), [address], f"camera at {camera['address']}")
        fakes = [r for r in records if r["mac"].startswith(FAKE_MAC_PREFIX)]
        self.assertLessEqual(len(fakes), MAX_NEW_CAMERAS_PER_SENDER, "one sender added too many")

    def snapshot_requests(self):
        """The names of the cameras asked for a snapshot since the last call."""
        asked = set()
        for name, index in self.names.items():
            requests = sim_client.checked({"op": "requests", "camera": index, "clear": True})
            if any(b"get_snapshot.cgi" in base64.b64decode(r) for r in requests["requests"]):
                asked.add(name)
        return asked

    def move_selection(self, window, presses, rows):
        """The user walks down the list, one row per key, each row's preview
        asked for before the next key. rows are the cache's records, in the
        list's order (the order the cameras came in); the walk goes on from
        self.selected_row."""
        # A click on the check boxes' column header gives the list the keys and
        # leaves the selection and the order as they are.
        self.desktop.click(window, *dialog_pixels(233 + 10, 121 + 8))
        self.snapshot_requests()
        shared = Counter(record["address"] for record in rows)
        for _ in range(presses):
            self.desktop.xdotool("key", "Down")
            self.selected_row = min(self.selected_row + 1, len(rows) - 1)
            self.assertIsNotNone(self.probe.ping(window, HUNG_ANSWER_SECONDS), "the window hung")
            if shared[rows[self.selected_row]["address"]] > 1:
                # The flooder's forged cameras share its address: any of them
                # might answer there, so no preview is asked for.
                continue
            asked = wait_until(self.snapshot_requests, 5)
            self.assertTrue(asked, f"no preview asked for {rows[self.selected_row]['address']}")
            for name in asked & {"Bomb", "Huge", "Stall"}:
                self.desktop.screenshot(f"faults-selected-{name.lower()}.png")

    def test_program_stays_responsive_and_bounded_among_hostile_devices(self):
        window = self.start()
        watcher = Watcher(self.desktop.display, window, self.program.pid)
        watcher.start()
        self.addCleanup(lambda: watcher.is_alive() and watcher.stop())

        # No cache: the program searches by itself, meanwhile the floods come.
        self.assertTrue(wait_until(lambda: self.desktop.window("^Searching"), 15), "no search")
        flooder = self.names["Flooder"]
        self.assertTrue(wait_until(lambda: self.search_heard("Flooder"), 10))
        for kind, count in FLOODS:
            sent = sim_client.checked({"op": "flood", "camera": flooder, "kind": kind,
                                       "count": count, "to": self.host})["sent"]
            self.assertEqual(sent, 3 * count)
        self.desktop.screenshot("faults-searching.png")
        self.assertTrue(wait_until(lambda: self.desktop.window("^Searching") is None, 30),
                        "the automatic search did not end")
        self.assertTrue(wait_until(lambda: os.path.exists(self.cache), 10), "no cache after the search")
        _, records = self.read_whole_cache()
        self.check_found_cameras(records)
        self.desktop.screenshot("faults-found.png")

        # The selection walks over the cameras: the preview meets each fault.
        self.selected_row = 0
        self.move_selection(window, len(self.cameras), records)
        self.desktop.screenshot("faults-walked.png")

        # Roamer disappears, comes back at another address; the user searches again.
        self.set_options("Roamer", answers=[], http_fault="refuse")
        self.move_selection(window, 3, records)
        sim_client.checked({"op": "move", "camera": self.names["Roamer"], "address": MOVED_ADDRESS})
        self.set_options("Roamer", answers=["vendor", "ws_discovery", "ssdp"], http_fault="none")
        sim_client.checked({"op": "counts", "camera": self.names["Roamer"], "clear": True})
        self.desktop.click(window, *dialog_pixels(355 + 17, 72 + 14))
        search = wait_until(lambda: self.desktop.window("^Searching"), 10)
        self.assertIsNotNone(search, "Search opened no dialog")
        self.assertTrue(wait_until(lambda: self.search_heard("Roamer"), 10))
        # The replies of the first round are in well within a second round's period.
        self.assertTrue(wait_until(lambda: sim_client.checked(
            {"op": "counts", "camera": self.names["Roamer"]})["counts"]["ws_discovery"]["probe"] > 1,
            10))
        self.desktop.press(search, "Escape")
        self.assertTrue(wait_until(lambda: self.desktop.window("^Searching") is None, 10))
        self.desktop.screenshot("faults-searched-again.png")

        # The close button: the program ends and leaves a whole cache.
        watcher.stop()
        closed = time.monotonic()
        self.probe.press_close_button(window)
        try:
            self.program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end after its close button")
        shutdown = time.monotonic() - closed
        self.assertEqual(self.program.returncode, 0)
        _, records = self.read_whole_cache()
        self.check_found_cameras(records, moved=True)

        print(f"\nwindow answers: {len(watcher.answers)} pings, max "
              f"{max(watcher.answers) * 1000:.0f} ms, p95 {percentile(watcher.answers, 0.95) * 1000:.0f} ms, "
              f"unanswered {watcher.unanswered}; peak RSS {watcher.peak_rss / 2**20:.1f} MiB, "
              f"{watcher.peak_threads} threads; shutdown {shutdown:.2f} s", file=sys.stderr)
        self.assertEqual(watcher.unanswered, 0, f"the window hung for {HUNG_ANSWER_SECONDS} s")
        self.assertLess(watcher.peak_rss, MEMORY_BOUND)
        self.assertLess(shutdown, SHUTDOWN_BOUND_SECONDS)

    def test_cache_is_whole_when_the_program_is_killed_during_a_save(self):
        # Far more cameras than the lab holds, most of them never reached, make
        # the file big enough for a kill to land inside a save.
        fill = [dict(c, name="") for c in self.cameras.values()] + [
            {"address": f"10.77.1.{100 + n}", "port": 80, "mac": f"02:BB:00:00:00:{n:02X}",
             "uuid": f"1419D68A-1DDF-11BF-A10F-02BB000000{n:02X}", "name": ""} for n in range(150)]
        original = cache_file_bytes(fill)
        rounds = int(os.environ.get("VELARION_FAULT_ROUNDS", "4"))
        kills = random.Random(os.getpid())
        for round_number in range(rounds):
            with self.subTest(round=round_number):
                with open(self.cache, "wb") as cache:
                    cache.write(original)
                window = self.start()
                self.assertIsNotNone(self.probe.ping(window, HUNG_ANSWER_SECONDS))
                if round_number % 2:
                    # A search the user ends at once: its end saves the table.
                    self.desktop.click(window, *dialog_pixels(355 + 17, 72 + 14))
                    search = wait_until(lambda: self.desktop.window("^Searching"), 10)
                    self.assertIsNotNone(search)
                    self.desktop.press(search, "Escape")
                else:
                    self.probe.press_close_button(window)
                time.sleep(kills.uniform(0.0, 0.3))  # a random moment in or around the save
                self.program.send_signal(signal.SIGKILL)
                self.program.wait()
                data, records = self.read_whole_cache()
                if data != original:
                    macs = {c["mac"] for c in self.cameras.values()} | {r["mac"] for r in fill}
                    self.assertTrue({r["mac"] for r in records} <= macs, "records from nowhere")


def cache_file_bytes(cameras):
    """A cache file of the cameras (address, port or web_port, mac, uuid, name)."""
    data = bytearray(struct.pack("<H", len(cameras)))
    for camera in cameras:
        block = bytearray(cache_file.RECORD_SIZE)
        for name in ("address", "mac", "uuid", "name"):
            offset, _ = cache_file.TEXT_FIELDS[name]
            text = camera[name].encode()
            block[offset:offset + len(text)] = text
        struct.pack_into("<i", block, 16, camera.get("port", camera.get("web_port", 80)))
        data += block
    return bytes(data)


if __name__ == "__main__":
    unittest.main()
