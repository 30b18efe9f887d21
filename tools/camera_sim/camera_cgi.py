"""The camera's CGI interface: which paths it serves and what it answers.

Each handler gets the camera and the query text (after "?", as sent) and
returns an Answer. The HTTP layer (http_server.py) has already checked the
credential and applies the camera's HTTP fault mode to whatever is answered.
"""

from dataclasses import dataclass
from typing import Callable, Optional

import network_settings


@dataclass
class Answer:
    status: int
    body: bytes
    content_type: str = "text/plain"
    # Runs once the answer has gone out (a camera applies new settings only
    # after it has answered, since moving its address ends the connection).
    after_send: Optional[Callable[[], None]] = None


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


# The snapshot CGI, /cgi-bin/get_snapshot.cgi (JPEG pictures), joins this table
# with the preview pictures; until then it is answered 404 like any unknown path.
ROUTES = {
    "/cgi-bin/get_maintenance.cgi": get_maintenance,
    "/cgi-bin/get_firmware.cgi": get_firmware,
    "/vb.htm": vb_htm,
    "/cgi-bin/get_ipaddr.cgi": get_ipaddr,
    "/cgi-bin/set_ipaddr.cgi": set_ipaddr,
}


def handle(camera, path, query):
    handler = ROUTES.get(path)
    if handler is None:
        return Answer(404, b"404 Not Found\r\n")
    return handler(camera, query)
