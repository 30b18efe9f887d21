"""The requests exactly as the program sends them. A camera answers whatever it
can read, as before, but checks every HTTP request head, WS-Discovery Probe and
SSDP M-SEARCH against these texts and counts each one that differs as a
refusal (control op "refusals"): a real camera may refuse or misread what the
program does not send exactly so, and the end-to-end tests assert that none
came.

The texts are written out here by hand, not taken from the program.
"""

import base64
import binascii
import re

# The information worker's ten queries, path and key.
INFO_QUERIES = (
    ("/cgi-bin/get_maintenance.cgi", "name"),
    ("/cgi-bin/get_firmware.cgi", "model"),
    ("/vb.htm", "getserialnum"),
    ("/cgi-bin/get_firmware.cgi", "version"),
    ("/cgi-bin/get_ipaddr.cgi", "dhcpenable"),
    ("/cgi-bin/get_ipaddr.cgi", "netip"),
    ("/cgi-bin/get_ipaddr.cgi", "netmask"),
    ("/cgi-bin/get_ipaddr.cgi", "gateway"),
    ("/cgi-bin/get_ipaddr.cgi", "dnsip1"),
    ("/cgi-bin/get_ipaddr.cgi", "dnsip2"),
)
GET_TARGETS = frozenset([f"{path}?{key}" for path, key in INFO_QUERIES]
                        + ["/cgi-bin/get_snapshot.cgi"])
SETTINGS_PATH = "/cgi-bin/set_ipaddr.cgi"
FIRMWARE_TARGET = "/cgi-bin/set_firmware.cgi"
FIRMWARE_CONTENT_TYPE = "multipart/form-data; boundary=---------------------------7dc2e13607f2"

# The network settings query: DHCP on alone, DHCP off with the five addresses,
# or the five addresses alone, each as dotted text.
_ADDRESS = r"[0-9]{1,3}(?:\.[0-9]{1,3}){3}"
_FIVE_ADDRESSES = "&".join(f"{key}={_ADDRESS}"
                           for key in ("netip", "netmask", "gateway", "dnsip1", "dnsip2"))
_SETTINGS_QUERY = re.compile(f"dhcpenable=1|dhcpenable=0&{_FIVE_ADDRESSES}|{_FIVE_ADDRESSES}")

# The Probe, 803 bytes; its message id ends in four lower-case hexadecimal
# digits (a clock) and "000".
_PROBE_BEFORE_STAMP = (
    "<?xml version='1.0' encoding='utf-8'?>"
    '<Envelope xmlns:dn="http://www.onvif.org/ver10/network/wsdl" '
    'xmlns="http://www.w3.org/2003/05/soap-envelope">'
    "<Header>"
    '<wsa:MessageID xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing">'
    "uuid:3625c223-8078-4d59-9009-eab8b").encode()
_PROBE_AFTER_STAMP = (
    "000</wsa:MessageID>"
    '<wsa:To xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing">'
    "urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
    '<wsa:Action xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing">'
    "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"
    "</Header>"
    "<Body>"
    '<Probe xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
    'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
    'xmlns="http://schemas.xmlsoap.org/ws/2005/04/discovery">'
    "<Types>dn:NetworkVideoTransmitter</Types><Scopes /></Probe>"
    "</Body>"
    "</Envelope>").encode()
_PROBE = re.compile(re.escape(_PROBE_BEFORE_STAMP) + b"[0-9a-f]{4}" + re.escape(_PROBE_AFTER_STAMP))

# The M-SEARCH, 101 bytes.
MSEARCH = (b"M-SEARCH * HTTP/1.1\r\nMX: 3\r\nST: upnp:rootdevice\r\n"
           b"HOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n\r\n")


def _target_is_the_programs(method, target):
    if method == "GET":
        path, _, query = target.partition("?")
        return target in GET_TARGETS or (path == SETTINGS_PATH
                                         and _SETTINGS_QUERY.fullmatch(query) is not None)
    return method == "POST" and target == FIRMWARE_TARGET


def _credential_fault(value):
    scheme, _, encoded = value.partition(" ")
    try:
        decoded = base64.b64decode(encoded, validate=True)
    except (binascii.Error, ValueError):
        decoded = None
    if scheme != "Basic" or decoded is None:
        return f"authorization {value!r} is not Basic with Base64"
    if b":" not in decoded:
        return "the authorization holds no colon between user name and password"
    return None


def http_request_fault(head, host):
    """Why head, a request head up to and including its empty line, is not one
    that the program sends to the camera reached at host ("address:port"), or
    None when it is."""
    lines = head.decode("latin-1").split("\r\n")
    if lines[-2:] != ["", ""]:
        return "the request head does not end with an empty line"
    request_line, header_lines = lines[0], lines[1:-2]
    method, _, rest = request_line.partition(" ")
    target, _, version = rest.partition(" ")
    if version != "HTTP/1.1" or not _target_is_the_programs(method, target):
        return f"request line {request_line!r}"
    expected = {"GET": ["HOST", "Authorization"],
                "POST": ["Host", "Authorization", "Content-Type", "Content-Length"]}[method]
    names = [line.partition(": ")[0] for line in header_lines]
    if names != expected:
        return f"header lines {names}, not {expected}"
    values = [line.partition(": ")[2] for line in header_lines]
    if values[0] != host:
        return f"host {values[0]!r}, not {host!r}"
    fault = _credential_fault(values[1])
    if fault:
        return fault
    if method == "POST":
        if values[2] != FIRMWARE_CONTENT_TYPE:
            return f"content type {values[2]!r}"
        if not (values[3].isascii() and values[3].isdigit()):
            return f"content length {values[3]!r}"
    return None


def _first_difference(got, expected):
    return next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                min(len(got), len(expected)))


def probe_fault(datagram):
    """Why a Probe datagram is not the program's, or None."""
    if _PROBE.fullmatch(datagram):
        return None
    stamp_at = len(_PROBE_BEFORE_STAMP)
    stamp = datagram[stamp_at:stamp_at + 4]
    # Compared with the program's probe that carries this datagram's stamp.
    expected = _PROBE_BEFORE_STAMP + stamp + _PROBE_AFTER_STAMP
    if datagram == expected:
        return f"Probe's stamp {stamp!r} is not four lower-case hexadecimal digits"
    at = _first_difference(datagram, expected)
    return f"Probe of {len(datagram)} bytes differs from the program's at byte {at}"


def msearch_fault(datagram):
    """Why an M-SEARCH datagram is not the program's, or None."""
    if datagram == MSEARCH:
        return None
    at = _first_difference(datagram, MSEARCH)
    return f"M-SEARCH of {len(datagram)} bytes differs from the program's at byte {at}"
