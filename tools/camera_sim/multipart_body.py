"""A multipart/form-data body of one file part, checked and hashed as it
arrives, never held whole.

The body is "--<boundary>" CR LF, a part head naming the form field "upfile"
with a file name and the type application/octet-stream, an empty line, the
file's bytes, and the closing CR LF "--<boundary>--" CR LF as the very last
bytes of the announced length. The file is whatever lies between the part head
and the closing, so it may hold any bytes.
"""

import hashlib
import re

HEAD_LIMIT = 4096  # a part head not ended within this many bytes is refused
HEAD_END = b"\r\n\r\n"
DISPOSITION = re.compile(rb'Content-Disposition: form-data; name="upfile"; filename="([^"\r\n]*)"')
FILE_TYPE = b"Content-Type: application/octet-stream"


class MultipartBody:
    def __init__(self, boundary, content_length):
        self.boundary = boundary
        self.closing = b"\r\n--" + boundary + b"--\r\n"
        self.content_length = content_length
        self.received = 0
        self.head = bytearray()  # the part head as received, its delimiter line included
        self.head_done = False
        self.filename = None
        self.file_length = 0
        self._file_hash = hashlib.sha256()
        self._tail = bytearray()  # what came after the file: the closing, if all is well
        self.error = None  # the first fault found; the rest is only counted

    @property
    def sha256(self):
        return self._file_hash.hexdigest()

    def feed(self, data):
        """Takes the next bytes of the body (a bytes-like object); the caller
        never passes more than content_length in all."""
        data = memoryview(data)
        self.received += len(data)
        if self.error:
            return
        if not self.head_done:
            data = self._feed_head(data)
            if self.error or not data:
                return
        start = self.received - len(data)  # body offset of data's first byte
        in_file = max(0, min(len(data), self.content_length - len(self.closing) - start))
        if in_file:
            self._file_hash.update(data[:in_file])
            self.file_length += in_file
        if in_file < len(data):
            self._tail += data[in_file:]

    def _feed_head(self, data):
        """Collects the part head; returns what follows it in data."""
        before = len(self.head)
        self.head += data[:HEAD_LIMIT - before]
        end = self.head.find(HEAD_END, max(0, before - len(HEAD_END) + 1))
        if end < 0:
            if len(self.head) >= HEAD_LIMIT:
                self.error = f"no empty line ends the part head within {HEAD_LIMIT} bytes"
            return None
        end += len(HEAD_END)
        del self.head[end:]
        self.head_done = True
        self.error = self._check_head()
        if not self.error and end + len(self.closing) > self.content_length:
            self.error = "Content-Length leaves no room for the closing boundary"
        return data[end - before:]

    def _check_head(self):
        lines = bytes(self.head[:-len(HEAD_END)]).split(b"\r\n")
        if lines[0] != b"--" + self.boundary:
            return "the body does not start with the boundary line"
        match = DISPOSITION.fullmatch(lines[1]) if len(lines) > 1 else None
        if not match:
            return 'no Content-Disposition form-data line for "upfile" with a file name'
        self.filename = match.group(1).decode("latin-1")
        if len(lines) < 3 or lines[2] != FILE_TYPE:
            return "no Content-Type: application/octet-stream line"
        if len(lines) > 3:
            return f"unexpected part head line {lines[3].decode('latin-1')!r}"
        return None

    def verdict(self):
        """(ok, reason): whether the body came whole and well-formed, and why not."""
        if self.error:
            return False, self.error
        if self.received < self.content_length:
            return False, f"the body ended after {self.received} of {self.content_length} bytes"
        if not self.head_done:
            return False, "the body ended inside the part head"
        if self._tail != self.closing:
            return False, "the body does not end with the closing boundary"
        return True, ""
