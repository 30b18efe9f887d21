"""Client of the simulator's control channel, for Python tests and scripts."""

import json
import os
import socket

CONTROL_VARIABLE = "VELARION_SIM_CONTROL"


def request(message, path=None, timeout=10.0):
    """Sends one request object and returns the response object."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
        sock.settimeout(timeout)
        sock.connect(path or os.environ[CONTROL_VARIABLE])
        sock.sendall(json.dumps(message).encode("utf-8") + b"\n")
        with sock.makefile("rb") as reader:
            line = reader.readline()
    if not line:
        raise ConnectionError("the simulator closed the control connection")
    return json.loads(line)


def checked(message, path=None):
    """request(), raising when the simulator reports a failure."""
    response = request(message, path)
    if not response.get("ok"):
        raise RuntimeError(f"{message.get('op')}: {response.get('error')}")
    return response
