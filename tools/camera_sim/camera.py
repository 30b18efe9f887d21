"""One simulated camera: its options, network settings, sockets and counters.

The camera lives in its own network namespace with one interface, eth0. Its
UDP sockets are bound to eth0 and the any-address, so they keep working when
the camera moves to another address, and a limited broadcast leaves through
eth0 although the namespace has no default route.
"""

import base64
import collections
import os
import random
import socket
import struct
import subprocess
import sys

import firmware_upload
import network_settings
import netns
import program_requests
import snapshot
import ssdp
import vendor
import ws_discovery
from blackhole import BlackholeListener
from event_loop import READ
from http_server import HTTP_FAULTS, HttpListener

DEVICE = "eth0"
PROTOCOLS = ("vendor", "ws_discovery", "ssdp")
VENDOR_FAULTS = ("none", "malformed", "other_target", "oversize")
MULTICAST_FAULTS = ("none", "malformed", "foreign_uuid", "oversize")
WSD_LAYOUTS = ("compact", "indented")
UUID_PREFIX = "1419D68A-1DDF-11BF-A10F-"
FOREIGN_UUID_PREFIX = "5A3E7C10-2B4D-11E3-9C7F-"
OTHER_HOST_MAC = bytes.fromhex("02EEEEEEEE01")
OVERSIZE_BYTES = 12000
FLOOD_KINDS = ("replies", "fake_cameras", "garbage")
MAX_FLOOD = 100000
KEPT_REQUESTS = 500
KEPT_SNAPSHOTS = 4
KEPT_UPLOADS = 100
KEPT_DATAGRAMS = 50
KEPT_REFUSALS = 50
# A device waits a random time before it answers a multicast search, so that
# the answers of a whole site do not arrive at once: up to the M-SEARCH's MX
# (SSDP) or the application's maximum delay (WS-Discovery, 500 ms).
WSD_MAX_DELAY = 0.5
IP_PKTINFO = 8  # Linux; the socket module of Python 3.11 lacks the name


def _is_port(value):
    return isinstance(value, int) and not isinstance(value, bool) and 0 < value < 65536


def _is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool) and value >= 0


def _is_text_list(value):
    return isinstance(value, list) and all(isinstance(v, str) for v in value)


def _is_mac_text(value):
    try:
        vendor.mac_bytes(value)
    except (ValueError, AttributeError, TypeError):
        return False
    return True


def _is_dhcp_address(value):
    if value is None:
        return True
    address, _, prefix = str(value).partition("/")
    return (network_settings.usable_host_address(address) and prefix.isdigit()
            and 0 < int(prefix) <= 32)


OPTION_CHECKS = {
    "answers": lambda v: _is_text_list(v) and set(v) <= set(PROTOCOLS),
    "web_port": _is_port,
    "reported_port": lambda v: v is None or _is_port(v),
    "name": lambda v: isinstance(v, str),
    "model": lambda v: isinstance(v, str),
    "serial": lambda v: isinstance(v, str),
    "version": lambda v: isinstance(v, str),
    "user": lambda v: isinstance(v, str),
    "password": lambda v: isinstance(v, str),
    "unsupported": _is_text_list,
    "move_address": lambda v: isinstance(v, bool),
    "dhcp_address": _is_dhcp_address,
    "vendor_fault": lambda v: v in VENDOR_FAULTS,
    "wsd_fault": lambda v: v in MULTICAST_FAULTS,
    "ssdp_fault": lambda v: v in MULTICAST_FAULTS,
    "http_fault": lambda v: v in HTTP_FAULTS,
    "http_delay": _is_number,
    "http_segments": lambda v: isinstance(v, int) and not isinstance(v, bool) and v >= 1,
    "http_segment_pause": _is_number,
    "http_trickle_interval": lambda v: _is_number(v) and v > 0,
    "claimed_mac": lambda v: v is None or _is_mac_text(v),
    "snapshot_fault": lambda v: v in snapshot.SNAPSHOT_FAULTS,
    "snapshot_size": lambda v: snapshot.parse_size(v) is not None,
    "snapshot_length": lambda v: isinstance(v, int) and not isinstance(v, bool) and 0 <= v < 10**12,
    "firmware_fault": lambda v: v in firmware_upload.FIRMWARE_FAULTS,
    "firmware_read_rate": lambda v: _is_number(v) and v > 0,
    "offline_after": lambda v: v is None or _is_number(v),
    "reply_delays": lambda v: isinstance(v, bool),
    "xaddrs_ipv6": lambda v: isinstance(v, bool),
    "wsd_layout": lambda v: v in WSD_LAYOUTS,
}
# What the lab itself uses of a camera's entry; not options of the camera.
LAB_KEYS = ("link", "address", "mac", "prefix", "netns", "host_address")


def check_options(options):
    """Raises ValueError for an unknown option or a value it cannot take."""
    for key, value in options.items():
        if key in OPTION_CHECKS:
            if not OPTION_CHECKS[key](value):
                raise ValueError(f"bad value for {key}: {value!r}")
        elif key in network_settings.KEYS:
            if key == "dhcpenable":
                ok = value in (0, 1)
            else:
                ok = isinstance(value, str) and not network_settings.check_change({key: value})
            if not ok:
                raise ValueError(f"bad value for {key}: {value!r}")
        elif key not in LAB_KEYS:
            raise ValueError(f"unknown option {key!r}")


class DatagramPort:
    """A camera's UDP socket in the event loop; hands each datagram on, with
    whether it was sent to a multicast group."""

    def __init__(self, loop, sock, receive):
        self.sock = sock
        self.receive = receive
        loop.watch(sock, self, READ)

    def on_readable(self):
        for _ in range(64):
            try:
                data, ancillary, _, source = self.sock.recvmsg(65536, 64)
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                return
            to_group = any(level == socket.IPPROTO_IP and kind == IP_PKTINFO
                           and socket.inet_ntoa(value[8:12]).startswith("239.")
                           for level, kind, value in ancillary)
            self.receive(data, source, to_group)


class Camera:
    def __init__(self, index, entry, loop, seed=0):
        check_options(entry)
        self.index = index
        self.loop = loop
        self.netns = entry["netns"]
        if not netns.valid_name(self.netns):
            raise ValueError(f"bad namespace name {self.netns!r}")
        self.mac = vendor.mac_bytes(entry["mac"])
        self.link = entry.get("link", 0)
        self.address = network_settings.dotted(entry["address"])
        self.prefix = int(entry.get("prefix", 24))
        host_address = entry.get("host_address", "0.0.0.0")
        self.host_address = host_address
        # The reply delays: the same seed gives a camera the same delays again.
        self.random = random.Random(f"{seed}/{index}")
        self.options = {
            "answers": list(PROTOCOLS), "web_port": 80, "reported_port": None,
            "name": f"Camera-{index + 1}", "model": "IPC-2100", "serial": "SN" + self.mac.hex().upper(),
            "version": "V1.0.0", "user": "admin", "password": "admin", "unsupported": [],
            "move_address": True, "dhcp_address": None,
            "vendor_fault": "none", "wsd_fault": "none", "ssdp_fault": "none",
            "http_fault": "none", "http_delay": 3.0, "http_segments": 3, "http_segment_pause": 0.1,
            "http_trickle_interval": 1.0, "claimed_mac": None,
            "snapshot_fault": "none", "snapshot_size": "320x240",
            "snapshot_length": snapshot.HUGE_LENGTH,
            "firmware_fault": "none", "firmware_read_rate": 200000,
            "offline_after": None, "reply_delays": True, "xaddrs_ipv6": False,
            "wsd_layout": "compact",
        }
        self.settings = {
            "dhcpenable": 0, "netip": self.address,
            "netmask": network_settings.prefix_netmask(self.prefix),
            "gateway": host_address, "dnsip1": host_address, "dnsip2": "0.0.0.0",
        }
        self.counts = {
            "vendor": {"search": 0, "set_network": 0, "other": 0},
            "ws_discovery": {"probe": 0, "other": 0},
            "ssdp": {"msearch": 0, "other": 0},
            # Requests from other clients on the link than the program.
            "foreign": {"probe": 0, "msearch": 0, "http": 0},
            "send_errors": 0,
        }
        self.requests = collections.deque(maxlen=KEPT_REQUESTS)
        self.snapshot_count = 0
        self.snapshots = collections.deque(maxlen=KEPT_SNAPSHOTS)
        self.uploads = collections.deque(maxlen=KEPT_UPLOADS)  # outcomes, see firmware_upload.py
        self.datagrams = collections.deque(maxlen=KEPT_DATAGRAMS)  # vendor datagrams to our MAC
        # Requests that are not the program's to the letter (program_requests.py):
        # how many, and the last ones with the reason and the bytes.
        self.refused = 0
        self.refusals = collections.deque(maxlen=KEPT_REFUSALS)
        self.message_number = 0
        self.requester_mac = vendor.BROADCAST_MAC  # the sender of the last vendor search heard
        self.sockets = {}
        self.listener = None
        self.listener_kind = None  # (port, blackhole) of the listener, None without one
        self.silent_connections = set()  # connections holding a request unanswered
        self.online = True  # eth0 is up: the camera is plugged in
        self.offline_timer = None
        self.pending_replies = set()  # timers of delayed replies
        self.update(entry)

    # --- identity ---------------------------------------------------------

    @property
    def mac_text(self):
        return vendor.mac_text(self.mac)

    def uuid(self, foreign=False, mac=None):
        return (FOREIGN_UUID_PREFIX if foreign else UUID_PREFIX) + (mac or self.mac).hex().upper()

    @property
    def identity_mac(self):
        """The hardware address the discovery replies claim: claimed_mac, or the camera's own."""
        claimed = self.options["claimed_mac"]
        return vendor.mac_bytes(claimed) if claimed else self.mac

    def claimed_uuid(self, foreign=False):
        return self.uuid(foreign, self.identity_mac)

    @property
    def reported_port(self):
        return self.options["reported_port"] or self.options["web_port"]

    def from_program(self, address):
        """The program runs in the lab's host namespace: a request from any
        other address comes from another client on the link."""
        return address == self.host_address

    def describe(self):
        return {"index": self.index, "netns": self.netns, "mac": self.mac_text, "link": self.link,
                "address": self.address, "prefix": self.prefix,
                "web_port": self.options["web_port"], "uuid": self.uuid()}

    # --- options -----------------------------------------------------------

    def update(self, changes):
        """Applies options and settings (settings without moving the camera)."""
        check_options(changes)
        was_silent = self.options["http_fault"] == "silent"
        for key, value in changes.items():
            if key in self.options:
                self.options[key] = list(value) if isinstance(value, list) else value
            elif key in network_settings.KEYS:
                self.settings[key] = int(value) if key == "dhcpenable" else network_settings.dotted(value)
        if self.sockets:
            self._reconcile_listener()
            if "offline_after" in changes:
                self._plan_unplugging()
        if was_silent and self.options["http_fault"] != "silent":
            for connection in list(self.silent_connections):
                connection.release()

    # --- sockets -------------------------------------------------------------

    def open(self):
        with netns.inside(self.netns):
            self.ifindex = socket.if_nametoindex(DEVICE)
            self.sockets["vendor"] = self._udp_socket(vendor.PORT, None)
            self.sockets["ws_discovery"] = self._udp_socket(ws_discovery.PORT,
                                                            ws_discovery.MULTICAST_GROUP)
            self.sockets["ssdp"] = self._udp_socket(ssdp.PORT, ssdp.MULTICAST_GROUP)
        DatagramPort(self.loop, self.sockets["vendor"], self.on_vendor)
        DatagramPort(self.loop, self.sockets["ws_discovery"], self.on_ws_discovery)
        DatagramPort(self.loop, self.sockets["ssdp"], self.on_ssdp)
        self._reconcile_listener()
        self._plan_unplugging()
        self._announce_presence(arriving=True)

    def _announce_presence(self, arriving):
        """What a device sends when it joins the network or leaves it: a
        WS-Discovery Hello or Bye and its SSDP alive or byebye notifications,
        for the protocols it answers."""
        if not self.online:
            return
        if "ws_discovery" in self.options["answers"]:
            self.announce("hello" if arriving else "bye")
        if "ssdp" in self.options["answers"]:
            for text in ssdp.notifications(self.claimed_uuid(), self._location(), alive=arriving):
                self._send("ssdp", text.encode("utf-8"), (ssdp.MULTICAST_GROUP, ssdp.PORT))

    def _udp_socket(self, port, group):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_BINDTODEVICE, DEVICE.encode())
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        sock.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
        sock.bind(("0.0.0.0", port))
        if group:
            membership = struct.pack("4s4si", socket.inet_aton(group), bytes(4), self.ifindex)
            sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, membership)
            sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, membership)
            sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 0)
        sock.setblocking(False)
        return sock

    def _reconcile_listener(self):
        """A listener on web_port unless the camera refuses connections; one
        that never completes a connection for a blackhole."""
        fault = self.options["http_fault"]
        wanted = None if fault == "refuse" else (self.options["web_port"], fault == "blackhole")
        if wanted == self.listener_kind:
            return
        if self.listener:
            self.listener.close()
            self.listener = None
            self.listener_kind = None
        if wanted is None:
            return
        port, blackhole = wanted
        if blackhole:
            self.listener = BlackholeListener(self.netns, port)
            self.listener_kind = wanted
            return
        with netns.inside(self.netns):
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.bind(("0.0.0.0", port))
            sock.listen(64)
        sock.setblocking(False)
        self.listener = HttpListener(self, sock, self.loop)
        self.listener_kind = wanted

    def _plan_unplugging(self):
        """offline_after seconds from now the camera is unplugged: its link goes
        down, so nothing it is sent arrives and it sends nothing. Without
        offline_after it is plugged in (again)."""
        if self.offline_timer:
            self.offline_timer.cancel()
            self.offline_timer = None
        delay = self.options["offline_after"]
        if delay is None:
            self._set_link(True)
        else:
            self.offline_timer = self.loop.call_later(delay, lambda: self._set_link(False))

    def _set_link(self, up):
        if up == self.online:
            return
        state = "up" if up else "down"
        result = subprocess.run(["ip", "-n", self.netns, "link", "set", DEVICE, state],
                                text=True, capture_output=True)
        if result.returncode != 0:
            print(f"camera {self.index}: cannot set {DEVICE} {state}: {result.stderr.strip()}",
                  file=sys.stderr)
            return
        self.online = up
        if up:
            self._announce_presence(arriving=True)  # as a device does once plugged in

    def close(self):
        for timer in self.pending_replies:
            timer.cancel()
        self.pending_replies.clear()
        if self.sockets:
            self._announce_presence(arriving=False)
        if self.listener:
            self.listener.close()
        for sock in self.sockets.values():
            self.loop.unwatch(sock)
            sock.close()
        self.sockets = {}

    def _reply(self, protocol, data, destination, to_group, max_delay):
        """Sends a reply to a search. One sent to the multicast group waits a
        random time of up to max_delay seconds, unless reply_delays is off;
        one sent to the camera alone is answered at once, as devices do."""
        if not to_group or not self.options["reply_delays"] or max_delay <= 0:
            self._send(protocol, data, destination)
            return

        def send():
            self.pending_replies.discard(timer)
            self._send(protocol, data, destination)
        timer = self.loop.call_later(self.random.uniform(0, max_delay), send)
        self.pending_replies.add(timer)

    def _send(self, protocol, data, destination):
        try:
            self.sockets[protocol].sendto(data, destination)
        except OSError as error:
            self.counts["send_errors"] += 1
            print(f"camera {self.index}: {protocol} send to {destination}: {error}", file=sys.stderr)

    def take_snapshot(self):
        """The next preview picture, numbered from 1, kept among the recent ones."""
        self.snapshot_count += 1
        width, height = snapshot.parse_size(self.options["snapshot_size"])
        picture = snapshot.picture(width, height, self.options["name"], self.snapshot_count)
        self.snapshots.append(picture)
        return picture

    def refuse(self, protocol, reason, request):
        """Counts a request that is not the program's; it is answered all the same."""
        self.refused += 1
        self.refusals.append({"protocol": protocol, "reason": reason,
                              "request": base64.b64encode(bytes(request)).decode("ascii")})
        print(f"camera {self.index}: would refuse this {protocol} request: {reason}",
              file=sys.stderr)

    def new_request_record(self):
        record = bytearray()
        self.requests.append(record)
        return record

    # --- vendor protocol ------------------------------------------------------

    def on_vendor(self, data, source, _to_group):
        if vendor.addressed_to(data, self.mac):
            self.datagrams.append(data)
        parsed = vendor.parse(data)
        counts = self.counts["vendor"]
        if parsed is None:
            counts["other"] += 1
            return
        target, sender, payload = parsed
        if sender == self.mac:
            return  # our own broadcast, looped back
        if payload[:2] == vendor.SEARCH_REQUEST and target in (vendor.BROADCAST_MAC, self.mac):
            counts["search"] += 1
            self.requester_mac = sender
            if "vendor" in self.options["answers"]:
                self._send("vendor", self._search_reply(sender), ("255.255.255.255", vendor.PORT))
        elif target == self.mac and vendor.parse_set_network(payload) is not None:
            counts["set_network"] += 1
            self.apply_settings(vendor.parse_set_network(payload), "vendor")
        else:
            counts["other"] += 1

    def _search_reply(self, requester):
        options = self.options
        fault = options["vendor_fault"]
        target = OTHER_HOST_MAC if fault == "other_target" else requester
        payload = vendor.search_reply_payload(self.identity_mac, options["model"], options["serial"],
                                              options["version"], self.settings)
        reply = vendor.packet(target, self.identity_mac, payload)
        if fault == "malformed":
            reply = reply[:len(reply) // 2]
        elif fault == "oversize":
            reply = reply.ljust(OVERSIZE_BYTES, b"\0")
        return reply

    # --- WS-Discovery ------------------------------------------------------------

    def _xaddr(self):
        xaddr = ws_discovery.device_service_address(self.address, self.reported_port)
        if self.options["xaddrs_ipv6"]:
            # A camera with IPv6 on lists its link-local address second.
            xaddr += " " + ws_discovery.device_service_address(
                f"[{ws_discovery.link_local_address(self.mac)}]", self.reported_port)
        return xaddr

    def _next_message_number(self):
        self.message_number += 1
        return self.message_number

    def on_ws_discovery(self, data, source, to_group):
        text = data.decode("utf-8", "replace")
        if ws_discovery.body_child(text) != "Probe":
            self.counts["ws_discovery"]["other"] += 1
            return
        if self.from_program(source[0]):
            self.counts["ws_discovery"]["probe"] += 1
            refusal = program_requests.probe_fault(data)
            if refusal:
                self.refuse("ws_discovery", refusal, data)
        else:
            self.counts["foreign"]["probe"] += 1
        if "ws_discovery" not in self.options["answers"] or not ws_discovery.probe_matches_camera(
                data, self.options["name"], self.options["model"]):
            return
        fault = self.options["wsd_fault"]
        reply = ws_discovery.probe_matches(
            self.claimed_uuid(foreign=fault == "foreign_uuid"), self._xaddr(), self.options["name"],
            self.options["model"], ws_discovery.message_id(text), self._next_message_number(),
            size=OVERSIZE_BYTES if fault == "oversize" else 0).encode("utf-8")
        if fault == "malformed":
            reply = reply[:len(reply) // 2]
        if self.options["wsd_layout"] == "indented":
            reply = ws_discovery.indented(reply)
        self._reply("ws_discovery", reply, source, to_group, WSD_MAX_DELAY)

    # --- SSDP -------------------------------------------------------------------

    def _location(self):
        return ssdp.location(self.address, self.reported_port)

    def on_ssdp(self, data, source, to_group):
        text = data.decode("utf-8", "replace")
        target = ssdp.search_target(text)
        if target is None:
            self.counts["ssdp"]["other"] += 1
            return
        if self.from_program(source[0]):
            self.counts["ssdp"]["msearch"] += 1
            refusal = program_requests.msearch_fault(data)
            if refusal:
                self.refuse("ssdp", refusal, data)
        else:
            self.counts["foreign"]["msearch"] += 1
        if "ssdp" not in self.options["answers"] or not ssdp.search_is_valid(text):
            return
        fault = self.options["ssdp_fault"]
        device_uuid = self.claimed_uuid(foreign=fault == "foreign_uuid")
        for answered in ssdp.answered_targets(target, device_uuid):
            reply = ssdp.search_response(device_uuid, self._location(),
                                         size=OVERSIZE_BYTES if fault == "oversize" else 0,
                                         target=answered).encode("utf-8")
            if fault == "malformed":
                reply = reply[:len(reply) // 2]
            self._reply("ssdp", reply, source, to_group, ssdp.max_wait(text))

    # --- announcements ------------------------------------------------------------

    def announce(self, message, destination=None):
        """hello or bye (WS-Discovery), alive or byebye (SSDP); by multicast
        unless a destination (address, port) is given."""
        if message in ("hello", "bye"):
            if message == "hello":
                text = ws_discovery.hello(self.claimed_uuid(), self._xaddr(), self.options["name"],
                                          self.options["model"], self._next_message_number())
            else:
                text = ws_discovery.bye(self.claimed_uuid(), self._next_message_number())
            self._send("ws_discovery", text.encode("utf-8"),
                       destination or (ws_discovery.MULTICAST_GROUP, ws_discovery.PORT))
        elif message in ("alive", "byebye"):
            text = ssdp.notify(self.claimed_uuid(), self._location(), alive=message == "alive")
            self._send("ssdp", text.encode("utf-8"),
                       destination or (ssdp.MULTICAST_GROUP, ssdp.PORT))
        else:
            raise ValueError(f"unknown announcement {message!r}")

    # --- floods -------------------------------------------------------------------

    def flood(self, kind, count, host):
        """Sends count datagrams of each discovery method at once to host (a dotted
        address; vendor datagrams go by broadcast, addressed to the hardware
        address of the last vendor search's sender): "replies" repeats the camera's
        own replies, "fake_cameras" has every reply claim another camera (its own
        MAC, uuid and address: 02:FA:... and 10.200.x.y), "garbage" is random bytes.
        Returns how many datagrams went out."""
        if kind not in FLOOD_KINDS:
            raise ValueError(f"unknown flood {kind!r}")
        if not isinstance(count, int) or isinstance(count, bool) or not 0 < count <= MAX_FLOOD:
            raise ValueError(f"bad flood count {count!r}")
        sent = 0
        for number in range(count):
            for protocol, data, destination in self._flood_datagrams(kind, number, host):
                errors = self.counts["send_errors"]
                self._send(protocol, data, destination)
                sent += self.counts["send_errors"] == errors
        return sent

    def _flood_datagrams(self, kind, number, host):
        options = self.options
        if kind == "garbage":
            return [(protocol, os.urandom(64 + number % 1400), (host, port))
                    for protocol, port in (("vendor", vendor.PORT), ("ws_discovery", ws_discovery.PORT),
                                           ("ssdp", ssdp.PORT))]
        mac, xaddr, location, settings = self.identity_mac, self._xaddr(), self._location(), self.settings
        if kind == "fake_cameras":
            mac = bytes([0x02, 0xFA, self.index & 0xFF, number >> 16 & 0xFF, number >> 8 & 0xFF,
                         number & 0xFF])
            address = f"10.200.{number >> 8 & 0xFF}.{number & 0xFF}"
            xaddr = ws_discovery.device_service_address(address, self.reported_port)
            location = ssdp.location(address, self.reported_port)
            settings = dict(settings, netip=address)
        payload = vendor.search_reply_payload(mac, options["model"], options["serial"],
                                              options["version"], settings)
        probe_matches = ws_discovery.probe_matches(
            self.uuid(mac=mac), xaddr, options["name"], options["model"],
            f"urn:uuid:{self.uuid(mac=mac)}", self._next_message_number())
        return [("vendor", vendor.packet(self.requester_mac, mac, payload),
                 ("255.255.255.255", vendor.PORT)),
                ("ws_discovery", probe_matches.encode("utf-8"), (host, ws_discovery.PORT)),
                ("ssdp", ssdp.search_response(self.uuid(mac=mac), location).encode("utf-8"),
                 (host, ssdp.PORT))]

    # --- network settings ------------------------------------------------------------

    def move(self, address, prefix):
        """Moves the camera's interface to address/prefix, as if it had been
        readdressed out of sight; its settings report the new address."""
        dotted = network_settings.dotted(address) if isinstance(address, str) else None
        if not network_settings.usable_host_address(dotted or "") or not 0 < prefix <= 32:
            raise ValueError(f"cannot move to {address!r}/{prefix!r}")
        if not self._move(dotted, prefix):
            raise ValueError(f"cannot move to {dotted}/{prefix}")
        self.settings["netip"] = self.address
        self.settings["netmask"] = network_settings.prefix_netmask(self.prefix)

    def apply_settings(self, change, via):
        """Takes new settings (from set_ipaddr.cgi or the vendor message) and,
        when the camera moves, its new address. Switching DHCP on takes only the
        flag: the camera then keeps its address, or takes dhcp_address."""
        if change.get("dhcpenable") == 1:
            change = {"dhcpenable": 1}
        if network_settings.check_change(change):
            print(f"camera {self.index}: {via} settings rejected: {change}", file=sys.stderr)
            return
        self.settings.update(change)
        if not self.options["move_address"]:
            return
        if self.settings["dhcpenable"]:
            if self.options["dhcp_address"] and change.get("dhcpenable") == 1:
                address, _, prefix = self.options["dhcp_address"].partition("/")
                if self._move(network_settings.dotted(address), int(prefix)):
                    self.settings["netip"] = self.address
                    self.settings["netmask"] = network_settings.prefix_netmask(self.prefix)
            return
        self._move(self.settings["netip"], network_settings.netmask_prefix(self.settings["netmask"]))

    def _move(self, address, prefix):
        if (address, prefix) == (self.address, self.prefix):
            return True
        # Delete first: deleting a primary address also deletes the secondaries
        # of its subnet, which the new one would be.
        commands = (f"address del {self.address}/{self.prefix} dev {DEVICE}\n"
                    f"address add {address}/{prefix} brd + dev {DEVICE}\n")
        result = subprocess.run(["ip", "-n", self.netns, "-batch", "-"], input=commands,
                                text=True, capture_output=True)
        if result.returncode != 0:
            print(f"camera {self.index}: cannot move to {address}/{prefix}: {result.stderr.strip()}",
                  file=sys.stderr)
            return False
        self.address, self.prefix = address, prefix
        return True
