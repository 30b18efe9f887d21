"""Firmware uploads to /cgi-bin/set_firmware.cgi: once the request head is in,
the body is read straight from the connection in large pieces, checked and
hashed as it comes (multipart_body.py), and the outcome is kept by the camera.

Fault modes (option firmware_fault):
  none         reads the body; answers OK when it checks out, NG otherwise
  reject       reads the body and answers NG
  silent       reads the body and never answers; the connection stays open
               until the client closes it
  close_mid    closes the connection after half of the announced body
  slow_reader  reads firmware_read_rate bytes a second, then answers
The HTTP fault modes (http_server.py) still shape the answer, and come first.
"""

import socket
import time

from camera_cgi import Answer
from event_loop import READ
from multipart_body import MultipartBody

PATH = "/cgi-bin/set_firmware.cgi"
FIRMWARE_FAULTS = ("none", "reject", "silent", "close_mid", "slow_reader")
OK_BODY = b"\r\nOK\r\n"
NG_BODY = b"\r\nNG\r\n"
READ_SIZE = 1 << 20
MULTIPART_PREFIX = "multipart/form-data; boundary="
SLOW_TICK = 0.05  # seconds between a slow reader's reads
# A slow reader's receive buffer, small so that the client's sending follows
# the reading instead of filling the kernel's buffers.
SLOW_RECEIVE_BUFFER = 65536


def announced_length(headers):
    text = headers.get("content-length")
    return int(text) if text is not None and text.isascii() and text.isdigit() else None


class Upload:
    """One upload on one HttpConnection, which hands its reading over once the
    request head has come. At the end of the body the upload is stored and the
    connection answers (HttpConnection.respond asks answer() for the body)."""

    def __init__(self, connection, request, authorized):
        self.connection = connection
        self.camera = connection.camera
        self.request = request  # method, target, headers: what respond() takes
        self.authorized = authorized
        self.fault = self.camera.options["firmware_fault"]
        self.rate = self.camera.options["firmware_read_rate"]
        method, _, headers = request
        length = announced_length(headers)
        content_type = headers.get("content-type", "")
        multipart = content_type.startswith(MULTIPART_PREFIX)
        boundary = content_type[len(MULTIPART_PREFIX):] if multipart else ""
        self.body = MultipartBody(boundary.encode("latin-1"), length or 0)
        self.length_known = length is not None
        if method != "POST":
            self.body.error = f"method {method}, not POST"
        elif not self.length_known:
            self.body.error = "no Content-Length"
        elif not boundary:
            self.body.error = (f"Content-Type {content_type!r} is not multipart/form-data "
                               "with a boundary")
        self.limit = self.body.content_length  # body bytes read before the upload ends
        if self.fault == "close_mid":
            self.limit //= 2
        self.buffer = bytearray(READ_SIZE)
        self.view = memoryview(self.buffer)
        self.head_recorded = False
        self.ok = None  # set once the upload is stored
        self.timer = None
        self.started = time.monotonic()

    def start(self, early):
        """Takes the body bytes that came with the request head."""
        if self.fault == "slow_reader":
            self.connection.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF,
                                            SLOW_RECEIVE_BUFFER)
        if not self.length_known:
            self._end_of_reading()  # the body's end cannot be known: answer at once
            return
        self._take(memoryview(early)[:self.limit])

    def on_readable(self):
        want = min(READ_SIZE, self.limit - self.body.received)
        if self.fault == "slow_reader":
            want = min(want, self._allowance())
            if want <= 0:
                self._pause()
                return
        try:
            count = self.connection.sock.recv_into(self.view, want)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            count = 0
        if count == 0:
            self.connection.close()
            return
        self._take(self.view[:count])

    def _take(self, data):
        self.body.feed(data)
        if self.body.head_done and not self.head_recorded:
            self.connection.record += self.body.head
            self.head_recorded = True
        if self.body.received >= self.limit:
            self._end_of_reading()
        elif self.fault == "slow_reader" and self._allowance() <= 0:
            self._pause()

    def _allowance(self):
        """Bytes a slow reader may read now: its rate since the start, plus one tick's worth."""
        return int(self.rate * (time.monotonic() - self.started + SLOW_TICK)) - self.body.received

    def _pause(self):
        self.connection.loop.unwatch(self.connection.sock)
        self.timer = self.connection.loop.call_later(SLOW_TICK, self._resume)

    def _resume(self):
        self.timer = None
        self.connection.loop.watch(self.connection.sock, self.connection, READ)

    def _end_of_reading(self):
        if self.fault == "close_mid":
            self._store(False, f"closed after {self.body.received} of {self.body.content_length} "
                               "body bytes (firmware_fault close_mid)")
            self.connection.close()
            return
        self._store(*self._verdict())
        self.connection.respond(*self.request)

    def _verdict(self):
        ok, reason = self.body.verdict()
        if ok and not self.authorized:
            return False, "not authorized"
        if ok and self.fault == "reject":
            return False, "rejected (firmware_fault reject)"
        return ok, reason

    def _store(self, ok, reason):
        self.ok = ok
        if not self.head_recorded:
            # What was read of a part head that never ended.
            self.connection.record += self.body.head
            self.head_recorded = True
        self.connection.record += b"[%d body bytes received]" % self.body.received
        self.camera.uploads.append({
            "filename": self.body.filename, "length": self.body.file_length,
            "sha256": self.body.sha256, "content_length": self.body.content_length,
            "received": self.body.received, "ok": ok, "reason": reason})

    def answer(self):
        if self.fault == "silent":
            return Answer(200, b"", silent=True)
        return Answer(200, OK_BODY if self.ok else NG_BODY)

    def closed(self):
        """The connection is closing: an upload cut short is stored as such."""
        if self.timer:
            self.timer.cancel()
        if self.ok is None:
            self._store(*self._verdict())
