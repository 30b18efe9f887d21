"""Looks at a running program from outside: how fast its window answers, how
much memory it holds, and its close button. Python's standard library only
(libX11 through ctypes).

The window's answer time is the round trip of a _NET_WM_PING: the X server
queues the ping behind any input already sent to the window, and GTK answers
it from the user-interface thread's event loop, the same loop and the same
queue that handle key presses and clicks. A user-interface thread held up
shows as a late answer.
"""

import ctypes
import ctypes.util
import select
import time

CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


_x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.POINTER(_Event)]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class WindowProbe:
    """One connection to the display; use it from one thread only."""

    def __init__(self, display):
        self._display = _x11.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError(f"cannot open display {display}")
        self._root = _x11.XDefaultRootWindow(self._display)
        self._protocols = _x11.XInternAtom(self._display, b"WM_PROTOCOLS", 0)
        self._ping = _x11.XInternAtom(self._display, b"_NET_WM_PING", 0)
        self._delete = _x11.XInternAtom(self._display, b"WM_DELETE_WINDOW", 0)
        # GTK sends its answer to the root window, for whoever listens there.
        _x11.XSelectInput(self._display, self._root, SUBSTRUCTURE_NOTIFY_MASK)
        self._stamp = 0

    def close(self):
        _x11.XCloseDisplay(self._display)

    def _send_protocol(self, window, protocol, stamp):
        event = _Event()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self._protocols
        event.xclient.format = 32
        event.xclient.data[0] = protocol
        event.xclient.data[1] = stamp
        event.xclient.data[2] = window
        _x11.XSendEvent(self._display, window, 0, 0, ctypes.byref(event))
        _x11.XFlush(self._display)

    def ping(self, window, timeout):
        """Seconds until the window answered a ping, or None after timeout."""
        self._stamp += 1
        started = time.monotonic()
        self._send_protocol(int(window), self._ping, self._stamp)
        deadline = started + timeout
        event = _Event()
        while True:
            while _x11.XPending(self._display):
                _x11.XNextEvent(self._display, ctypes.byref(event))
                if (event.type == CLIENT_MESSAGE and event.xclient.data[0] == self._ping
                        and event.xclient.data[1] == self._stamp):
                    return time.monotonic() - started
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([_x11.XConnectionNumber(self._display)], [], [], remaining)

    def press_close_button(self, window):
        """What the window manager sends when the window's close button is pressed."""
        self._send_protocol(int(window), self._delete, 0)


def process_memory(pid):
    """VmRSS, VmHWM (bytes) and the thread count of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            fields = dict(line.split(":", 1) for line in status)
    except (FileNotFoundError, ProcessLookupError):
        return None
    return (int(fields["VmRSS"].split()[0]) * 1024, int(fields["VmHWM"].split()[0]) * 1024,
            int(fields["Threads"]))


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))] if ordered else None
