"""SSDP as a UPnP root device speaks it: the search responses to M-SEARCH and
the ssdp:alive and ssdp:byebye notifications.

A camera is a root device without embedded devices or services, so it answers
three search targets (and ssdp:all with all three): upnp:rootdevice, its
uuid:... and its device type."""

PORT = 1900
MULTICAST_GROUP = "239.255.255.250"
SERVER = "Linux/3.10 UPnP/1.0 IPCamera/1.0"
ROOT_DEVICE = "upnp:rootdevice"
DEVICE_TYPE = "urn:schemas-upnp-org:device:Basic:1"
ALL = "ssdp:all"
# UPnP 1.1: a control point's MX above 5 is taken as 5.
MAX_MX = 5


def _headers(text):
    lines = text.split("\r\n")
    headers = {}
    for line in lines[1:]:
        if not line:
            break
        name, _, value = line.partition(":")
        headers.setdefault(name.strip().upper(), value.strip())
    return lines[0] if lines else "", headers


def search_target(text):
    """The ST of an M-SEARCH request ("" without one), or None when text is not one."""
    first_line, headers = _headers(text)
    if not first_line.startswith("M-SEARCH "):
        return None
    return headers.get("ST", "")


def search_is_valid(text):
    """An M-SEARCH that a device answers: MAN "ssdp:discover" (quoted, as UPnP
    asks), and a request line for "*"."""
    first_line, headers = _headers(text)
    return first_line.split(" ")[:2] == ["M-SEARCH", "*"] and headers.get("MAN") == '"ssdp:discover"'


def max_wait(text):
    """The seconds a device may wait before answering: the M-SEARCH's MX, at most
    MAX_MX; 0 without a readable one."""
    value = _headers(text)[1].get("MX", "")
    return min(int(value), MAX_MX) if value.isascii() and value.isdigit() else 0


def answered_targets(target, device_uuid):
    """The search targets a camera answers for an M-SEARCH's ST, one response each."""
    own = [ROOT_DEVICE, f"uuid:{device_uuid}", DEVICE_TYPE]
    if target == ALL:
        return own
    # uuids compare without regard to case.
    if target == ROOT_DEVICE or target == DEVICE_TYPE:
        return [target]
    if target.lower() == f"uuid:{device_uuid}".lower():
        return [own[1]]
    return []


def usn(device_uuid, target):
    return f"uuid:{device_uuid}" if target.startswith("uuid:") else f"uuid:{device_uuid}::{target}"


def location(address, port):
    return f"http://{address}{'' if port == 80 else f':{port}'}/tvdevicedesc.xml"


def _message(first_line, headers):
    lines = [first_line] + [f"{name}: {value}" if value else f"{name}:" for name, value in headers]
    return "".join(line + "\r\n" for line in lines) + "\r\n"


def search_response(device_uuid, location_url, size=0, target=ROOT_DEVICE):
    """size > 0 appends a header line that makes the response about that long."""
    headers = [
        ("CACHE-CONTROL", "max-age=1800"),
        ("EXT", ""),
        ("LOCATION", location_url),
        ("SERVER", SERVER),
        ("ST", target),
        ("USN", usn(device_uuid, target)),
    ]
    text = _message("HTTP/1.1 200 OK", headers)
    if size > len(text):
        headers.append(("X-PADDING", "x" * (size - len(text) - 13)))
        text = _message("HTTP/1.1 200 OK", headers)
    return text


def notify(device_uuid, location_url, alive, target=ROOT_DEVICE):
    headers = [("HOST", f"{MULTICAST_GROUP}:{PORT}"), ("CACHE-CONTROL", "max-age=1800")]
    if alive:
        headers.append(("LOCATION", location_url))
    headers += [
        ("NT", target),
        ("NTS", "ssdp:alive" if alive else "ssdp:byebye"),
        ("SERVER", SERVER),
        ("USN", usn(device_uuid, target)),
    ]
    return _message("NOTIFY * HTTP/1.1", headers)


def notifications(device_uuid, location_url, alive):
    """What a root device sends on arriving (alive) or leaving: one notification
    per target it answers."""
    return [notify(device_uuid, location_url, alive, target)
            for target in answered_targets(ALL, device_uuid)]
