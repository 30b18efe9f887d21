"""WS-Discovery (2005/04) as network video transmitters speak it: ProbeMatches
in answer to a Probe, and the Hello and Bye announcements."""

import re
import urllib.parse
import uuid as uuid_module
from xml.dom import minidom
from xml.parsers.expat import ExpatError
from xml.sax.saxutils import escape

PORT = 3702
_DISCOVERY = "http://schemas.xmlsoap.org/ws/2005/04/discovery"
MULTICAST_GROUP = "239.255.255.250"

_NAMESPACES = (
    'xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope" '
    'xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing" '
    'xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" '
    'xmlns:dn="http://www.onvif.org/ver10/network/wsdl" '
    'xmlns:tds="http://www.onvif.org/ver10/device/wsdl"')
_ANONYMOUS = "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous"
_MULTICAST_TO = "urn:schemas-xmlsoap-org:ws:2005:04:discovery"
TYPES = "dn:NetworkVideoTransmitter tds:Device"

_BODY_CHILD = re.compile(r"<(?:[\w.-]+:)?Body\b[^>]*>\s*<(?:[\w.-]+:)?([\w.-]+)")
_MESSAGE_ID = re.compile(r"<(?:[\w.-]+:)?MessageID\b[^>]*>([^<]*)<")

# A camera's types as qualified names: (namespace, local name).
CAMERA_TYPES = frozenset([("http://www.onvif.org/ver10/network/wsdl", "NetworkVideoTransmitter"),
                          ("http://www.onvif.org/ver10/device/wsdl", "Device")])
_RFC3986 = _DISCOVERY + "/rfc3986"
_STRCMP0 = _DISCOVERY + "/strcmp0"


def body_child(text):
    """Local name of the Body's first element, or None."""
    match = _BODY_CHILD.search(text)
    return match.group(1) if match else None


def _probe_element(data):
    """The Probe element of a SOAP envelope, or None when data is not one."""
    try:
        document = minidom.parseString(data)
    except (ExpatError, ValueError):
        return None
    probes = document.getElementsByTagNameNS(_DISCOVERY, "Probe")
    return probes[0] if probes else None


def _namespace_of(element, prefix):
    """The namespace that prefix ("" for the default) names where element stands."""
    attribute = f"xmlns:{prefix}" if prefix else "xmlns"
    node = element
    while node is not None and node.nodeType == node.ELEMENT_NODE:
        if node.hasAttribute(attribute):
            return node.getAttribute(attribute)
        node = node.parentNode
    return None


def _child_text(probe, name):
    """(element, its text) of the Probe's child name, or (None, "")."""
    for child in probe.childNodes:
        if child.nodeType == child.ELEMENT_NODE and child.namespaceURI == _DISCOVERY \
                and child.localName == name:
            return child, "".join(node.data for node in child.childNodes
                                  if node.nodeType == node.TEXT_NODE)
    return None, ""


def _types_match(element, text):
    """Every type the Probe names, resolved by its prefix, is one of the camera's."""
    for qualified in text.split():
        prefix, _, local = qualified.rpartition(":")
        if (_namespace_of(element, prefix), local) not in CAMERA_TYPES:
            return False
    return True


def _scope_matches(wanted, scope, rule):
    if rule == _STRCMP0:
        return wanted == scope
    wanted_parts, scope_parts = urllib.parse.urlsplit(wanted), urllib.parse.urlsplit(scope)
    if (wanted_parts.scheme.lower(), wanted_parts.netloc.lower()) != \
            (scope_parts.scheme.lower(), scope_parts.netloc.lower()):
        return False
    wanted_path = [part for part in wanted_parts.path.split("/") if part]
    scope_path = [part for part in scope_parts.path.split("/") if part]
    return scope_path[:len(wanted_path)] == wanted_path


def probe_matches_camera(data, name, model):
    """A well-formed Probe whose types are all the camera's (by namespace and
    local name) and whose scopes are all among the camera's, by its MatchBy
    rule (RFC 3986 segments by default, or strcmp0)."""
    probe = _probe_element(data)
    if probe is None:
        return False
    types, types_text = _child_text(probe, "Types")
    if types is not None and not _types_match(types, types_text):
        return False
    scopes, scopes_text = _child_text(probe, "Scopes")
    if scopes is None or not scopes_text.split():
        return True
    rule = scopes.getAttribute("MatchBy") or _RFC3986
    if rule not in (_RFC3986, _STRCMP0):
        return False
    own = _scopes(name, model).split()
    return all(any(_scope_matches(wanted, scope, rule) for scope in own)
               for wanted in scopes_text.split())


def message_id(text):
    match = _MESSAGE_ID.search(text)
    return match.group(1).strip() if match else None


def _new_id():
    return f"uuid:{uuid_module.uuid4()}"


def _scopes(name, model):
    return " ".join([
        "onvif://www.onvif.org/type/video_encoder",
        "onvif://www.onvif.org/type/Network_Video_Transmitter",
        "onvif://www.onvif.org/hardware/" + urllib.parse.quote(model, safe=""),
        "onvif://www.onvif.org/name/" + urllib.parse.quote(name, safe=""),
    ])


def _envelope(header, body):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            f'<SOAP-ENV:Envelope {_NAMESPACES}>'
            f'<SOAP-ENV:Header>{header}</SOAP-ENV:Header>'
            f'<SOAP-ENV:Body>{body}</SOAP-ENV:Body>'
            '</SOAP-ENV:Envelope>')


def _header(action, to, relates_to=None, message_number=1):
    relates = f"<wsa:RelatesTo>{escape(relates_to)}</wsa:RelatesTo>" if relates_to else ""
    return (f"<wsa:MessageID>{_new_id()}</wsa:MessageID>{relates}"
            f'<wsa:To SOAP-ENV:mustUnderstand="true">{to}</wsa:To>'
            f'<wsa:Action SOAP-ENV:mustUnderstand="true">{_DISCOVERY}/{action}</wsa:Action>'
            f'<d:AppSequence SOAP-ENV:mustUnderstand="true" InstanceId="1" '
            f'MessageNumber="{message_number}"/>')


def _endpoint(endpoint_uuid):
    return ("<wsa:EndpointReference>"
            f"<wsa:Address>urn:uuid:{escape(endpoint_uuid)}</wsa:Address>"
            "</wsa:EndpointReference>")


def _description(endpoint_uuid, xaddr, name, model, padding=""):
    return (_endpoint(endpoint_uuid)
            + f"<d:Types>{TYPES}</d:Types>"
            + f"<d:Scopes>{escape(_scopes(name, model))}</d:Scopes>"
            + f"<d:XAddrs>{escape(xaddr)}</d:XAddrs>"
            + "<d:MetadataVersion>1</d:MetadataVersion>"
            + padding)


def link_local_address(mac):
    """The IPv6 link-local address of a hardware address (modified EUI-64)."""
    eui = bytes([mac[0] ^ 0x02]) + mac[1:3] + b"\xff\xfe" + mac[3:6]
    groups = [f"{eui[i] << 8 | eui[i + 1]:x}" for i in range(0, 8, 2)]
    return "fe80::" + ":".join(groups)


def indented(reply):
    """The reply as XML libraries write it: each element on a line of its own."""
    return re.sub(rb">\s*<", b">\n  <", reply)


def device_service_address(address, port):
    return f"http://{address}{'' if port == 80 else f':{port}'}/onvif/device_service"


def probe_matches(endpoint_uuid, xaddr, name, model, relates_to, message_number, size=0):
    """ProbeMatches text. size > 0 pads it, after everything a reader needs,
    with an extension element to about that many bytes."""
    def build(padding):
        body = ("<d:ProbeMatches><d:ProbeMatch>"
                + _description(endpoint_uuid, xaddr, name, model, padding)
                + "</d:ProbeMatch></d:ProbeMatches>")
        header = _header("ProbeMatches", _ANONYMOUS, relates_to, message_number)
        return _envelope(header, body)

    text = build("")
    if size > len(text):
        filler = "x" * (size - len(text) - 60)
        text = build(f'<sim:Padding xmlns:sim="urn:camera-sim">{filler}</sim:Padding>')
    return text


def hello(endpoint_uuid, xaddr, name, model, message_number):
    body = f"<d:Hello>{_description(endpoint_uuid, xaddr, name, model)}</d:Hello>"
    return _envelope(_header("Hello", _MULTICAST_TO, None, message_number), body)


def bye(endpoint_uuid, message_number):
    body = f"<d:Bye>{_endpoint(endpoint_uuid)}</d:Bye>"
    return _envelope(_header("Bye", _MULTICAST_TO, None, message_number), body)
