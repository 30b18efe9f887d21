"""The camera's web server: one request per connection, Basic authorization,
every received byte recorded, and the HTTP fault modes.

Fault modes (option http_fault):
  none       answers at once
  refuse     no listener: connections are refused (the camera handles this
             by closing its listening socket, see camera.py)
  blackhole  connection attempts get no answer at all (blackhole.py)
  silent     accepts and reads, never answers, keeps the connection open;
             when the mode changes at run time, the held requests are answered
             under the new mode
  slow       answers after http_delay seconds
  close      reads the request and closes without answering
  segmented  sends the answer in http_segments pieces, http_segment_pause
             seconds apart
  oversize   pads the answer's body to more than 10239 bytes (the asked
             values come first)
  stall      sends the first half of the answer and holds the connection open
  reset      reads the request and resets the connection (RST, no answer)
  trickle    sends the answer one byte at a time, http_trickle_interval
             seconds apart (the first byte at once)

A request to the firmware upload path hands the connection's reading over to
firmware_upload.Upload once its head is in: the body is streamed, and only the
request head and the part head are recorded, with the count of body bytes.

The snapshot's own fault modes (option snapshot_fault) come with its answer
(camera_cgi.get_snapshot): an announced length other than the body's, part of
the body only, the header and body as two segments, and the connection held
open or closed after sending.
"""

import base64
import binascii
import socket
import struct

import camera_cgi
import device_pages
import firmware_upload
import program_requests
from event_loop import READ, WRITE

HTTP_FAULTS = ("none", "refuse", "blackhole", "silent", "slow", "close", "segmented", "oversize",
               "stall", "reset", "trickle")
OVERSIZE_BYTES = 12000
MAX_HEADER_BYTES = 65536
DRAIN_SECONDS = 10.0
HOLD_SECONDS = 300.0
REASONS = {200: "OK", 400: "Bad Request", 401: "Unauthorized", 404: "Not Found",
           405: "Method Not Allowed", 500: "Internal Server Error"}


def authorized(headers, user, password):
    value = headers.get("authorization", "")
    scheme, _, encoded = value.strip().partition(" ")
    if scheme.lower() != "basic":
        return False
    try:
        decoded = base64.b64decode(encoded.strip(), validate=True)
    except (binascii.Error, ValueError):
        return False
    return decoded == f"{user}:{password}".encode("utf-8")


def parse_request(data):
    """(method, target, headers, complete) once the header has arrived, else None.
    complete tells whether the body that Content-Length announces is all there."""
    end = data.find(b"\r\n\r\n")
    if end < 0:
        return None
    lines = data[:end].decode("latin-1").split("\r\n")
    parts = lines[0].split(" ")
    if len(parts) != 3:
        return "", "", {}, True
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers.setdefault(name.strip().lower(), value.strip())
    try:
        length = int(headers.get("content-length", "0"))
    except ValueError:
        length = 0
    return parts[0], parts[1], headers, len(data) >= end + 4 + length


def format_head(status, content_type, length, extra_headers=(), plain=False):
    head = [f"HTTP/1.1 {status} {REASONS.get(status, 'Error')}", f"Content-Type: {content_type}",
            f"Content-Length: {length}"]
    if not plain:
        head += ["Connection: close"] + list(extra_headers)
    return ("\r\n".join(head) + "\r\n\r\n").encode("latin-1")


def format_answer(status, body, content_type, extra_headers=()):
    return format_head(status, content_type, len(body), extra_headers) + body


def pad_body(answer):
    """The answer with its body grown so the whole message passes 10239 bytes."""
    missing = OVERSIZE_BYTES - len(answer.body) - 200
    if missing > 0:
        filler = b"".join(b"padding=" + b"x" * 90 + b"\r\n" for _ in range(missing // 100 + 1))
        answer.body += filler
    return answer


def split_evenly(data, pieces):
    pieces = max(1, min(pieces, len(data)))
    size = -(-len(data) // pieces)
    return [data[i:i + size] for i in range(0, len(data), size)]


class HttpListener:
    def __init__(self, camera, sock, loop):
        self.camera = camera
        self.sock = sock
        self.loop = loop
        loop.watch(sock, self)

    def on_readable(self):
        try:
            connection, _ = self.sock.accept()
        except (BlockingIOError, InterruptedError, ConnectionAbortedError):
            return
        HttpConnection(self.camera, connection, self.loop)

    def close(self):
        self.loop.unwatch(self.sock)
        self.sock.close()


class HttpConnection:
    def __init__(self, camera, sock, loop):
        self.camera = camera
        self.sock = sock
        self.loop = loop
        self.received = bytearray()
        self.record = None
        self.head_checked = False  # against the program's requests
        self.upload = None  # a firmware upload, from its request head on
        self.state = "reading"  # reading, waiting, answering, silent, draining, holding, closed
        self.held = None  # the request a silent camera holds: method, target, headers
        self.outgoing = []
        self.pause = 0.0
        self.after_send = None
        self.ending = "finish"
        self.timer = None
        sock.setblocking(False)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        loop.watch(sock, self, READ)

    def on_readable(self):
        if self.upload and self.state == "reading":
            self.upload.on_readable()
            return
        try:
            data = self.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            self.close()
            return
        if not data:
            self.close()
            return
        if self.record is None:
            self.record = self.camera.new_request_record()
        if not self.upload:  # an upload records its heads only
            self.record += data
        if self.state != "reading":
            return
        self.received += data
        request = parse_request(bytes(self.received))
        if request is None:
            if len(self.received) > MAX_HEADER_BYTES:
                self.camera.refuse("http", f"no end of the head in {MAX_HEADER_BYTES} bytes",
                                   self.received[:MAX_HEADER_BYTES])
                self.answer([format_answer(400, b"400 Bad Request\r\n", "text/plain")], "none")
            return
        if not self.head_checked:
            self.check_head()
        method, target, headers, complete = request
        if method and target.partition("?")[0] == firmware_upload.PATH:
            self.start_upload(method, target, headers)
        elif complete:
            self.respond(method, target, headers)

    def check_head(self):
        """Counts a request head from the program that it would not send to this
        camera; another client's request is counted apart."""
        self.head_checked = True
        try:
            peer = self.sock.getpeername()[0]
        except OSError:
            return
        if not self.camera.from_program(peer):
            self.camera.counts["foreign"]["http"] += 1
            return
        head = bytes(self.received[:self.received.find(b"\r\n\r\n") + 4])
        address, port = self.sock.getsockname()[:2]
        refusal = program_requests.http_request_fault(head, f"{address}:{port}")
        if refusal:
            self.camera.refuse("http", refusal, head)

    def start_upload(self, method, target, headers):
        head_end = self.received.find(b"\r\n\r\n") + 4
        del self.record[head_end:]  # until now the record holds just what received holds
        options = self.camera.options
        self.upload = firmware_upload.Upload(self, (method, target, headers), authorized(
            headers, options["user"], options["password"]))
        early, self.received = self.received[head_end:], bytearray()
        self.upload.start(early)

    def respond(self, method, target, headers):
        fault = self.camera.options["http_fault"]
        if fault == "silent":
            self.state = "silent"
            self.held = (method, target, headers)
            self.camera.silent_connections.add(self)
            return
        if fault == "close":
            self.close()
            return
        if fault == "reset":
            # A zero linger time makes the close send RST instead of FIN.
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close()
            return
        options = self.camera.options
        path = target.partition("?")[0]
        if not method:
            answer = camera_cgi.Answer(400, b"400 Bad Request\r\n")
        elif path in (device_pages.DESCRIPTION_PATH, device_pages.DEVICE_SERVICE_PATH):
            answer = self.device_page(method, path)
        elif not authorized(headers, options["user"], options["password"]):
            answer = camera_cgi.Answer(401, b"401 Unauthorized\r\n")
        elif self.upload:
            answer = self.upload.answer()
        else:
            path, _, query = target.partition("?")
            answer = camera_cgi.handle(self.camera, path, query)
        if answer.silent:
            self.ending = "hold"
            self.finish()
            return
        if fault == "oversize":
            answer = pad_body(answer)
        if fault == "stall":
            answer.body_sent, answer.ending = len(answer.body) // 2, "hold"
        extra = ['WWW-Authenticate: Basic realm="IPCamera"'] if answer.status == 401 else []
        length = len(answer.body) if answer.content_length is None else answer.content_length
        head = format_head(answer.status, answer.content_type, length, extra, answer.plain_header)
        body = answer.body if answer.body_sent is None else answer.body[:answer.body_sent]
        self.after_send = answer.after_send
        self.ending = answer.ending
        self.answer([head, body] if answer.split else [head + body], fault)

    def device_page(self, method, path):
        """The pages the discovery replies point to; they ask for no credential."""
        if path == device_pages.DESCRIPTION_PATH:
            if method != "GET":
                return camera_cgi.Answer(405, b"405 Method Not Allowed\r\n")
            return camera_cgi.Answer(200, device_pages.description(self.camera),
                                     'text/xml; charset="utf-8"')
        body = bytes(self.received[self.received.find(b"\r\n\r\n") + 4:])
        status, text = device_pages.device_service(method, body)
        return camera_cgi.Answer(status, text, device_pages.SOAP_CONTENT_TYPE)

    def release(self):
        """The camera is no longer silent: the held request gets its answer now."""
        self.camera.silent_connections.discard(self)
        if self.state == "silent":
            self.state = "reading"
            self.respond(*self.held)

    def answer(self, pieces, fault):
        """Sends the pieces as separate segments, http_segment_pause apart."""
        options = self.camera.options
        self.pause = options["http_segment_pause"]
        if fault == "segmented":
            pieces = split_evenly(b"".join(pieces), options["http_segments"])
        elif fault == "trickle":
            whole = b"".join(pieces)
            pieces = [whole[i:i + 1] for i in range(len(whole))]
            self.pause = options["http_trickle_interval"]
        self.outgoing = [piece for piece in pieces if piece]
        self.state = "waiting"
        delay = options["http_delay"] if fault == "slow" else 0.0
        self.timer = self.loop.call_later(delay, self.send_next)

    def send_next(self):
        if self.state not in ("waiting", "answering"):
            return
        self.state = "answering"
        while self.outgoing:
            try:
                sent = self.sock.send(self.outgoing[0])
            except (BlockingIOError, InterruptedError):
                self.loop.watch(self.sock, self, READ | WRITE)
                return
            except OSError:
                self.close()
                return
            if sent < len(self.outgoing[0]):
                self.outgoing[0] = self.outgoing[0][sent:]
                self.loop.watch(self.sock, self, READ | WRITE)
                return
            self.outgoing.pop(0)
            if self.outgoing and self.pause > 0:
                self.loop.watch(self.sock, self, READ)
                self.state = "waiting"
                self.timer = self.loop.call_later(self.pause, self.send_next)
                return
        self.finish()

    def on_writable(self):
        self.loop.watch(self.sock, self, READ)
        self.send_next()

    def finish(self):
        """Answer sent: close our side, let the client read, close when it does.
        A held connection stays open (for HOLD_SECONDS at most) until the client
        closes it; a closing one is closed at once."""
        if self.ending == "close":
            self.close()
        elif self.ending == "hold":
            self.loop.watch(self.sock, self, READ)
            self.state = "holding"
            self.timer = self.loop.call_later(HOLD_SECONDS, self.close)
        else:
            self.loop.watch(self.sock, self, READ)
            self.state = "draining"
            try:
                self.sock.shutdown(socket.SHUT_WR)
            except OSError:
                pass
            self.timer = self.loop.call_later(DRAIN_SECONDS, self.close)
        after_send, self.after_send = self.after_send, None
        if after_send:
            after_send()

    def close(self):
        if self.state == "closed":
            return
        self.state = "closed"
        self.camera.silent_connections.discard(self)
        if self.upload:
            self.upload.closed()
        if self.timer:
            self.timer.cancel()
        self.loop.unwatch(self.sock)
        self.sock.close()
