"""SSDP as a UPnP root device speaks it: the search response to M-SEARCH and
the ssdp:alive and ssdp:byebye notifications."""

PORT = 1900
MULTICAST_GROUP = "239.255.255.250"
SERVER = "Linux/3.10 UPnP/1.0 IPCamera/1.0"
ROOT_DEVICE = "upnp:rootdevice"


def search_target(text):
    """The ST of an M-SEARCH request, or None when text is not one."""
    lines = text.split("\r\n")
    if not lines or not lines[0].startswith("M-SEARCH "):
        return None
    for line in lines[1:]:
        name, _, value = line.partition(":")
        if name.strip().upper() == "ST":
            return value.strip()
    return ""


def location(address, port):
    return f"http://{address}{'' if port == 80 else f':{port}'}/tvdevicedesc.xml"


def _message(first_line, headers):
    lines = [first_line] + [f"{name}: {value}" if value else f"{name}:" for name, value in headers]
    return "".join(line + "\r\n" for line in lines) + "\r\n"


def search_response(device_uuid, location_url, size=0):
    """size > 0 appends a header line that makes the response about that long."""
    headers = [
        ("CACHE-CONTROL", "max-age=1800"),
        ("EXT", ""),
        ("LOCATION", location_url),
        ("SERVER", SERVER),
        ("ST", ROOT_DEVICE),
        ("USN", f"uuid:{device_uuid}::{ROOT_DEVICE}"),
    ]
    text = _message("HTTP/1.1 200 OK", headers)
    if size > len(text):
        headers.append(("X-PADDING", "x" * (size - len(text) - 13)))
        text = _message("HTTP/1.1 200 OK", headers)
    return text


def notify(device_uuid, location_url, alive):
    headers = [("HOST", f"{MULTICAST_GROUP}:{PORT}"), ("CACHE-CONTROL", "max-age=1800")]
    if alive:
        headers.append(("LOCATION", location_url))
    headers += [
        ("NT", ROOT_DEVICE),
        ("NTS", "ssdp:alive" if alive else "ssdp:byebye"),
        ("SERVER", SERVER),
        ("USN", f"uuid:{device_uuid}::{ROOT_DEVICE}"),
    ]
    return _message("NOTIFY * HTTP/1.1", headers)
