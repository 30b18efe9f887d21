"""WS-Discovery (2005/04) as network video transmitters speak it: ProbeMatches
in answer to a Probe, and the Hello and Bye announcements."""

import re
import urllib.parse
import uuid as uuid_module
from xml.sax.saxutils import escape

PORT = 3702
MULTICAST_GROUP = "239.255.255.250"

_NAMESPACES = (
    'xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope" '
    'xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing" '
    'xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" '
    'xmlns:dn="http://www.onvif.org/ver10/network/wsdl" '
    'xmlns:tds="http://www.onvif.org/ver10/device/wsdl"')
_DISCOVERY = "http://schemas.xmlsoap.org/ws/2005/04/discovery"
_ANONYMOUS = "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous"
_MULTICAST_TO = "urn:schemas-xmlsoap-org:ws:2005:04:discovery"
TYPES = "dn:NetworkVideoTransmitter tds:Device"

_BODY_CHILD = re.compile(r"<(?:[\w.-]+:)?Body\b[^>]*>\s*<(?:[\w.-]+:)?([\w.-]+)")
_MESSAGE_ID = re.compile(r"<(?:[\w.-]+:)?MessageID\b[^>]*>([^<]*)<")
_TYPES = re.compile(r"<(?:[\w.-]+:)?Types\b[^>]*?(?:/>|>([^<]*)<)")


def body_child(text):
    """Local name of the Body's first element, or None."""
    match = _BODY_CHILD.search(text)
    return match.group(1) if match else None


def probe_wants_cameras(text):
    """A Probe without types, or one asking for video transmitters or devices."""
    match = _TYPES.search(text)
    wanted = (match.group(1) or "") if match else ""
    return not wanted.strip() or "NetworkVideoTransmitter" in wanted or "Device" in wanted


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
