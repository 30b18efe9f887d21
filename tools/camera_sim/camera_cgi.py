"""The camera's CGI interface: which paths it serves and what it answers.

Each handler gets the camera and the query text (after "?", as sent) and
returns an Answer. The HTTP layer (http_server.py) has already checked the
credential and applies the camera's HTTP fault mode to whatever is answered.
"""

from dataclasses import dataclass
from typing import Callable, Optional

import network_settings
import snapshot


@dataclass
class Answer:
    status: int
    body: bytes
    content_type: str = "text/plain"
    # Runs once the answer has gone out (a camera applies new settings only
    # after it has answered, since moving its address ends the connection).
    after_send: Optional[Callable[[], None]] = None
    # The snapshot's header: the status line, Content-Type and Content-Length only.
    plain_header: bool = False
    # The snapshot's fault modes; the defaults give a plain answer.
    content_length: Optional[int] = None  # announced instead of the body's length
    body_sent: Optional[int] = None  # only the first body_sent bytes of the body go out
    split: bool = False  # the header and the body go out as separate segments
    ending: str = "finish"  # after sending: "finish" (close our side), "hold" (stay open), "close"
    silent: bool = False  # nothing goes out; the connection stays open as with "hold"


def _query_keys(query):
    return [item.partition("=")[0] for item in query.split("&") if item]


def _lines(lines):
    return "".join(line + "\r\n" for line in lines).encode("utf-8")


def _key_value_answer(camera, query, values):
    """key=value per asked key; "UW key" for a key this CGI or camera lacks."""
    lines = []
    for key in _query_keys(query):
        if key in values and key not in camera.options["unsupported"]:
            lines.append(f"{key}={values[key]()}")
        else:
            lines.append(f"UW {key}")
    return Answer(200, _lines(lines))


def get_maintenance(camera, query):
    return _key_value_answer(camera, query, {"name": lambda: camera.options["name"]})


def get_firmware(camera, query):
    return _key_value_answer(camera, query, {
        "model": lambda: camera.options["model"],
        "version": lambda: camera.options["version"],
    })


def vb_htm(camera, query):
    return _key_value_answer(camera, query, {"getserialnum": lambda: camera.options["serial"]})


def get_ipaddr(camera, query):
    return _key_value_answer(camera, query, {
        key: (lambda key=key: str(camera.settings[key])) for key in network_settings.KEYS})


def set_ipaddr(camera, query):
    """Applies dhcpenable, netip, netmask, gateway, dnsip1, dnsip2. A value that
    cannot be applied ("NG key") rejects the whole change."""
    change, lines = {}, []
    for item in query.split("&"):
        if not item:
            continue
        key, _, value = item.partition("=")
        if key not in network_settings.KEYS or key in camera.options["unsupported"]:
            lines.append(f"UW {key}")
            continue
        if key == "dhcpenable":
            change[key] = {"0": 0, "1": 1}.get(value, -1)
        else:
            change[key] = network_settings.dotted(value) or value
        lines.append(f"OK {key}")
    rejected = network_settings.check_change(change)
    if rejected:
        lines = [f"NG {key}" for key in rejected]
        return Answer(200, _lines(lines))
    return Answer(200, _lines(lines), after_send=lambda: camera.apply_settings(change, "http"))


def get_snapshot(camera, query):
    """A new JPEG picture per request, shaped by the camera's snapshot_fault."""
    fault = camera.options["snapshot_fault"]
    if fault == "error_page":
        return Answer(404, snapshot.ERROR_PAGE, "text/html", plain_header=True)
    if fault == "bomb":
        return Answer(200, snapshot.picture_bomb(), "image/png", plain_header=True)
    picture = camera.take_snapshot()
    answer = Answer(200, picture, "image/jpeg", plain_header=True)
    if fault == "split":
        answer.split = True
    elif fault == "short_body":
        answer.body_sent, answer.ending = len(picture) // 2, "hold"
    elif fault == "close_mid_body":
        answer.body_sent, answer.ending = len(picture) // 2, "close"
    elif fault == "huge_length":
        answer.content_length = camera.options["snapshot_length"]
    return answer


ROUTES = {
    "/cgi-bin/get_maintenance.cgi": get_maintenance,
    "/cgi-bin/get_firmware.cgi": get_firmware,
    "/vb.htm": vb_htm,
    "/cgi-bin/get_ipaddr.cgi": get_ipaddr,
    "/cgi-bin/set_ipaddr.cgi": set_ipaddr,
    "/cgi-bin/get_snapshot.cgi": get_snapshot,
}


def handle(camera, path, query):
    handler = ROUTES.get(path)
    if handler is None:
        return Answer(404, b"404 Not Found\r\n")
    return handler(camera, query)
