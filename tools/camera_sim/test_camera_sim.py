"""Self-tests of the camera simulator, run from the lab's host namespace:

  netlab.py run --cameras tools/camera_sim/selftest_cameras.json -- \
      python3 -m unittest discover -s tools/camera_sim -p 'test_*.py'

Expected bytes are written out here by hand, not taken from the simulator's
own modules, so that a fault there shows.
"""

import base64
import hashlib
import os
import select
import socket
import struct
import subprocess
import time
import unittest
import zlib

import sim_client
from multipart_body import MultipartBody

IDENTIFIER = bytes.fromhex("1419D68A1DDF11BFA10F")
IP_PKTINFO = 8  # Linux; the socket module of Python 3.11 lacks the name
DEADLINE = 5.0


def host_address():
    return os.environ["VELARION_LAB_HOST_ADDRESSES"].split()[0]


def host_mac():
    with open("/sys/class/net/lan0/address") as file:
        return bytes.fromhex(file.read().strip().replace(":", ""))


def cameras():
    return sim_client.checked({"op": "list"})["cameras"]


def udp_socket(port, address=""):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    if not address:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_BINDTODEVICE, b"lan0")
    sock.bind((address, port))
    if address:
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(address))
    return sock


def receive_until(sock, done, deadline=DEADLINE):
    """Datagrams as (bytes, source, destination address) until done(received)."""
    sock.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
    received = []
    end = time.monotonic() + deadline
    while not done(received):
        remaining = end - time.monotonic()
        if remaining <= 0 or not select.select([sock], [], [], remaining)[0]:
            break
        data, ancillary, _, source = sock.recvmsg(65536, 256)
        destination = None
        for level, kind, value in ancillary:
            if level == socket.IPPROTO_IP and kind == IP_PKTINFO:
                destination = socket.inet_ntoa(value[8:12])
        received.append((data, source, destination))
    return received


def wait_until(condition, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while not condition():
        if time.monotonic() > end:
            return False
        time.sleep(0.02)
    return True


def http_exchange(address, port, request_line, user, password, pieces=None):
    """Sends a request as the program writes it; returns the whole answer and
    the number of reads it took."""
    credential = base64.b64encode(f"{user}:{password}".encode()).decode()
    request = (f"{request_line}\r\nHOST: {address}:{port}\r\n"
               f"Authorization: Basic {credential}\r\n\r\n").encode()
    return (request, *send_request(address, port, request))


def send_request(address, port, request):
    """Sends request bytes; returns the whole answer and the number of reads it took."""
    with socket.create_connection((address, port), timeout=DEADLINE) as sock:
        sock.sendall(request)
        answer, reads = b"", 0
        while True:
            data = sock.recv(65536)
            if not data:
                return answer, reads
            answer += data
            reads += 1


def body_of(answer):
    return answer.partition(b"\r\n\r\n")[2]


# The program's Probe with the stamp 1a2f, 803 bytes.
PROBE = (b"<?xml version='1.0' encoding='utf-8'?>"
         b'<Envelope xmlns:dn="http://www.onvif.org/ver10/network/wsdl" '
         b'xmlns="http://www.w3.org/2003/05/soap-envelope">'
         b"<Header>"
         b'<wsa:MessageID xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing">'
         b"uuid:3625c223-8078-4d59-9009-eab8b1a2f000</wsa:MessageID>"
         b'<wsa:To xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing">'
         b"urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
         b'<wsa:Action xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing">'
         b"http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"
         b"</Header>"
         b"<Body>"
         b'<Probe xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
         b'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
         b'xmlns="http://schemas.xmlsoap.org/ws/2005/04/discovery">'
         b"<Types>dn:NetworkVideoTransmitter</Types><Scopes /></Probe>"
         b"</Body>"
         b"</Envelope>")
MSEARCH = (b'M-SEARCH * HTTP/1.1\r\nMX: 3\r\nST: upnp:rootdevice\r\n'
           b'HOST: 239.255.255.250:1900\r\nMAN: "ssdp:discover"\r\n\r\n')
SNAPSHOT_REQUEST = "GET /cgi-bin/get_snapshot.cgi HTTP/1.1"


def open_snapshot(camera, password="admin"):
    """A connection that has sent the snapshot request as the program writes it."""
    credential = base64.b64encode(f"admin:{password}".encode()).decode()
    sock = socket.create_connection((camera["address"], 80), timeout=DEADLINE)
    sock.sendall(f"{SNAPSHOT_REQUEST}\r\nHOST: {camera['address']}:80\r\n"
                 f"Authorization: Basic {credential}\r\n\r\n".encode())
    return sock


def receive_all(sock, until=None):
    """Everything up to the camera's close, or until until(received) holds."""
    received = b""
    while until is None or not until(received):
        data = sock.recv(65536)
        if not data:
            break
        received += data
    return received


def decoded(picture, *points):
    """Width, height and the (r, g, b) at each point, as ImageMagick decodes the JPEG."""
    pixels = "".join(f" %[fx:int(255*p{{{x},{y}}}.r)],%[fx:int(255*p{{{x},{y}}}.g)],"
                     f"%[fx:int(255*p{{{x},{y}}}.b)]" for x, y in points)
    result = subprocess.run(["identify", "-format", "%w %h" + pixels, "jpeg:-"], input=picture,
                            capture_output=True, check=True)
    assert result.stderr == b"", result.stderr  # no warning about corrupt data
    fields = result.stdout.decode().split()
    return (int(fields[0]), int(fields[1]),
            [tuple(int(v) for v in field.split(",")) for field in fields[2:]])


BOUNDARY = "---------------------------7dc2e13607f2"
PART_HEAD = (f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"upfile\"; "
             'filename="fw.bin"\r\nContent-Type: application/octet-stream\r\n\r\n').encode()
CLOSING = f"\r\n--{BOUNDARY}--\r\n".encode()


def upload_head(address, content_length, password="admin",
                content_type=f"multipart/form-data; boundary={BOUNDARY}"):
    """The request head of a firmware upload, as the program writes it."""
    credential = base64.b64encode(f"admin:{password}".encode()).decode()
    return (f"POST /cgi-bin/set_firmware.cgi HTTP/1.1\r\nHost: {address}:80\r\n"
            f"Authorization: Basic {credential}\r\nContent-Type: {content_type}\r\n"
            f"Content-Length: {content_length}\r\n\r\n").encode()


def send_upload(address, head, body):
    """A connection that has sent head and body (the camera may cut it short)."""
    sock = socket.create_connection((address, 80), timeout=DEADLINE)
    try:
        sock.sendall(head + body)
    except OSError:
        pass
    return sock


def uploads(index):
    return sim_client.checked({"op": "uploads", "camera": index, "clear": True})["uploads"]


class SimulatorTest(unittest.TestCase):
    def setUp(self):
        self.cameras = cameras()
        self.addCleanup(self.restore_options)

    def restore_options(self):
        for camera in self.cameras:
            sim_client.checked({"op": "set", "camera": camera["index"], "options": {
                "vendor_fault": "none", "http_fault": "none", "snapshot_fault": "none",
                "snapshot_size": "320x240", "snapshot_length": 4000000000,
                "http_segment_pause": 0.1, "firmware_fault": "none", "claimed_mac": None,
                "http_trickle_interval": 1.0}})

    def test_vendor_search_is_answered_by_broadcast_with_the_exact_reply(self):
        gate = self.cameras[0]
        gate_mac = bytes.fromhex(gate["mac"].replace(":", ""))
        request = IDENTIFIER + b"\xff" * 6 + host_mac() + b"\x00\x02\x02\x01"

        def text(value):
            return value.encode().ljust(58, b"\0")
        payload = (b"\x03\x01\x01" + b"\x00" + text("IPC-2100") + b"\x01" + text("SN0001")
                   + b"\x02" + bytes(16) + b"\x03" + text("V2.3.4") + b"\x04" + gate_mac
                   + b"\x05\x00" + b"\x06" + bytes([10, 77, 1, 10])
                   + b"\x07" + bytes([255, 255, 255, 0]) + b"\x08" + bytes([10, 77, 1, 254])
                   + b"\x09" + bytes([10, 77, 1, 53]) + b"\x0a" + bytes([10, 77, 1, 54]))
        expected = IDENTIFIER + host_mac() + gate_mac + struct.pack(">H", len(payload)) + payload
        other_host = bytes.fromhex("02EEEEEEEE01")

        for fault, target in (("none", host_mac()), ("other_target", other_host)):
            with self.subTest(fault=fault):
                sim_client.checked({"op": "set", "camera": 0, "options": {"vendor_fault": fault}})
                with udp_socket(8992) as sock:
                    sock.sendto(request, ("255.255.255.255", 8992))
                    replies = receive_until(sock, lambda got: any(
                        d[16:22] == gate_mac for d, _, _ in got))
                from_gate = [r for r in replies if r[0][16:22] == gate_mac]
                self.assertEqual(len(from_gate), 1)
                data, source, destination = from_gate[0]
                self.assertEqual(data, expected[:10] + target + expected[16:])
                self.assertEqual(source, (gate["address"], 8992))
                self.assertEqual(destination, "255.255.255.255")

    def test_probe_gets_probe_matches_with_uuid_and_port(self):
        probe = ('<?xml version="1.0" encoding="utf-8"?><Envelope xmlns:dn="http://www.onvif.org/'
                 'ver10/network/wsdl" xmlns="http://www.w3.org/2003/05/soap-envelope"><Header>'
                 '<wsa:MessageID xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing">'
                 'uuid:3625c223-8078-4d59-9009-eab8b1234000</wsa:MessageID></Header><Body><Probe '
                 'xmlns="http://schemas.xmlsoap.org/ws/2005/04/discovery"><Types>'
                 'dn:NetworkVideoTransmitter</Types><Scopes /></Probe></Body></Envelope>')
        gate, lobby = self.cameras[0], self.cameras[1]
        with udp_socket(3702, host_address()) as sock:
            sock.sendto(probe.encode(), ("239.255.255.250", 3702))
            replies = receive_until(sock, lambda got: {s[0] for _, s, _ in got} >= {
                gate["address"], lobby["address"]})
        texts = {source[0]: data.decode() for data, source, _ in replies}
        for camera, xaddr in ((gate, f"http://{gate['address']}/onvif/device_service"),
                              (lobby, f"http://{lobby['address']}:8080/onvif/device_service")):
            with self.subTest(camera=camera["index"]):
                text = texts[camera["address"]]
                mac_hex = camera["mac"].replace(":", "")
                self.assertIn(":Body><d:ProbeMatches><d:ProbeMatch><wsa:EndpointReference>"
                              f"<wsa:Address>urn:uuid:1419D68A-1DDF-11BF-A10F-{mac_hex}"
                              "</wsa:Address></wsa:EndpointReference>", text)
                self.assertIn(f"<d:XAddrs>{xaddr}</d:XAddrs>", text)
                self.assertIn("<wsa:RelatesTo>uuid:3625c223-8078-4d59-9009-eab8b1234000"
                              "</wsa:RelatesTo>", text)
                self.assertIn('xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope"', text)

    def test_msearch_gets_search_response(self):
        lobby = self.cameras[1]
        with udp_socket(1900, host_address()) as sock:
            sock.sendto(MSEARCH, ("239.255.255.250", 1900))
            replies = receive_until(sock, lambda got: any(
                s[0] == lobby["address"] for _, s, _ in got))
        text = next(d for d, s, _ in replies if s[0] == lobby["address"]).decode()
        lines = text.split("\r\n")
        mac_hex = lobby["mac"].replace(":", "")
        self.assertEqual(lines[0], "HTTP/1.1 200 OK")
        self.assertIn("ST: upnp:rootdevice", lines)
        self.assertIn(f"USN: uuid:1419D68A-1DDF-11BF-A10F-{mac_hex}::upnp:rootdevice", lines)
        self.assertIn(f"LOCATION: http://{lobby['address']}:8080/tvdevicedesc.xml", lines)
        self.assertTrue(text.endswith("\r\n\r\n"))

    def test_cgi_answers_and_checks_the_credential(self):
        gate, lobby = self.cameras[0], self.cameras[1]
        cases = [
            (gate, 80, "admin", "admin", "/cgi-bin/get_maintenance.cgi?name", b"200", b"name=Gate\r\n"),
            (gate, 80, "admin", "admin", "/vb.htm?getserialnum", b"200", b"getserialnum=SN0001\r\n"),
            (gate, 80, "admin", "admin", "/cgi-bin/get_firmware.cgi?version", b"200",
             b"version=V2.3.4\r\n"),
            (gate, 80, "admin", "wrong", "/cgi-bin/get_maintenance.cgi?name", b"401", None),
            (lobby, 8080, "operator", "secret", "/cgi-bin/get_ipaddr.cgi?netip", b"200",
             f"netip={lobby['address']}\r\n".encode()),
            (lobby, 8080, "operator", "secret", "/cgi-bin/get_ipaddr.cgi?dnsip2", b"200",
             b"UW dnsip2\r\n"),
            (lobby, 8080, "admin", "admin", "/cgi-bin/get_ipaddr.cgi?netip", b"401", None),
        ]
        for camera, port, user, password, target, status, body in cases:
            with self.subTest(target=target, user=user, password=password):
                sim_client.checked({"op": "requests", "camera": camera["index"], "clear": True})
                request, answer, _ = http_exchange(camera["address"], port,
                                                   f"GET {target} HTTP/1.1", user, password)
                self.assertEqual(answer.split(b" ")[1], status)
                if body is not None:
                    self.assertEqual(body_of(answer), body)
                else:
                    self.assertNotIn(b"=", body_of(answer))
                recorded = sim_client.checked({"op": "requests", "camera": camera["index"]})
                self.assertEqual([base64.b64decode(r) for r in recorded["requests"]], [request])

    def test_http_fault_modes(self):
        gate = self.cameras[0]
        exchange = (gate["address"], 80, "GET /cgi-bin/get_maintenance.cgi?name HTTP/1.1",
                    "admin", "admin")
        _, normal, _ = http_exchange(*exchange)
        sim_client.checked({"op": "set", "camera": 0, "options": {"http_fault": "refuse"}})
        with self.assertRaises(ConnectionRefusedError):
            http_exchange(*exchange)
        sim_client.checked({"op": "set", "camera": 0, "options": {"http_fault": "close"}})
        self.assertEqual(http_exchange(*exchange)[1:], (b"", 0))
        sim_client.checked({"op": "set", "camera": 0, "options": {
            "http_fault": "segmented", "http_segments": 3, "http_segment_pause": 0.2}})
        _, answer, reads = http_exchange(*exchange)
        self.assertEqual(answer, normal)
        self.assertGreater(reads, 1)
        sim_client.checked({"op": "set", "camera": 0, "options": {"http_fault": "oversize"}})
        _, answer, _ = http_exchange(*exchange)
        self.assertGreater(len(answer), 10239)
        self.assertTrue(body_of(answer).startswith(b"name=Gate\r\n"))
        sim_client.checked({"op": "set", "camera": 0, "options": {
            "http_fault": "trickle", "http_trickle_interval": 0.02}})
        _, answer, reads = http_exchange(*exchange)
        self.assertEqual(answer, normal)
        self.assertGreater(reads, len(normal) // 2, "not one byte at a time")
        sim_client.checked({"op": "set", "camera": 0, "options": {"http_fault": "reset"}})
        with self.assertRaises(ConnectionResetError):
            http_exchange(*exchange)
        sim_client.checked({"op": "set", "camera": 0, "options": {"http_fault": "stall"}})
        with socket.create_connection((gate["address"], 80), timeout=DEADLINE) as sock:
            sock.sendall(b"GET /cgi-bin/get_maintenance.cgi?name HTTP/1.1\r\n"
                         b"Authorization: Basic YWRtaW46YWRtaW4=\r\n\r\n")
            half = len(normal) - len(body_of(normal)) + len(body_of(normal)) // 2
            answer = receive_all(sock, until=lambda got: len(got) >= half)
            self.assertEqual(answer, normal[:half])
            sock.settimeout(0.5)
            with self.assertRaises(socket.timeout):  # neither more bytes nor a close
                sock.recv(65536)

    def test_snapshot_is_a_new_jpeg_per_request(self):
        gate = self.cameras[0]
        served = sim_client.checked({"op": "snapshots", "camera": 0})["served"]
        pictures = []
        for _ in range(2):
            with open_snapshot(gate) as sock:
                head, _, body = receive_all(sock).partition(b"\r\n\r\n")
            self.assertEqual(head.split(b"\r\n"), [
                b"HTTP/1.1 200 OK", b"Content-Type: image/jpeg",
                f"Content-Length: {len(body)}".encode()])
            self.assertEqual((body[:2], body[-2:]), (b"\xff\xd8", b"\xff\xd9"))
            pictures.append(body)
        self.assertNotEqual(pictures[0], pictures[1])
        recent = sim_client.checked({"op": "snapshots", "camera": 0})
        self.assertEqual(recent["served"], served + 2)
        self.assertEqual([base64.b64decode(p) for p in recent["snapshots"][-2:]], pictures)

        # The first colour bar, grey darkening downwards, and the dark blue band on top.
        width, height, pixels = decoded(pictures[1], (4, 120), (300, 4))
        self.assertEqual((width, height), (320, 240))
        for (r, g, b), expected in zip(pixels, ((134, 134, 134), (16, 32, 96))):
            self.assertLessEqual(max(abs(r - expected[0]), abs(g - expected[1]),
                                     abs(b - expected[2])), 8, pixels)

        sim_client.checked({"op": "set", "camera": 0, "options": {"snapshot_size": "1280x720"}})
        with open_snapshot(gate) as sock:
            self.assertEqual(decoded(body_of(receive_all(sock)))[:2], (1280, 720))
        with open_snapshot(gate, password="wrong") as sock:
            self.assertTrue(receive_all(sock).startswith(b"HTTP/1.1 401 "))

    def test_snapshot_fault_modes(self):
        gate = self.cameras[0]

        def fault(name, **options):
            sim_client.checked({"op": "set", "camera": 0, "options": dict(snapshot_fault=name, **options)})

        def announced(head):
            return int(head.split(b"Content-Length: ")[1].split(b"\r\n")[0])

        fault("split", http_segment_pause=0.3)
        with open_snapshot(gate) as sock:
            first = sock.recv(65536)
            rest = receive_all(sock)
        self.assertTrue(first.endswith(b"\r\n\r\n"), first)
        self.assertEqual(len(rest), announced(first))

        fault("error_page")
        with open_snapshot(gate) as sock:
            head, _, body = receive_all(sock).partition(b"\r\n\r\n")
        self.assertTrue(head.startswith(b"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n"))
        self.assertEqual(announced(head), len(body))
        self.assertIn(b"404 Not Found", body)

        fault("short_body")
        with open_snapshot(gate) as sock:
            answer = receive_all(sock, until=lambda got: b"\r\n\r\n" in got and (
                len(body_of(got)) >= announced(got) // 2))
            self.assertLess(len(body_of(answer)), announced(answer))
            sock.settimeout(0.5)
            with self.assertRaises(socket.timeout):  # neither more bytes nor a close
                sock.recv(65536)

        fault("close_mid_body")
        with open_snapshot(gate) as sock:
            answer = receive_all(sock)
        self.assertEqual(len(body_of(answer)), announced(answer) // 2)

        for length in (None, 2000000000):
            fault("huge_length", **({"snapshot_length": length} if length else {}))
            with open_snapshot(gate) as sock:
                answer = receive_all(sock)
            self.assertEqual(announced(answer), length or 4000000000)
            self.assertTrue(body_of(answer).endswith(b"\xff\xd9"))

    def test_picture_bomb_is_a_small_whole_png_of_a_huge_picture(self):
        sim_client.checked({"op": "set", "camera": 0, "options": {"snapshot_fault": "bomb"}})
        with open_snapshot(self.cameras[0]) as sock:
            head, _, body = receive_all(sock).partition(b"\r\n\r\n")
        self.assertIn(b"Content-Type: image/png", head)
        self.assertIn(f"Content-Length: {len(body)}".encode(), head)
        self.assertLess(len(body), 100000)
        self.assertEqual(body[:24], b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR"
                         + struct.pack(">II", 16000, 16000))
        # Whole: the chunks follow each other up to IEND, each with its CRC, and
        # the pixel data inflates to every row of 1-bit grey (a filter byte and 2000 bytes).
        at, pixels = 8, b""
        while body[at + 4:at + 8] != b"IEND":
            (length,) = struct.unpack_from(">I", body, at)
            kind_and_data = body[at + 4:at + 8 + length]
            self.assertEqual(struct.unpack_from(">I", body, at + 8 + length)[0],
                             zlib.crc32(kind_and_data))
            if kind_and_data[:4] == b"IDAT":
                pixels += kind_and_data[4:]
            at += 12 + length
        self.assertEqual(body[at:], b"\x00\x00\x00\x00IEND\xaeB`\x82")
        self.assertEqual(len(zlib.decompress(pixels)), 16000 * 2001)

    def test_floods_send_many_replies_at_once(self):
        gate = self.cameras[0]
        gate_uuid = "1419D68A-1DDF-11BF-A10F-" + gate["mac"].replace(":", "")
        with udp_socket(3702, host_address()) as sock:
            for kind, count in (("replies", 5), ("fake_cameras", 40), ("garbage", 5)):
                with self.subTest(kind=kind):
                    sent = sim_client.checked({"op": "flood", "camera": 0, "kind": kind,
                                               "count": count, "to": host_address()})["sent"]
                    self.assertEqual(sent, 3 * count)  # one per discovery method
                    got = receive_until(sock, lambda got: len(got) >= count)
                    self.assertEqual(len(got), count)
                    self.assertTrue(all(source[0] == gate["address"] for _, source, _ in got))
                    uuids = {d.split(b"urn:uuid:")[1][:36] for d, _, _ in got if b"urn:uuid:" in d}
                    expected = {"replies": {gate_uuid.encode()}, "garbage": set(),
                                "fake_cameras": {f"1419D68A-1DDF-11BF-A10F-02FA00{n >> 8:04X}"
                                                 f"{n & 0xFF:02X}".encode()[:36]
                                                 for n in range(count)}}[kind]
                    if kind == "garbage":
                        self.assertFalse(any(b"ProbeMatch" in d for d, _, _ in got))
                    else:
                        self.assertEqual(uuids, expected)

    def test_camera_moved_out_of_sight_answers_at_its_new_address(self):
        mover = self.cameras[2]
        self.addCleanup(sim_client.checked, {"op": "move", "camera": 2, "address": mover["address"]})
        sim_client.checked({"op": "move", "camera": 2, "address": "10.77.1.31", "prefix": 24})
        _, answer, _ = http_exchange("10.77.1.31", 80, "GET /cgi-bin/get_ipaddr.cgi?netip HTTP/1.1",
                                     "admin", "admin")
        self.assertEqual(body_of(answer), b"netip=10.77.1.31\r\n")
        with self.assertRaises(OSError):
            socket.create_connection((mover["address"], 80), timeout=1).close()

    def test_camera_unplugged_after_its_time_answers_nothing_until_plugged_in(self):
        lobby = self.cameras[1]

        def online():
            return sim_client.checked({"op": "settings", "camera": 1})["online"]

        def answers_its_name():
            try:
                _, answer, _ = http_exchange(lobby["address"], 8080,
                                             "GET /cgi-bin/get_maintenance.cgi?name HTTP/1.1",
                                             "operator", "secret")
            except OSError:
                return False
            return body_of(answer) == b"name=Lobby\r\n"

        self.addCleanup(sim_client.checked,
                        {"op": "set", "camera": 1, "options": {"offline_after": None}})
        sim_client.checked({"op": "set", "camera": 1, "options": {"offline_after": 2.0}})
        self.assertTrue(online())
        self.assertTrue(wait_until(lambda: not online(), 10))
        with self.assertRaises(OSError):
            socket.create_connection((lobby["address"], 8080), timeout=1).close()
        sim_client.checked({"op": "set", "camera": 1, "options": {"offline_after": None}})
        self.assertTrue(online())
        self.assertTrue(wait_until(answers_its_name, 10))

    def test_camera_claiming_another_identity_replies_with_it(self):
        gate, mover = self.cameras[0], self.cameras[2]
        sim_client.checked({"op": "set", "camera": 2, "options": {"claimed_mac": gate["mac"]}})
        with udp_socket(1900, host_address()) as sock:
            sock.sendto(MSEARCH, ("239.255.255.250", 1900))
            replies = receive_until(sock, lambda got: any(
                s[0] == mover["address"] for _, s, _ in got))
        text = next(d for d, s, _ in replies if s[0] == mover["address"]).decode()
        self.assertIn("USN: uuid:1419D68A-1DDF-11BF-A10F-" + gate["mac"].replace(":", ""), text)

    def test_silent_camera_answers_the_held_request_once_no_longer_silent(self):
        gate = self.cameras[0]
        _, normal, _ = http_exchange(gate["address"], 80,
                                     "GET /cgi-bin/get_maintenance.cgi?name HTTP/1.1",
                                     "admin", "admin")
        sim_client.checked({"op": "requests", "camera": 0, "clear": True})
        sim_client.checked({"op": "set", "camera": 0, "options": {"http_fault": "silent"}})
        credential = base64.b64encode(b"admin:admin").decode()
        request = (f"GET /cgi-bin/get_maintenance.cgi?name HTTP/1.1\r\n"
                   f"HOST: {gate['address']}:80\r\nAuthorization: Basic {credential}\r\n\r\n")
        with socket.create_connection((gate["address"], 80), timeout=DEADLINE) as sock:
            sock.sendall(request.encode())
            self.assertTrue(wait_until(lambda: sim_client.checked(
                {"op": "requests", "camera": 0})["requests"]))
            # The simulator has read the request and holds it unanswered.
            self.assertEqual(select.select([sock], [], [], 0)[0], [])
            sim_client.checked({"op": "set", "camera": 0, "options": {"http_fault": "none"}})
            answer = b""
            while data := sock.recv(65536):
                answer += data
        self.assertEqual(answer, normal)

    def test_new_settings_by_broadcast_and_by_cgi_move_the_camera(self):
        mover = self.cameras[2]
        mover_mac = bytes.fromhex(mover["mac"].replace(":", ""))
        old, new = mover["address"], "10.77.1.31"

        def settings():
            return sim_client.checked({"op": "settings", "camera": 2})

        payload = (b"\x02\x02\x00" + b"\x02\x03" + bytes([10, 77, 1, 31])
                   + b"\x02\x04" + bytes([255, 255, 255, 0]) + b"\x02\x05" + bytes([10, 77, 1, 1])
                   + b"\x02\x06" + bytes([10, 77, 1, 2]) + b"\x02\x07" + bytes([10, 77, 1, 3]))
        message = IDENTIFIER + mover_mac + host_mac() + struct.pack(">H", len(payload)) + payload
        with udp_socket(8992) as sock:
            sock.sendto(message, ("255.255.255.255", 8992))
        self.assertTrue(wait_until(lambda: settings()["address"] == new))
        self.assertEqual(settings()["settings"], {
            "dhcpenable": 0, "netip": new, "netmask": "255.255.255.0", "gateway": "10.77.1.1",
            "dnsip1": "10.77.1.2", "dnsip2": "10.77.1.3"})
        _, answer, _ = http_exchange(new, 80, "GET /cgi-bin/get_ipaddr.cgi?dnsip1 HTTP/1.1",
                                     "admin", "admin")
        self.assertEqual(body_of(answer), b"dnsip1=10.77.1.2\r\n")

        query = f"netip={old}&netmask=255.255.0.0&gateway=10.77.0.1&dnsip1=10.77.0.2&dnsip2=0.0.0.0"
        http_exchange(new, 80, f"GET /cgi-bin/set_ipaddr.cgi?{query} HTTP/1.1", "admin", "admin")
        self.assertTrue(wait_until(lambda: settings()["address"] == old))
        self.assertEqual(settings()["prefix"], 16)
        self.assertEqual(settings()["settings"]["gateway"], "10.77.0.1")

    def test_multipart_body_checks_out_however_it_arrives(self):
        data = bytes(range(256)) + CLOSING[:-1]  # the file may hold most of the closing
        body = PART_HEAD + data + CLOSING
        splits = [[body], list(body[i:i + 1] for i in range(len(body)))]
        splits += [[body[:cut], body[cut:]] for cut in range(1, len(body))]
        for pieces in splits:
            parser = MultipartBody(BOUNDARY.encode(), len(body))
            for piece in pieces:
                parser.feed(piece)
            self.assertEqual(parser.verdict(), (True, ""), len(pieces[0]))
            self.assertEqual((parser.filename, parser.file_length, parser.sha256),
                             ("fw.bin", len(data), hashlib.sha256(data).hexdigest()))

    def test_firmware_upload_is_streamed_checked_and_stored(self):
        gate = self.cameras[0]
        data = os.urandom(3 << 20)
        body = PART_HEAD + data + CLOSING
        head = upload_head(gate["address"], len(body))
        sim_client.checked({"op": "requests", "camera": 0, "clear": True})
        uploads(0)
        with send_upload(gate["address"], head, body) as sock:
            answer = receive_all(sock)
        self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK\r\n"))
        self.assertEqual(body_of(answer), b"\r\nOK\r\n")
        self.assertEqual(uploads(0), [{
            "filename": "fw.bin", "length": len(data), "sha256": hashlib.sha256(data).hexdigest(),
            "content_length": len(body), "received": len(body), "ok": True, "reason": ""}])
        recorded = sim_client.checked({"op": "requests", "camera": 0})["requests"]
        self.assertEqual([base64.b64decode(r) for r in recorded],
                         [head + PART_HEAD + f"[{len(body)} body bytes received]".encode()])

    def test_faulty_uploads_are_answered_without_ok_and_say_why(self):
        gate = self.cameras[0]
        good = PART_HEAD + b"firmware" + CLOSING
        cases = [  # body, Content-Length, password, content type, status, what the record says
            (PART_HEAD.replace(b"7dc2", b"7dc3", 1) + b"x" + CLOSING, None, "admin", None, 200,
             "boundary line"),
            (PART_HEAD.replace(b'"upfile"', b'"file"') + b"x" + CLOSING, None, "admin", None, 200,
             "Content-Disposition"),
            (PART_HEAD.replace(b"octet-stream", b"x-binary") + b"x" + CLOSING, None, "admin", None,
             200, "application/octet-stream"),
            (PART_HEAD + b"firmware" + CLOSING[:-4] + b"\r\n", None, "admin", None, 200,
             "closing"),
            (good, len(good) - 1, "admin", None, 200, "closing"),
            (good, None, "admin", "multipart/form-data", 200, "boundary"),
            (good, None, "wrong", None, 401, "not authorized"),
        ]
        for body, length, password, content_type, status, reason in cases:
            with self.subTest(reason=reason, length=length, content_type=content_type):
                uploads(0)
                head = upload_head(gate["address"], length or len(body), password,
                                   content_type or f"multipart/form-data; boundary={BOUNDARY}")
                with send_upload(gate["address"], head, body) as sock:
                    answer = receive_all(sock)
                self.assertEqual(answer.split(b" ")[1], str(status).encode())
                self.assertNotIn(b"\r\nOK\r\n", answer)
                (stored,) = uploads(0)
                self.assertFalse(stored["ok"])
                self.assertIn(reason, stored["reason"])

    def test_firmware_fault_modes(self):
        gate = self.cameras[0]
        data = os.urandom(600000)
        body = PART_HEAD + data + CLOSING
        head = upload_head(gate["address"], len(body))
        uploads(0)

        def fault(**options):
            sim_client.checked({"op": "set", "camera": 0, "options": options})

        fault(firmware_fault="reject")
        with send_upload(gate["address"], head, body) as sock:
            self.assertEqual(body_of(receive_all(sock)), b"\r\nNG\r\n")
        self.assertEqual([(u["ok"], u["length"]) for u in uploads(0)], [(False, len(data))])

        for firmware_fault, http_fault in (("silent", "none"), ("none", "close")):
            fault(firmware_fault=firmware_fault, http_fault=http_fault)
            with send_upload(gate["address"], head, body) as sock:
                self.assertTrue(wait_until(lambda: sim_client.checked(
                    {"op": "uploads", "camera": 0})["uploads"]))
                sock.settimeout(0.5)
                if http_fault == "close":
                    self.assertEqual(sock.recv(65536), b"")
                else:
                    with self.assertRaises(socket.timeout):  # neither an answer nor a close
                        sock.recv(65536)
            self.assertEqual([(u["ok"], u["received"]) for u in uploads(0)], [(True, len(body))])

        fault(firmware_fault="close_mid", http_fault="none")
        with send_upload(gate["address"], head, body) as sock:
            try:
                self.assertEqual(receive_all(sock), b"")
            except ConnectionResetError:
                pass
        (stored,) = uploads(0)
        self.assertEqual((stored["ok"], stored["received"]), (False, len(body) // 2))

        fault(firmware_fault="slow_reader", firmware_read_rate=len(body))
        started = time.monotonic()
        with send_upload(gate["address"], head, body) as sock:
            answer = receive_all(sock)
        # At most one read's worth (64 KiB) comes before the reading is paced.
        self.assertGreater(time.monotonic() - started, 0.7)
        self.assertEqual(body_of(answer), b"\r\nOK\r\n")
        self.assertEqual([u["sha256"] for u in uploads(0)], [hashlib.sha256(data).hexdigest()])

    def test_requests_not_the_programs_to_the_letter_are_answered_and_counted(self):
        gate = self.cameras[0]
        credential = base64.b64encode(b"admin:admin").decode()
        info = (f"GET /cgi-bin/get_maintenance.cgi?name HTTP/1.1\r\nHOST: {gate['address']}:80\r\n"
                f"Authorization: Basic {credential}\r\n\r\n").encode()

        def by_http(request):
            answer, _ = send_request(gate["address"], 80, request)
            return body_of(answer) == b"name=Gate\r\n"

        def by_multicast(port, datagram):
            with udp_socket(port, host_address()) as sock:
                sock.sendto(datagram, ("239.255.255.250", port))
                return receive_until(sock, lambda got: any(
                    s[0] == gate["address"] for _, s, _ in got)) != []

        send = {"http": by_http, "ws_discovery": lambda datagram: by_multicast(3702, datagram),
                "ssdp": lambda datagram: by_multicast(1900, datagram)}
        no_scopes = PROBE.replace(b"<Scopes />", b"")
        cases = [  # name, protocol, the request, what its refusal says (None: no refusal)
            ("info query", "http", info, None),
            ("Host spelt as in the upload", "http", info.replace(b"HOST:", b"Host:"),
             "header lines ['Host', 'Authorization'], not ['HOST', 'Authorization']"),
            ("another camera's host", "http", info.replace(b":80\r\n", b":8080\r\n"),
             f"host '{gate['address']}:8080', not '{gate['address']}:80'"),
            ("scheme in lower case", "http", info.replace(b"Basic", b"basic"),
             f"authorization 'basic {credential}' is not Basic with Base64"),
            ("probe", "ws_discovery", PROBE, None),
            ("probe with an upper-case stamp", "ws_discovery",
             PROBE.replace(b"1a2f000", b"1A2F000"),
             "Probe's stamp b'1A2F' is not four lower-case hexadecimal digits"),
            ("probe without its scopes", "ws_discovery", no_scopes,
             "Probe of 793 bytes differs from the program's at byte 768"),
            ("M-SEARCH", "ssdp", MSEARCH, None),
            ("M-SEARCH with another MX", "ssdp", MSEARCH.replace(b"MX: 3", b"MX: 5"),
             "M-SEARCH of 101 bytes differs from the program's at byte 25"),
        ]
        for name, protocol, request, reason in cases:
            with self.subTest(name):
                sim_client.checked({"op": "refusals", "camera": 0, "clear": True})
                self.assertTrue(send[protocol](request), "not answered")
                counted = sim_client.checked({"op": "refusals", "camera": 0, "clear": True})
                expected = [] if reason is None else [{
                    "protocol": protocol, "reason": reason,
                    "request": base64.b64encode(request).decode()}]
                self.assertEqual((counted["refused"], counted["refusals"]),
                                 (len(expected), expected))

    def test_vendor_datagrams_to_the_camera_are_kept(self):
        gate = self.cameras[0]
        gate_mac = bytes.fromhex(gate["mac"].replace(":", ""))
        search = IDENTIFIER + b"\xff" * 6 + host_mac() + b"\x00\x02\x02\x01"
        to_gate = [IDENTIFIER + gate_mac + host_mac() + b"\x00\x02\x02\x01",
                   IDENTIFIER + gate_mac]  # short and malformed, kept all the same
        other = IDENTIFIER + bytes.fromhex("02EEEEEEEE01") + host_mac() + b"\x00\x02\x02\x01"
        sim_client.checked({"op": "datagrams", "camera": 0, "clear": True})
        with udp_socket(8992) as sock:
            for datagram in (search, to_gate[0], other, to_gate[1]):
                sock.sendto(datagram, ("255.255.255.255", 8992))

        def kept():
            return [base64.b64decode(d) for d in sim_client.checked(
                {"op": "datagrams", "camera": 0})["datagrams"]]
        self.assertTrue(wait_until(lambda: len(kept()) >= 2))
        self.assertEqual(sim_client.checked({"op": "datagrams", "camera": 0, "clear": True}),
                         {"ok": True, "datagrams": [base64.b64encode(d).decode() for d in to_gate]})
        self.assertEqual(kept(), [])

    def test_blackhole_camera_leaves_connects_pending_until_it_listens_again(self):
        gate = self.cameras[0]
        sim_client.checked({"op": "set", "camera": 0, "options": {"http_fault": "blackhole"}})
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
            sock.setblocking(False)
            self.assertNotEqual(sock.connect_ex((gate["address"], 80)), 0)
            # Past the first SYN retransmission: still neither connected, refused nor reset.
            self.assertEqual(select.select([], [sock], [sock], 1.5), ([], [], []))
            sim_client.checked({"op": "set", "camera": 0, "options": {"http_fault": "none"}})
            # The next retransmission finds a listener.
            self.assertEqual(select.select([], [sock], [], 10.0)[1], [sock])
            self.assertEqual(sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR), 0)
        _, answer, _ = http_exchange(gate["address"], 80,
                                     "GET /cgi-bin/get_maintenance.cgi?name HTTP/1.1",
                                     "admin", "admin")
        self.assertEqual(body_of(answer), b"name=Gate\r\n")

    def test_camera_switched_to_dhcp_answers_from_its_dhcp_address(self):
        roamer = self.cameras[3]
        roamer_mac = bytes.fromhex(roamer["mac"].replace(":", ""))
        static, leased = roamer["address"], "10.77.1.77"

        def vendor_settings(dhcp, address):
            payload = (b"\x02\x02" + bytes([dhcp]) + b"\x02\x03" + socket.inet_aton(address)
                       + b"\x02\x04" + bytes([255, 255, 255, 0])
                       + b"\x02\x05" + bytes([10, 77, 1, 1]) + b"\x02\x06" + bytes([10, 77, 1, 1])
                       + b"\x02\x07" + bytes(4))
            message = IDENTIFIER + roamer_mac + host_mac() + b"\x00\x21" + payload
            with udp_socket(8992) as sock:
                sock.sendto(message, ("255.255.255.255", 8992))

        def by_http(query):
            address = sim_client.checked({"op": "settings", "camera": 3})["address"]
            http_exchange(address, 80, f"GET /cgi-bin/set_ipaddr.cgi?{query} HTTP/1.1",
                          "admin", "admin")

        def search_reply():
            request = IDENTIFIER + b"\xff" * 6 + host_mac() + b"\x00\x02\x02\x01"
            with udp_socket(8992) as sock:
                sock.sendto(request, ("255.255.255.255", 8992))
                replies = receive_until(sock, lambda got: any(
                    d[16:22] == roamer_mac for d, _, _ in got))
            return next((d, s) for d, s, _ in replies if d[16:22] == roamer_mac)

        def moved_to(address):
            return wait_until(lambda: sim_client.checked(
                {"op": "settings", "camera": 3})["address"] == address)

        self.addCleanup(by_http, f"dhcpenable=0&netip={static}&netmask=255.255.255.0"
                        "&gateway=10.77.1.1&dnsip1=10.77.1.1&dnsip2=0.0.0.0")
        for way, to_dhcp in (("http", lambda: by_http("dhcpenable=1")),
                             ("vendor", lambda: vendor_settings(1, "0.0.0.0"))):
            with self.subTest(way=way):
                vendor_settings(0, static)  # a static camera first, moved there by the message
                self.assertTrue(moved_to(static))
                to_dhcp()
                self.assertTrue(moved_to(leased))
                data, source = search_reply()
                self.assertEqual(source, (leased, 8992))
                # The DHCP flag (item 5), then netip (item 6) as leased.
                self.assertIn(b"\x05\x01\x06" + socket.inet_aton(leased), data)
                with udp_socket(1900, host_address()) as sock:
                    sock.sendto(MSEARCH, ("239.255.255.250", 1900))
                    replies = receive_until(sock, lambda got: any(
                        s[0] == leased for _, s, _ in got))
                self.assertIn(f"LOCATION: http://{leased}/tvdevicedesc.xml".encode(),
                              next(d for d, s, _ in replies if s[0] == leased))
                _, answer, _ = http_exchange(leased, 80, "GET /cgi-bin/get_ipaddr.cgi?netip"
                                             " HTTP/1.1", "admin", "admin")
                self.assertEqual(body_of(answer), f"netip={leased}\r\n".encode())


if __name__ == "__main__":
    unittest.main()
