"""The control channel: a UNIX stream socket; each request is one JSON object
on one line, each response one JSON object on one line.

Requests ("camera" is the camera's index or its MAC address text):
  {"op": "ping"}
  {"op": "list"}                                   every camera's identity
  {"op": "set", "camera": C, "options": {...}}     change options or settings
  {"op": "settings", "camera": C}                  current settings, address, online, options
  {"op": "requests", "camera": C, "clear": false}  recorded HTTP requests, base64
  {"op": "counts", "camera": C, "clear": false}    datagrams received per protocol
  {"op": "snapshots", "camera": C}                 pictures served so far, the last ones base64
  {"op": "uploads", "camera": C, "clear": false}   firmware uploads: file, length, sha256, outcome
  {"op": "datagrams", "camera": C, "clear": false} vendor datagrams sent to the camera's MAC, base64
  {"op": "refusals", "camera": C, "clear": false}  requests that are not the program's to the
                                                   letter: how many, the last with reason, base64
  {"op": "announce", "camera": C, "message": "hello"|"bye"|"alive"|"byebye",
   "to": "address:port"}                           "to" is optional (multicast)
  {"op": "flood", "camera": C, "kind": "replies"|"fake_cameras"|"garbage", "count": N,
   "to": "address"}                                N datagrams per discovery method at once
  {"op": "move", "camera": C, "address": "a.b.c.d", "prefix": 24}  readdress the camera
Responses carry "ok": true and the data, or "ok": false and "error".
"""

import base64
import json
import os
import socket
import sys

import network_settings
from event_loop import READ, WRITE

MAX_LINE = 1 << 20


class ControlServer:
    def __init__(self, path, cameras, loop):
        self.path = path
        self.cameras = cameras
        self.loop = loop
        if os.path.exists(path):
            os.unlink(path)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(path)
        os.chmod(path, 0o600)
        self.sock.listen(16)
        self.sock.setblocking(False)
        loop.watch(self.sock, self)

    def on_readable(self):
        try:
            connection, _ = self.sock.accept()
        except (BlockingIOError, InterruptedError):
            return
        ControlConnection(self, connection)

    def close(self):
        self.loop.unwatch(self.sock)
        self.sock.close()
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass

    # --- requests --------------------------------------------------------------

    def find_camera(self, key):
        if isinstance(key, int) and not isinstance(key, bool) and 0 <= key < len(self.cameras):
            return self.cameras[key]
        if isinstance(key, str):
            for camera in self.cameras:
                if camera.mac_text == key.upper():
                    return camera
        raise LookupError(f"no camera {key!r}")

    def handle(self, request):
        if not isinstance(request, dict):
            raise ValueError("a request is a JSON object")
        op = request.get("op")
        if op == "ping":
            return {}
        if op == "list":
            return {"cameras": [camera.describe() for camera in self.cameras]}
        camera = self.find_camera(request.get("camera"))
        if op == "set":
            options = request.get("options")
            if not isinstance(options, dict):
                raise ValueError("set needs an options object")
            camera.update(options)
            return {}
        if op == "settings":
            return {"settings": dict(camera.settings), "address": camera.address,
                    "prefix": camera.prefix, "online": camera.online,
                    "options": dict(camera.options)}
        if op == "requests":
            recorded = [base64.b64encode(bytes(r)).decode("ascii") for r in camera.requests]
            if request.get("clear"):
                camera.requests.clear()
            return {"requests": recorded}
        if op == "counts":
            counts = json.loads(json.dumps(camera.counts))
            if request.get("clear"):
                for protocol in camera.counts.values():
                    if isinstance(protocol, dict):
                        for kind in protocol:
                            protocol[kind] = 0
                camera.counts["send_errors"] = 0
            return {"counts": counts}
        if op == "snapshots":
            return {"served": camera.snapshot_count, "snapshots": [
                base64.b64encode(picture).decode("ascii") for picture in camera.snapshots]}
        if op == "uploads":
            uploads = [dict(upload) for upload in camera.uploads]
            if request.get("clear"):
                camera.uploads.clear()
            return {"uploads": uploads}
        if op == "datagrams":
            datagrams = [base64.b64encode(d).decode("ascii") for d in camera.datagrams]
            if request.get("clear"):
                camera.datagrams.clear()
            return {"datagrams": datagrams}
        if op == "refusals":
            response = {"refused": camera.refused, "refusals": list(camera.refusals)}
            if request.get("clear"):
                camera.refused = 0
                camera.refusals.clear()
            return response
        if op == "flood":
            return {"sent": camera.flood(request.get("kind"), request.get("count"),
                                         parse_address(request.get("to")))}
        if op == "move":
            prefix = request.get("prefix", 24)
            if not isinstance(prefix, int) or isinstance(prefix, bool):
                raise ValueError(f"bad prefix {prefix!r}")
            camera.move(request.get("address"), prefix)
            return {}
        if op == "announce":
            camera.announce(request.get("message"), parse_destination(request.get("to")))
            return {}
        raise ValueError(f"unknown op {op!r}")

    def answer(self, line):
        try:
            response = self.handle(json.loads(line))
            response["ok"] = True
        except (ValueError, LookupError, TypeError, OSError) as error:
            response = {"ok": False, "error": str(error)}
        return (json.dumps(response) + "\n").encode("utf-8")


def parse_address(text):
    address = network_settings.dotted(text) if isinstance(text, str) else None
    if address is None:
        raise ValueError(f"not a dotted address: {text!r}")
    return address


def parse_destination(text):
    if text is None:
        return None
    address, _, port = str(text).rpartition(":")
    if network_settings.dotted(address) is None or not port.isdigit() or not 0 < int(port) < 65536:
        raise ValueError(f"not address:port: {text!r}")
    return network_settings.dotted(address), int(port)


class ControlConnection:
    def __init__(self, server, sock):
        self.server = server
        self.sock = sock
        self.incoming = bytearray()
        self.outgoing = bytearray()
        sock.setblocking(False)
        server.loop.watch(sock, self, READ)

    def on_readable(self):
        try:
            data = self.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        if not data:
            self.close()
            return
        self.incoming += data
        while b"\n" in self.incoming:
            line, _, rest = bytes(self.incoming).partition(b"\n")
            self.incoming = bytearray(rest)
            if line.strip():
                self.outgoing += self.server.answer(line)
        if len(self.incoming) > MAX_LINE:
            print("control: request line too long, connection closed", file=sys.stderr)
            self.close()
            return
        self.on_writable()

    def on_writable(self):
        try:
            sent = self.sock.send(self.outgoing) if self.outgoing else 0
        except (BlockingIOError, InterruptedError):
            sent = 0
        except OSError:
            self.close()
            return
        del self.outgoing[:sent]
        self.server.loop.watch(self.sock, self, READ | WRITE if self.outgoing else READ)

    def close(self):
        self.server.loop.unwatch(self.sock)
        self.sock.close()
