"""The program and velarion-scan among discovery implementations that nobody on
the team wrote, on one link of a lab (run through tools/netlab/netlab.py with
three plain peers and neighbours_cameras.json): Debian's wsdd (a WS-Discovery
host that also probes, in the first peer's namespace) and gupnp-network-light
(a UPnP device, under its own X server in the second's), beside simulated
cameras that answer one discovery method each, and one all three, with their
random reply delays. A real SSDP and UPnP client, gssdp-discover and
gupnp-event-dumper, reads the cameras from the third peer's namespace.

The daemons run only inside the lab's namespaces. Without them the test is
skipped (tools/install-deps.sh installs them). VELARION_PROGRAM and
VELARION_SCAN name the programs.
"""

import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "camera_sim"))
import program_requests  # noqa: E402
import sim_client  # noqa: E402
from program_test import Desktop, read_cache, stop, text_field, wait_until  # noqa: E402

NEEDED = {"wsdd": "wsdd", "gupnp-network-light": "gupnp-tools",
          "gupnp-event-dumper": "gupnp-tools", "gssdp-discover": "gupnp-tools", "Xvfb": "xvfb"}
SKIP_EXIT_CODE = 77
DEVICE_TYPE = "urn:schemas-upnp-org:device:Basic:1"
UPNP = "{urn:schemas-upnp-org:device-1-0}"
# Every camera answers the first probe round within the longest delay a device
# may take (the M-SEARCH's MX, 3 s); the margin is for the program and the lab.
LAST_CAMERA_BOUND = 3.5


def plain_peers():
    """(namespace, address) of the lab's plain peers, which come before its cameras."""
    peers = [entry.split(",") for entry in os.environ["VELARION_LAB_PEERS"].split(";")]
    camera_namespaces = {c["netns"] for c in sim_client.checked({"op": "list"})["cameras"]}
    return [(netns, address) for netns, address, *_ in peers if netns not in camera_namespaces]


def in_namespace(netns, command):
    return ["ip", "netns", "exec", netns, *command]


def read_lines(stream, done, timeout):
    """Hands each line that stream brings to done until it returns true, the
    stream ends or timeout seconds have passed."""
    end = time.monotonic() + timeout
    data = b""
    while time.monotonic() < end:
        if not select.select([stream], [], [], end - time.monotonic())[0]:
            return
        chunk = os.read(stream.fileno(), 65536)
        if not chunk:
            return
        data += chunk
        while b"\n" in data:
            line, data = data.split(b"\n", 1)
            if done(line.decode("utf-8", "replace")):
                return


class Neighbours:
    """wsdd and gupnp-network-light, each in its own peer namespace of the lab."""

    def __init__(self, folder, peers):
        (wsdd_netns, _), (light_netns, _) = peers[:2]
        self.processes = []
        self.log = open(os.path.join(folder, "neighbours.log"), "wb")
        self.start(in_namespace(wsdd_netns, ["wsdd", "-i", "eth0", "-4", "--discovery",
                                                  "--hostname", "NEIGHBOUR", "--verbose"]))
        read_end, write_end = os.pipe()
        self.start(in_namespace(light_netns, [
            "Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten",
            "tcp"]), pass_fds=[write_end])
        os.close(write_end)
        with os.fdopen(read_end) as display:
            screen = ":" + display.readline().strip()
        self.start(in_namespace(light_netns, [
            "env", f"DISPLAY={screen}", f"XDG_RUNTIME_DIR={folder}",
            f"XDG_CONFIG_HOME={folder}", "gupnp-network-light"]))

    def start(self, command, **options):
        self.processes.append(subprocess.Popen(command, stdout=self.log, stderr=self.log,
                                               **options))

    def running(self):
        return all(process.poll() is None for process in self.processes)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                stop(process, timeout=10)
        self.log.close()


def wsdd_probed(camera):
    """Whether the camera heard a Probe of another client than the program: wsdd's."""
    return sim_client.checked({"op": "counts", "camera": camera})["counts"]["foreign"]["probe"] > 0


def answers_the_programs_msearch(address):
    """Whether the device at address answers the program's own M-SEARCH,
    sent from the lab's host, within its MX; returns its LOCATION."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(
            os.environ["VELARION_LAB_HOST_ADDRESSES"].split()[0]))
        sock.sendto(program_requests.MSEARCH, ("239.255.255.250", 1900))
        end = time.monotonic() + 4
        while select.select([sock], [], [], max(0, end - time.monotonic()))[0]:
            data, source = sock.recvfrom(65536)
            if source[0] == address:
                return re.search(r"(?im)^LOCATION:\s*(\S+)", data.decode("latin-1")).group(1)
    return None


class NeighboursTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cameras = sim_client.checked({"op": "list"})["cameras"]
        cls.folder = tempfile.mkdtemp(prefix="velarion-neighbours-")
        os.chmod(cls.folder, 0o700)
        cls.peers = plain_peers()
        cls.neighbours = Neighbours(cls.folder, cls.peers)
        # Both daemons are up and speaking on the link before any search: wsdd
        # probes, and the light answers the program's own M-SEARCH (with a
        # description the program must not take for a camera's).
        light_address = cls.peers[1][1]
        cls.light_location = None
        if wait_until(lambda: wsdd_probed(0) or not cls.neighbours.running(), 20):
            cls.light_location = wait_until(lambda: answers_the_programs_msearch(light_address)
                                            if cls.neighbours.running() else "ended", 20)
        if not cls.light_location or not cls.neighbours.running():
            with open(os.path.join(cls.folder, "neighbours.log"), "rb") as log:
                print(log.read().decode("utf-8", "replace"), file=sys.stderr)
            cls.tearDownClass()
            raise RuntimeError("the neighbours did not start")
        print(f"\ngupnp-network-light answers the program's M-SEARCH with {cls.light_location}",
              file=sys.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.neighbours.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.refusals()
        self.addCleanup(lambda: self.assertEqual(self.refusals(), []))
        self.addCleanup(lambda: self.assertTrue(self.neighbours.running(), "a neighbour ended"))

    def refusals(self):
        """What the cameras would have refused of the program's requests since the last call."""
        found = []
        for camera in self.cameras:
            record = sim_client.checked({"op": "refusals", "camera": camera["index"],
                                         "clear": True})
            found += [f"camera {camera['index']} {r['protocol']}: {r['reason']}"
                      for r in record["refusals"]]
        return found

    def test_velarion_scan_lists_every_camera_and_nothing_else_within_the_first_round(self):
        environment = dict(os.environ, XDG_CONFIG_HOME=self.folder)
        started = time.monotonic()
        scan = subprocess.Popen([os.environ["VELARION_SCAN"], "--time", "5", "--format", "table"],
                                env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        lines, arrivals = [], []

        def note(line):
            lines.append(line)
            arrivals.append(time.monotonic() - started)
            return False
        try:
            read_lines(scan.stdout, note, 20)
            errors = scan.communicate(timeout=20)[1]
        finally:
            if scan.poll() is None:
                scan.kill()
                scan.communicate()
        self.assertEqual(scan.returncode, 0, errors)
        self.assertEqual(errors, b"")
        rows = {line.split()[2]: line.split()[0] for line in lines[1:-1]}
        self.assertEqual(rows, {c["mac"]: c["address"] for c in self.cameras}, lines)
        self.assertEqual(lines[-1], f"{len(self.cameras)} cameras found in 5.0 s")
        last_camera = max(arrivals[1:-1])
        print(f"\nvelarion-scan: last of {len(self.cameras)} cameras after {last_camera:.2f} s",
              file=sys.stderr)
        self.assertLess(last_camera, LAST_CAMERA_BOUND)

    def test_the_program_lists_every_camera_and_nothing_else(self):
        desktop = Desktop(self.folder)
        workdir = tempfile.mkdtemp(dir=self.folder)
        cache = os.path.join(workdir, "cache")
        program = None
        try:
            # Without a cache the program searches by itself for 15 s, then saves what it found.
            program = subprocess.Popen([os.environ["VELARION_PROGRAM"]], cwd=workdir,
                                       env=desktop.env, stderr=subprocess.PIPE)
            self.assertTrue(wait_until(lambda: os.path.exists(cache), 40), "no cache after the search")
            _, records = read_cache(cache)
            found = {text_field(block, 20, 18): text_field(block, 0, 16) for block in records}
            self.assertEqual(found, {c["mac"]: c["address"] for c in self.cameras})
        finally:
            if program and program.poll() is None:
                program.terminate()
                program.communicate(timeout=20)
            desktop.close()

    def test_a_real_ssdp_and_upnp_client_reads_the_cameras(self):
        netns = self.peers[2][0]
        answering = [c for c in self.cameras if "ssdp" in self.options(c)["answers"]]
        discovered = subprocess.run(in_namespace(netns, [
            "gssdp-discover", "--interface", "eth0", "--timeout", "5"]),
            capture_output=True, text=True, timeout=30)
        self.assertEqual(discovered.returncode, 0, discovered.stderr)
        resources = set(re.findall(r"USN:\s+(\S+)\s+Location:\s+(\S+)", discovered.stdout))
        for camera in answering:
            location = self.location(camera)
            device = f"uuid:{camera['uuid']}"
            with self.subTest(camera=camera["index"]):
                self.assertLessEqual({(device, location), (f"{device}::upnp:rootdevice", location),
                                      (f"{device}::{DEVICE_TYPE}", location)}, resources)
                self.check_description(netns, location, camera)

        # A UPnP control point fetches every device's description and reads its
        # name and type (it tells so in its informational log messages).
        self.foreign_http()
        dumper = subprocess.Popen(in_namespace(netns, [
            "env", "G_MESSAGES_DEBUG=all", "gupnp-event-dumper"]),
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        read = {}
        wanted = {self.location(c): (self.options(c)["name"], DEVICE_TYPE) for c in answering}

        def note(line):
            match = re.search(r"New device (.*), type (\S+) at (\S+)$", line)
            if match:
                read[match.group(3)] = (match.group(1), match.group(2))
            return wanted.keys() <= read.keys()
        try:
            read_lines(dumper.stdout, note, 20)
        finally:
            dumper.terminate()
            dumper.communicate(timeout=10)
        self.assertEqual({location: read.get(location) for location in wanted}, wanted)
        fetched = self.foreign_http()
        for camera in answering:
            self.assertGreater(fetched[camera["index"]], 0, "description not fetched")

    @staticmethod
    def location(camera):
        port = camera["web_port"]
        return f"http://{camera['address']}{'' if port == 80 else f':{port}'}/tvdevicedesc.xml"

    def options(self, camera):
        return sim_client.checked({"op": "settings", "camera": camera["index"]})["options"]

    def foreign_http(self):
        return {c["index"]: sim_client.checked({"op": "counts", "camera": c["index"], "clear": True})
                ["counts"]["foreign"]["http"] for c in self.cameras}

    def check_description(self, netns, location, camera):
        """The description at the camera's location, fetched from the client's namespace."""
        fetched = subprocess.run(in_namespace(netns, [
            sys.executable, "-c", "import sys, urllib.request; "
            "sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1], timeout=10).read())",
            location]), capture_output=True, timeout=30)
        self.assertEqual(fetched.returncode, 0, fetched.stderr)
        device = ElementTree.fromstring(fetched.stdout).find(f"{UPNP}device")
        fields = {child.tag.removeprefix(UPNP): child.text for child in device}
        options = self.options(camera)
        self.assertEqual({key: fields.get(key) for key in (
            "deviceType", "friendlyName", "modelName", "serialNumber", "UDN")}, {
            "deviceType": DEVICE_TYPE, "friendlyName": options["name"],
            "modelName": options["model"], "serialNumber": options["serial"],
            "UDN": f"uuid:{camera['uuid']}"})
        self.assertTrue(fields.get("manufacturer"))


def missing_tools():
    return sorted({package for tool, package in NEEDED.items() if shutil.which(tool) is None})


if __name__ == "__main__":
    missing = missing_tools()
    if missing:
        print(f"SKIPPED: the real neighbours are not installed (packages {', '.join(missing)}); "
              "tools/install-deps.sh installs them", file=sys.stderr)
        sys.exit(SKIP_EXIT_CODE)
    unittest.main()
