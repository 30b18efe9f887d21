"""velarion-scan end to end: the real program in a lab of simulated cameras on
two links (run through tools/netlab/netlab.py with scan_cameras.json).

VELARION_SCAN names the program. Every camera accepts only the credential that
the test writes into a private configuration folder, so details that arrive
prove the credential was read as the main window reads it.
"""

import base64
import csv
import io
import json
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "camera_sim"))
import sim_client  # noqa: E402

PROGRAM = os.environ.get("VELARION_SCAN", "velarion-scan")
USER, PASSWORD = "operator", "Pa55:w0rd-x"
RECORD_SIZE = 1400
VENDOR_ID = bytes.fromhex("1419D68A1DDF11BFA10F")
SPARE = 3  # the camera that takes set-network messages; it keeps its address
DETAIL_KEYS = ("name", "model", "serial_number", "firmware_version", "dhcp", "net_ip",
               "net_mask", "gateway", "dns1", "dns2")
# The columns of the CSV and the members of the JSON objects, in order: the main
# window's Export list writes the same.
COLUMNS = ["name", "address", "port", "mac", "uuid", "model", "serial_number",
           "firmware_version", "dhcp", "net_ip", "net_mask", "gateway", "dns1", "dns2", "state",
           "command_result"]


def host_link_macs():
    """The hardware addresses of the lab host's links, as vendor packets carry them."""
    macs = set()
    for name in os.listdir("/sys/class/net"):
        if name != "lo":
            with open(f"/sys/class/net/{name}/address") as address:
                macs.add(bytes.fromhex(address.read().strip().replace(":", "")))
    return macs


def read_lines(stream, count, timeout):
    """What stream brings until it has brought count lines or timeout seconds have passed."""
    deadline = time.monotonic() + timeout
    data = b""
    while data.count(b"\n") < count:
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([stream], [], [], remaining)[0]:
            break
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            break
        data += chunk
    return data


def text_field(block, offset, width):
    return block[offset:offset + width].split(b"\0", 1)[0].decode("utf-8")


def cache_records(path):
    """The count and the camera blocks of a cache file, decoded by their offsets."""
    with open(path, "rb") as cache:
        data = cache.read()
    (count,) = struct.unpack_from("<H", data)
    records = []
    for i in range(count):
        block = data[2 + i * RECORD_SIZE: 2 + (i + 1) * RECORD_SIZE]
        records.append({
            "address": text_field(block, 0, 16), "port": struct.unpack_from("<i", block, 16)[0],
            "mac": text_field(block, 20, 18), "uuid": text_field(block, 38, 256),
            "name": text_field(block, 294, 256), "model": text_field(block, 550, 256),
            "serial_number": text_field(block, 806, 256),
            "firmware_version": text_field(block, 1062, 256), "dhcp": block[1318] == 1,
            "net_ip": text_field(block, 1319, 16), "net_mask": text_field(block, 1335, 16),
            "gateway": text_field(block, 1351, 16), "dns1": text_field(block, 1367, 16),
            "dns2": text_field(block, 1383, 16)})
    return len(data), count, records


class ScanTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cameras = sim_client.checked({"op": "list"})["cameras"]

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="velarion-scan-")
        credential = os.path.join(self.folder, "velarion", "credential")
        os.makedirs(os.path.dirname(credential))
        with open(os.open(credential, os.O_WRONLY | os.O_CREAT, 0o600), "w") as file:
            file.write(f"{USER}\n{PASSWORD}\n")
        self.env = dict(os.environ, XDG_CONFIG_HOME=self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def scan(self, *args):
        result = subprocess.run([PROGRAM, *args], env=self.env, capture_output=True, timeout=60)
        for stream in (result.stdout, result.stderr):
            self.assertNotIn(PASSWORD.encode(), stream)
        return result

    def expected(self, on_links=(0, 1), details=True):
        """What the simulator says of its cameras, keyed by MAC, as the program prints it."""
        cameras = {}
        for camera in self.cameras:
            if camera["link"] not in on_links:
                continue
            state = sim_client.checked({"op": "settings", "camera": camera["index"]})
            options, settings = state["options"], state["settings"]
            # Each answered the search (and, with details, its web interface
            # took the credential); velarion-scan runs no command.
            entry = {"address": camera["address"], "port": camera["web_port"],
                     "mac": camera["mac"], "uuid": camera["uuid"], "state": "Online",
                     "command_result": ""}
            if details:
                entry.update({
                    "name": options["name"], "model": options["model"],
                    "serial_number": options["serial"], "firmware_version": options["version"],
                    "dhcp": settings["dhcpenable"] == 1, "net_ip": settings["netip"],
                    "net_mask": settings["netmask"], "gateway": settings["gateway"],
                    "dns1": settings["dnsip1"], "dns2": settings["dnsip2"]})
            cameras[camera["mac"]] = entry
        return cameras

    def counts(self, camera):
        return sim_client.checked({"op": "counts", "camera": camera["index"]})["counts"]

    def clear_counts(self):
        for camera in self.cameras:
            sim_client.checked({"op": "counts", "camera": camera["index"], "clear": True})

    def probes_heard(self, camera):
        counts = self.counts(camera)
        return (counts["vendor"]["search"], counts["ws_discovery"]["probe"],
                counts["ssdp"]["msearch"])

    def spare_datagrams(self):
        return [base64.b64decode(d) for d in sim_client.checked(
            {"op": "datagrams", "camera": SPARE, "clear": True})["datagrams"]]

    # --- readers of the three formats -----------------------------------------

    def read_table(self, text, details):
        lines = text.splitlines()
        header, rows, summary = lines[0], lines[1:-1], lines[-1]
        self.assertEqual(header.split(), ["ADDRESS", "PORT", "MAC"] +
                         (["NAME", "MODEL", "SERIAL", "FIRMWARE"] if details else []))
        cameras = {}
        for row in rows:
            address, port, mac = row.split()[:3]
            cameras[mac] = {"address": address, "port": int(port), "mac": mac, "line": row}
        return cameras, summary

    def read_csv(self, text):
        cameras = {}
        reader = csv.DictReader(io.StringIO(text, newline=""))
        for row in reader:
            row["port"] = int(row["port"])
            self.assertIn(row["dhcp"], ("yes", "no"))
            row["dhcp"] = row["dhcp"] == "yes"
            cameras[row["mac"]] = row
        self.assertEqual(reader.fieldnames, COLUMNS)
        return cameras

    def read_json(self, text):
        cameras = json.loads(text)
        for camera in cameras:
            self.assertEqual(list(camera), COLUMNS)
        return {camera["mac"]: camera for camera in cameras}

    @staticmethod
    def known(found, expected):
        """The fields of found cameras that expected names: without details, the
        columns the program did not read hold what the search brought, if anything."""
        return {mac: {key: camera[key] for key in expected.get(mac, camera)}
                for mac, camera in found.items()}

    # --- tests ----------------------------------------------------------------

    def test_each_format_gives_the_simulators_cameras_and_details(self):
        for details in (False, True):
            expected = self.expected(details=details)
            for form in ("table", "csv", "json"):
                with self.subTest(format=form, details=details):
                    result = self.scan("--time", "2", "--format", form,
                                       *(["--details"] if details else []))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, b"")
                    text = result.stdout.decode("utf-8")
                    if form == "table":
                        found, summary = self.read_table(text, details)
                        self.assertEqual(summary, f"5 cameras found in 2.0 s" +
                                         (", details of 5 read" if details else ""))
                        for mac, camera in expected.items():
                            self.assertEqual(found[mac]["address"], camera["address"])
                            self.assertEqual(found[mac]["port"], camera["port"])
                            for key in ("name", "model", "serial_number", "firmware_version"):
                                if details:
                                    self.assertIn(camera[key], found[mac]["line"])
                        self.assertEqual(sorted(found), sorted(expected))
                    else:
                        self.assertTrue(form != "csv" or "\r\n" in text)
                        found = self.read_csv(text) if form == "csv" else self.read_json(text)
                        self.assertEqual(self.known(found, expected), expected)

    def test_table_prints_cameras_as_they_answer_and_ctrl_c_ends_the_search(self):
        started = time.monotonic()
        program = subprocess.Popen([PROGRAM, "--time", "60", "--format", "table"], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            # The header and a line per camera, long before the search time is up.
            printed = read_lines(program.stdout, 1 + len(self.cameras), timeout=20)
            self.assertEqual(printed.count(b"\n"), 1 + len(self.cameras), printed)
            program.send_signal(signal.SIGINT)
            rest, errors = program.communicate(timeout=10)
        finally:
            if program.poll() is None:
                program.kill()
                program.communicate()
        self.assertEqual(program.returncode, 0, errors)
        self.assertEqual(errors, b"")
        self.assertLess(time.monotonic() - started, 30)
        found, summary = self.read_table((printed + rest).decode(), details=False)
        self.assertEqual(sorted(found), sorted(self.expected(details=False)))
        self.assertRegex(summary, r"^5 cameras found in \d+\.\d s \(interrupted\)$")

    def test_probe_matches_as_ipv6_cameras_and_xml_libraries_write_them(self):
        lobby, gate = self.cameras[0], self.cameras[1]
        # Lobby lists an IPv6 device service after its IPv4 one; Gate, found by
        # WS-Discovery alone, puts line breaks between its reply's elements.
        sim_client.checked({"op": "set", "camera": 0, "options": {"xaddrs_ipv6": True}})
        sim_client.checked({"op": "set", "camera": 1, "options": {
            "answers": ["ws_discovery"], "wsd_layout": "indented"}})
        try:
            # Three probe rounds: a camera read with another port in any round
            # would be printed again as moved.
            result = self.scan("--time", "6", "--format", "table")
        finally:
            sim_client.checked({"op": "set", "camera": 0, "options": {"xaddrs_ipv6": False}})
            sim_client.checked({"op": "set", "camera": 1, "options": {
                "answers": ["ws_discovery", "ssdp"], "wsd_layout": "compact"}})
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.decode().splitlines()[1:-1]
        for camera, port in ((lobby, 80), (gate, 8080)):
            with self.subTest(camera=camera["address"]):
                printed = [line.split() for line in lines if camera["mac"] in line]
                self.assertEqual(printed, [[camera["address"], str(port), camera["mac"]]])

    def test_interface_limits_the_probes_to_its_link(self):
        for searched, silent in (("lan0", 1), ("lan1", 0)):
            with self.subTest(interface=searched):
                self.clear_counts()
                result = self.scan("--interface", searched, "--time", "1", "--format", "json")
                self.assertEqual(result.returncode, 0, result.stderr)
                on_link = 1 - silent
                expected = self.expected(on_links=(on_link,), details=False)
                self.assertEqual(self.known(self.read_json(result.stdout), expected), expected)
                for camera in self.cameras:
                    heard = self.probes_heard(camera)
                    if camera["link"] == silent:
                        self.assertEqual(heard, (0, 0, 0), camera["mac"])
                    else:
                        self.assertTrue(all(heard), camera["mac"])

    def test_cache_file_holds_the_search_and_reads_back_identically(self):
        path = os.path.join(self.folder, "site.cache")
        searched = self.scan("--time", "1", "--details", "--format", "json", "--cache", path)
        self.assertEqual(searched.returncode, 0, searched.stderr)
        printed = json.loads(searched.stdout)

        length, count, records = cache_records(path)
        self.assertEqual((length, count), (2 + RECORD_SIZE * 5, 5))
        # Same cameras, same order, every field the file holds.
        self.assertEqual(records, [{key: camera[key] for key in records[0]}
                                   for camera in printed])
        self.assertEqual({camera["state"] for camera in printed}, {"Online"})

        read = self.scan("--read-cache", path, "--details", "--format", "json")
        self.assertEqual(read.returncode, 0, read.stderr)
        # A file tells nothing of how the cameras are now: no state.
        self.assertEqual(json.loads(read.stdout),
                         [dict(camera, state="") for camera in printed])

    def test_the_state_says_a_camera_refuses_the_login(self):
        credential = os.path.join(self.folder, "velarion", "credential")
        with open(credential, "w") as file:
            file.write(f"{USER}\nwrong\n")
        result = self.scan("--time", "1", "--details", "--format", "csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        found = self.read_csv(result.stdout.decode())
        self.assertEqual(sorted(found), sorted(self.expected(details=False)))
        self.assertEqual({camera["state"] for camera in found.values()}, {"Login failed"})
        self.assertEqual({camera["command_result"] for camera in found.values()}, {""})

    def test_a_camera_with_its_own_login_in_the_file_is_read_with_it(self):
        yard = next(camera for camera in self.cameras if camera["link"] == 1)
        own_password = "Yard:0wn-pass"
        sim_client.checked({"op": "set", "camera": yard["index"],
                            "options": {"password": own_password}})
        try:
            logins = os.path.join(self.folder, "velarion", "camera-credentials")
            with open(os.open(logins, os.O_WRONLY | os.O_CREAT, 0o600), "w") as file:
                # Written as a user may write it: lower case, dashes.
                file.write(f"{yard['mac'].lower().replace(':', '-')}\t{USER}\t{own_password}\n")
            result = subprocess.run([PROGRAM, "--time", "1", "--details", "--format", "csv"],
                                    env=self.env, capture_output=True, timeout=60)
            for stream in (result.stdout, result.stderr):
                self.assertNotIn(own_password.encode(), stream)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            found = self.read_csv(result.stdout.decode())
            # Every camera answered: the yard with its own login, the others with the default.
            self.assertEqual(self.known(found, self.expected()), self.expected())
        finally:
            sim_client.checked({"op": "set", "camera": yard["index"],
                                "options": {"password": PASSWORD}})

    def test_set_network_puts_the_vendor_message_on_the_wire(self):
        spare = self.cameras[SPARE]
        cases = [
            (["--dhcp"], 1, ["0.0.0.0"] * 5),
            (["--static", "10.77.1.13/24", "--gateway", "10.77.1.1"],
             0, ["10.77.1.13", "255.255.255.0", "10.77.1.1", "0.0.0.0", "0.0.0.0"]),
            (["--static", "10.77.1.13/20", "--gateway", "10.77.1.1", "--dns", "10.77.1.2",
              "--dns", "10.77.1.3"],
             0, ["10.77.1.13", "255.255.240.0", "10.77.1.1", "10.77.1.2", "10.77.1.3"]),
        ]
        self.spare_datagrams()
        for args, dhcp, addresses in cases:
            with self.subTest(args=args):
                result = self.scan("--set-network", spare["mac"].lower(), *args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                # The confirmation names the camera and every setting the message carries.
                printed = result.stdout.decode().splitlines()
                self.assertTrue(printed[0].startswith(f"Sent to {spare['mac']} on "), printed)
                shown = {line[:15].strip(): line[15:].split()[0] for line in printed[1:-1]}
                if dhcp:
                    self.assertEqual(shown, {"mode": "DHCP"})
                else:
                    _, mask, gateway, dns1, dns2 = addresses
                    self.assertEqual(shown, {"mode": "static", "address": args[1],
                                             "subnet mask": mask, "gateway": gateway,
                                             "DNS 1": dns1, "DNS 2": dns2})
                datagrams = self.spare_datagrams()
                self.assertEqual(len(datagrams), 1)
                packet = datagrams[0]
                self.assertEqual(packet[:16], VENDOR_ID + bytes.fromhex(spare["mac"].replace(
                    ":", "")))
                self.assertIn(packet[16:22], host_link_macs())
                # 02 02 and the DHCP flag, then each address after its tag 02 03 to 02 07.
                payload = bytes([2, 2, dhcp]) + b"".join(
                    bytes([2, 3 + i]) + socket.inet_aton(address)
                    for i, address in enumerate(addresses))
                self.assertEqual(packet[22:], len(payload).to_bytes(2, "big") + payload)

    def test_static_settings_that_look_wrong_go_out_only_with_force(self):
        spare = self.cameras[SPARE]
        lobby = self.cameras[0]
        cases = [
            # Another camera answers at the address (Lobby's).
            (["--static", lobby["address"] + "/24", "--gateway", "10.77.1.1"],
             f"The IP address {lobby['address']} is already used by "),
            (["--static", "10.77.1.13/24", "--gateway", "10.77.2.1"],
             "The default gateway 10.77.2.1 is outside the subnet of 10.77.1.13"),
        ]
        self.spare_datagrams()
        for args, warning in cases:
            with self.subTest(args=args):
                refused = self.scan("--set-network", spare["mac"], *args)
                self.assertEqual(refused.returncode, 1, refused.stderr)
                lines = refused.stderr.decode().splitlines()
                self.assertTrue(lines[0].startswith("velarion-scan: " + warning), lines)
                self.assertIn("give --force", lines[-1])
                self.assertEqual(self.spare_datagrams(), [], "nothing is sent without --force")
                forced = self.scan("--set-network", spare["mac"], *args, "--force")
                self.assertEqual(forced.returncode, 0, forced.stderr)
                self.assertEqual(len(self.spare_datagrams()), 1)

    def test_bad_arguments_end_with_status_2_and_send_nothing(self):
        spare = self.cameras[SPARE]["mac"]
        cases = [
            ["--time", "0"],
            ["--format", "xml"],
            ["--frmat", "csv"],
            ["--read-cache"],
            ["--set-network", "FF:FF:FF:FF:FF:FF", "--dhcp"],
            ["--set-network", spare, "--static", "10.77.1.300/24", "--gateway", "10.77.1.1"],
            ["--set-network", spare, "--static", "10.77.1.13/24"],
            ["--set-network", spare, "--dhcp", "--format", "csv"],
        ]
        self.clear_counts()
        self.spare_datagrams()
        for args in cases:
            with self.subTest(args=args):
                result = self.scan(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                lines = result.stderr.decode().splitlines()
                self.assertTrue(lines[0].startswith("velarion-scan: "), lines[0])
                self.assertTrue(lines[1].startswith("Usage: velarion-scan"), lines)
        self.assertEqual(self.spare_datagrams(), [])
        for camera in self.cameras:
            self.assertEqual(self.probes_heard(camera), (0, 0, 0))

    def write_file(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as file:
            file.write(data)
        return path

    def test_errors_end_with_status_1_and_one_line(self):
        missing = os.path.join(self.folder, "missing.cache")
        unwritable = os.path.join(self.folder, "no-such-folder", "site.cache")
        record = bytes(RECORD_SIZE)
        cases = [
            (["--interface", "eth9"], "no usable interface eth9"),
            (["--read-cache", missing], "cannot read the cache file " + missing),
            (["--read-cache", self.write_file("notes.txt", b"camera list\n")],
             "notes.txt is not a camera cache: its size (12 bytes)"),
            (["--read-cache", self.write_file("short.cache", struct.pack("<H", 2) + record)],
             "short.cache is not a camera cache: its count says 2 cameras, but it holds 1"),
            (["--read-cache", self.write_file("cut.cache", struct.pack("<H", 1) + record[:-1])],
             "cut.cache is not a camera cache: its size (1401 bytes)"),
            (["--time", "1", "--format", "csv", "--cache", unwritable], unwritable),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.scan(*args)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("velarion-scan: "), lines[0])
                self.assertIn(message, lines[0])
        # The search itself worked: its cameras are printed although the file was not written.
        self.assertEqual(len(self.read_csv(result.stdout.decode())), 5)

    def test_a_cache_beyond_the_list_s_limit_prints_its_first_cameras_and_says_so(self):
        count = 4097
        records = b"".join(
            (f"10.{i >> 8}.{i & 255}.1".encode().ljust(16, b"\0") + struct.pack("<i", 80) +
             f"02:1A:00:00:{i >> 8:02X}:{i & 255:02X}".encode()).ljust(RECORD_SIZE, b"\0")
            for i in range(count))
        path = self.write_file("large.cache", struct.pack("<H", count) + records)
        result = self.scan("--read-cache", path, "--format", "csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.decode(), f"velarion-scan: {path} holds 4097 cameras; the "
                         "first 4096 are printed, as many as the camera list takes\n")
        self.assertEqual(len(self.read_csv(result.stdout.decode())), 4096)

    def test_a_credential_file_not_used_is_named_in_the_programs_own_words(self):
        credential = os.path.join(self.folder, "velarion", "credential")
        os.chmod(credential, 0o644)
        result = self.scan("--time", "0.5", "--details", "--format", "csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.decode(), f"velarion-scan: {credential} is not used (group "
                         "or others may read it; chmod 600 it); the cameras get the default "
                         "credential\n")

    def test_h_is_help(self):
        helped = self.scan("--help")
        self.assertEqual((helped.returncode, helped.stderr), (0, b""))
        self.assertIn(b"-h, --help", helped.stdout)
        self.assertEqual(self.scan("-h").stdout, helped.stdout)


if __name__ == "__main__":
    unittest.main()
