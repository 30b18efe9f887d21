"""Self-tests of what makes a simulated camera behave like a real device on a
site: random reply delays, announcements, the pages its replies point to,
matching a search as devices do, and other clients' requests told apart from
the program's. Run with the others (see test_camera_sim.py)."""

import json
import socket
import subprocess
import sys
import time
import unittest
import uuid
from xml.etree import ElementTree

import sim_client
from test_camera_sim import MSEARCH, PROBE, cameras, host_address, receive_until, udp_socket

DISCOVERY = "http://schemas.xmlsoap.org/ws/2005/04/discovery"
NETWORK = "http://www.onvif.org/ver10/network/wsdl"
DEVICE = "http://www.onvif.org/ver10/device/wsdl"
UPNP_DEVICE = "{urn:schemas-upnp-org:device-1-0}"

# Run inside another camera's namespace: a client on the link other than the
# program. Prints JSON: the answers to the datagrams and the HTTP requests.
_FOREIGN_CLIENT = r'''
import json, select, socket, sys, time
job = json.loads(sys.argv[1])
out = {"datagrams": [], "http": []}
for port, data in job["datagrams"]:
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.sendto(data.encode("latin-1"), (job["to"], port))
        end = time.monotonic() + 5
        while time.monotonic() < end and select.select([sock], [], [], end - time.monotonic())[0]:
            answer, source = sock.recvfrom(65536)
            if source[0] == job["to"]:
                out["datagrams"].append(answer.decode("latin-1"))
                break
for request in job["http"]:
    with socket.create_connection((job["to"], job["port"]), timeout=5) as sock:
        sock.sendall(request.encode("latin-1"))
        answer = b""
        while data := sock.recv(65536):
            answer += data
    out["http"].append(answer.decode("latin-1"))
print(json.dumps(out))
'''


def from_namespace(netns, job):
    result = subprocess.run(["ip", "netns", "exec", netns, sys.executable, "-c", _FOREIGN_CLIENT,
                             json.dumps(job)], capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return json.loads(result.stdout)


def counts(index):
    return sim_client.checked({"op": "counts", "camera": index, "clear": True})["counts"]


def refusals(index):
    return sim_client.checked({"op": "refusals", "camera": index, "clear": True})["refused"]


def probe(message_id, types, scopes="", types_namespaces=f'xmlns:dn="{NETWORK}"'):
    return (f'<?xml version="1.0" encoding="utf-8"?>'
            f'<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope" {types_namespaces}>'
            '<e:Header><a:MessageID xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing">'
            f'{message_id}</a:MessageID></e:Header><e:Body><d:Probe xmlns:d="{DISCOVERY}">'
            f'<d:Types>{types}</d:Types>{scopes}</d:Probe></e:Body></e:Envelope>').encode()


def msearch(target, man='"ssdp:discover"', mx=1):
    return (f"M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: {man}\r\n"
            f"MX: {mx}\r\nST: {target}\r\n\r\n").encode()


def header(text, name):
    for line in text.split("\r\n"):
        key, _, value = line.partition(":")
        if key.strip().upper() == name:
            return value.strip()
    return None


class LikeRealDevicesTest(unittest.TestCase):
    def setUp(self):
        self.cameras = cameras()
        self.gate = self.cameras[0]
        for camera in self.cameras:
            counts(camera["index"])
            refusals(camera["index"])

    def tearDown(self):
        sim_client.checked({"op": "set", "camera": 0, "options": {"reply_delays": False}})

    def exchange(self, port, requests, answers):
        """Sends each datagram to the gate camera from the host, then the
        program's own request of that protocol; returns the camera's first
        answers, all but the one to the program's request, once that many and
        that one have come (the camera answers in turn, without delays)."""
        marker = MSEARCH if port == 1900 else PROBE
        with udp_socket(port, host_address()) as sock:
            for request in requests:
                sock.sendto(request, (self.gate["address"], port))
            sock.sendto(marker, (self.gate["address"], port))
            got = receive_until(sock, lambda got: len(got) > answers)
        texts = [data.decode() for data, source, _ in got if source[0] == self.gate["address"]]
        self.assertEqual(len(texts), answers + 1)
        return texts[:-1]

    def test_probe_types_are_matched_by_namespace_and_name_and_scopes_as_uris(self):
        other = 'xmlns:dn="urn:another-maker"'
        both = f'xmlns:dn="{NETWORK}" xmlns:tds="{DEVICE}"'

        def scopes(text, rule=""):
            return f'<d:Scopes{rule}>{text}</d:Scopes>'
        cases = [  # types, their namespace declarations, scopes, answered
            ("dn:NetworkVideoTransmitter", f'xmlns:dn="{NETWORK}"', "", True),
            ("dn:NetworkVideoTransmitter", other, "", False),
            ("x:NetworkVideoTransmitter", f'xmlns:x="{DEVICE}"', "", False),
            ("tds:Device dn:NetworkVideoTransmitter", both, "", True),
            ("dn:NetworkVideoTransmitter tds:Printer", both, "", False),
            ("NetworkVideoTransmitter", f'xmlns="{NETWORK}"', "", True),  # the default namespace
            ("NetworkVideoTransmitter", "", "", False),  # in no namespace
            ("dn:NetworkVideoTransmitterX", f'xmlns:dn="{NETWORK}"', "", False),
            ("", "", "", True),
            ("", "", scopes("onvif://www.onvif.org/name/Gate"), True),
            ("", "", scopes("onvif://www.onvif.org/type"), True),
            ("", "", scopes("onvif://www.onvif.org/name/Ga"), False),
            ("", "", scopes("onvif://www.onvif.org/name/Lobby"), False),
            ("", "", scopes("onvif://www.onvif.org/type", f' MatchBy="{DISCOVERY}/strcmp0"'), False),
        ]
        ids = [f"urn:uuid:{uuid.uuid4()}" for _ in cases]
        requests = [probe(message_id, types, scope, namespaces)
                    for message_id, (types, namespaces, scope, _) in zip(ids, cases)]
        answers = self.exchange(3702, requests, sum(case[3] for case in cases))
        answered = [message_id for message_id in ids
                    if any(f"<wsa:RelatesTo>{message_id}</wsa:RelatesTo>" in a for a in answers)]
        expected = [message_id for message_id, case in zip(ids, cases) if case[3]]
        self.assertEqual(answered, expected,
                         [case for message_id, case in zip(ids, cases)
                          if (message_id in answered) != case[3]])

    def test_msearch_for_the_uuid_the_device_type_or_all_is_answered(self):
        device_uuid = f"1419D68A-1DDF-11BF-A10F-{self.gate['mac'].replace(':', '')}"
        device_type = "urn:schemas-upnp-org:device:Basic:1"
        requests = [msearch(f"uuid:{device_uuid}"), msearch(f"uuid:{device_uuid.lower()}"),
                    msearch(device_type), msearch("urn:schemas-upnp-org:device:MediaServer:1"),
                    msearch("uuid:00000000-0000-0000-0000-000000000000"),
                    msearch("upnp:rootdevice", man="ssdp:discover"),  # MAN unquoted
                    msearch("ssdp:all")]
        answers = self.exchange(1900, requests, 6)
        self.assertEqual([(header(a, "ST"), header(a, "USN")) for a in answers], [
            (f"uuid:{device_uuid}", f"uuid:{device_uuid}"),
            (f"uuid:{device_uuid}", f"uuid:{device_uuid}"),
            (device_type, f"uuid:{device_uuid}::{device_type}"),
            ("upnp:rootdevice", f"uuid:{device_uuid}::upnp:rootdevice"),
            (f"uuid:{device_uuid}", f"uuid:{device_uuid}"),
            (device_type, f"uuid:{device_uuid}::{device_type}"),
        ])
        self.assertEqual(header(answers[0], "LOCATION"),
                         f"http://{self.gate['address']}/tvdevicedesc.xml")

    def test_replies_to_multicast_searches_wait_a_random_time_within_the_allowed_delay(self):
        sim_client.checked({"op": "set", "camera": 0, "options": {"reply_delays": True}})
        count = 12
        gate = self.gate["address"]
        for port, request, most in ((1900, msearch("upnp:rootdevice", mx=1), 1.0),
                                    (3702, PROBE, 0.5)):
            for to, delayed in (("239.255.255.250", True), (gate, False)):
                with self.subTest(port=port, to=to), udp_socket(port, host_address()) as sock:
                    sent = time.monotonic()
                    for _ in range(count):
                        sock.sendto(request, (to, port))
                    arrivals = []

                    def done(received):
                        arrivals.extend(time.monotonic() - sent for data, source, _ in
                                        received[len(arrivals):])
                        return sum(source[0] == gate for _, source, _ in received) >= count
                    got = receive_until(sock, done, deadline=most + 2)
                    from_gate = [at for at, (_, source, _) in zip(arrivals, got)
                                 if source[0] == gate]
                    self.assertEqual(len(from_gate), count)
                    self.assertLess(max(from_gate), most + 0.2)
                    if delayed:
                        self.assertGreater(max(from_gate) - min(from_gate), most / 4,
                                           "the replies did not spread over the delay")
                    else:
                        self.assertLess(max(from_gate), 0.2, "a search sent to the camera alone")

    def test_other_clients_requests_are_answered_and_counted_apart(self):
        mover = self.cameras[2]  # its namespace stands in for another client on the link
        description = f"GET /tvdevicedesc.xml HTTP/1.1\r\nHost: {self.gate['address']}\r\n\r\n"

        def soap(operation):
            body = (f'<?xml version="1.0"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/'
                    f'soap-envelope"><s:Body><{operation} xmlns="{DEVICE}"/></s:Body></s:Envelope>')
            return (f"POST /onvif/device_service HTTP/1.1\r\nHost: {self.gate['address']}\r\n"
                    "Content-Type: application/soap+xml; charset=utf-8\r\n"
                    f"Content-Length: {len(body)}\r\n\r\n{body}")
        out = from_namespace(mover["netns"], {
            "to": self.gate["address"], "port": 80,
            "datagrams": [[1900, msearch("ssdp:all").decode()],
                          [3702, probe("urn:uuid:1", "dn:NetworkVideoTransmitter").decode()]],
            "http": [description, soap("GetSystemDateAndTime"), soap("GetDeviceInformation"),
                     f"GET /onvif/device_service HTTP/1.1\r\nHost: {self.gate['address']}\r\n\r\n"]})

        self.assertEqual(len(out["datagrams"]), 2, "each search answered")
        self.assertTrue(out["datagrams"][0].startswith("HTTP/1.1 200 OK\r\n"))
        self.assertIn("<wsa:RelatesTo>urn:uuid:1</wsa:RelatesTo>", out["datagrams"][1])
        head, _, body = out["http"][0].partition("\r\n\r\n")
        self.assertTrue(head.startswith("HTTP/1.1 200 OK\r\n"), head)
        self.assertIn("Content-Type: text/xml", head)
        device = ElementTree.fromstring(body).find(f"{UPNP_DEVICE}device")
        fields = {child.tag.removeprefix(UPNP_DEVICE): child.text for child in device}
        mac_hex = self.gate["mac"].replace(":", "")
        self.assertEqual(fields, {
            "deviceType": "urn:schemas-upnp-org:device:Basic:1", "friendlyName": "Gate",
            "manufacturer": "IPCamera", "modelName": "IPC-2100", "modelNumber": "IPC-2100",
            "serialNumber": "SN0001", "UDN": f"uuid:1419D68A-1DDF-11BF-A10F-{mac_hex}",
            "presentationURL": f"http://{self.gate['address']}/"})
        for answer, status, expected in zip(out["http"][1:], (200, 400, 400), (
                "GetSystemDateAndTimeResponse", "ter:NotAuthorized", "ter:WellFormed")):
            head, _, body = answer.partition("\r\n\r\n")
            self.assertTrue(head.startswith(f"HTTP/1.1 {status} "), head)
            self.assertIn("Content-Type: application/soap+xml", head)
            self.assertIn(expected, body)
            ElementTree.fromstring(body)  # well-formed

        self.assertEqual(refusals(0), 0, "another client's requests are not the program's")
        gate_counts = counts(0)
        self.assertEqual(gate_counts["foreign"], {"probe": 1, "msearch": 1, "http": 4})
        self.assertEqual((gate_counts["ws_discovery"]["probe"], gate_counts["ssdp"]["msearch"]),
                         (0, 0))

    def test_a_camera_plugged_in_announces_itself(self):
        lobby = self.cameras[1]
        lobby_uuid = f"1419D68A-1DDF-11BF-A10F-{lobby['mac'].replace(':', '')}"
        self.addCleanup(sim_client.checked,
                        {"op": "set", "camera": 1, "options": {"offline_after": None}})
        sim_client.checked({"op": "set", "camera": 1, "options": {"offline_after": 0}})
        self.assertTrue(wait_offline(1))
        with multicast_listener(3702) as wsd, multicast_listener(1900) as ssdp:
            sim_client.checked({"op": "set", "camera": 1, "options": {"offline_after": None}})
            from_lobby = lambda got: [d.decode() for d, s, _ in got if s[0] == lobby["address"]]
            hello = from_lobby(receive_until(wsd, lambda got: from_lobby(got)))
            alive = from_lobby(receive_until(ssdp, lambda got: len(from_lobby(got)) >= 3))
        self.assertEqual(len(hello), 1)
        self.assertIn("<d:Hello>", hello[0])
        self.assertIn(f"<wsa:Address>urn:uuid:{lobby_uuid}</wsa:Address>", hello[0])
        self.assertIn(f"<d:XAddrs>http://{lobby['address']}:8080/onvif/device_service</d:XAddrs>",
                      hello[0])
        self.assertEqual(sorted((header(a, "NTS"), header(a, "NT")) for a in alive), [
            ("ssdp:alive", "upnp:rootdevice"),
            ("ssdp:alive", "urn:schemas-upnp-org:device:Basic:1"),
            ("ssdp:alive", f"uuid:{lobby_uuid}")])


def wait_offline(index, deadline=10):
    end = time.monotonic() + deadline
    while sim_client.checked({"op": "settings", "camera": index})["online"]:
        if time.monotonic() > end:
            return False
        time.sleep(0.02)
    return True


def multicast_listener(port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("239.255.255.250", port))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton("239.255.255.250") + socket.inet_aton(host_address()))
    return sock


if __name__ == "__main__":
    unittest.main()
