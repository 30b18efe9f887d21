"""Entering a network namespace on the calling thread.

A socket belongs to the namespace its thread was in when it was made, and
stays there. So the simulator enters a camera's namespace, makes the camera's
sockets and returns to where it was; afterwards the sockets are used from the
one event loop like any other.
"""

import contextlib
import ctypes
import os
import re

CLONE_NEWNET = 0x40000000
NETNS_DIR = "/var/run/netns"

_libc = ctypes.CDLL(None, use_errno=True)
_VALID_NAME = re.compile(r"[A-Za-z0-9_.-]+")


def valid_name(name):
    return bool(_VALID_NAME.fullmatch(name)) and name not in (".", "..")


def _set_namespace(fd):
    if _libc.setns(fd, CLONE_NEWNET) != 0:
        error = ctypes.get_errno()
        raise OSError(error, os.strerror(error))


@contextlib.contextmanager
def inside(netns):
    """Runs the with-block on this thread inside the named namespace."""
    if not valid_name(netns):
        raise ValueError(f"not a namespace name: {netns!r}")
    home = os.open("/proc/thread-self/ns/net", os.O_RDONLY | os.O_CLOEXEC)
    try:
        target = os.open(os.path.join(NETNS_DIR, netns), os.O_RDONLY | os.O_CLOEXEC)
        try:
            _set_namespace(target)
        finally:
            os.close(target)
        try:
            yield
        finally:
            _set_namespace(home)
    finally:
        os.close(home)
