"""The pages that the camera's discovery replies point to, answered as real
devices answer them, without the web interface's Basic authorization: the UPnP
device description at the SSDP LOCATION, and the ONVIF device service at the
WS-Discovery XAddrs, which speaks SOAP 1.2 and answers a request it will not
serve with a SOAP fault."""

import datetime
from xml.dom import minidom
from xml.parsers.expat import ExpatError
from xml.sax.saxutils import escape

import ssdp

DESCRIPTION_PATH = "/tvdevicedesc.xml"
DEVICE_SERVICE_PATH = "/onvif/device_service"
MANUFACTURER = "IPCamera"
SOAP_CONTENT_TYPE = "application/soap+xml; charset=utf-8"
_ENVELOPE_NAMESPACE = "http://www.w3.org/2003/05/soap-envelope"
_DEVICE_NAMESPACE = "http://www.onvif.org/ver10/device/wsdl"
_ERROR_NAMESPACE = "http://www.onvif.org/ver10/error"


def description(camera):
    """The device description XML of a root device without services."""
    options = camera.options
    port = camera.reported_port
    presentation = f"http://{camera.address}{'' if port == 80 else f':{port}'}/"
    fields = [("deviceType", ssdp.DEVICE_TYPE), ("friendlyName", options["name"]),
              ("manufacturer", MANUFACTURER), ("modelName", options["model"]),
              ("modelNumber", options["model"]), ("serialNumber", options["serial"]),
              ("UDN", f"uuid:{camera.claimed_uuid()}"), ("presentationURL", presentation)]
    device = "".join(f"<{name}>{escape(value)}</{name}>" for name, value in fields)
    return ('<?xml version="1.0" encoding="utf-8"?>\r\n'
            '<root xmlns="urn:schemas-upnp-org:device-1-0">'
            "<specVersion><major>1</major><minor>0</minor></specVersion>"
            f"<device>{device}</device></root>\r\n").encode("utf-8")


def _envelope(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            f'<env:Envelope xmlns:env="{_ENVELOPE_NAMESPACE}" xmlns:tds="{_DEVICE_NAMESPACE}" '
            f'xmlns:tt="http://www.onvif.org/ver10/schema" xmlns:ter="{_ERROR_NAMESPACE}">'
            f"<env:Body>{body}</env:Body></env:Envelope>").encode("utf-8")


def _fault(code, subcode, reason):
    """HTTP status and a SOAP 1.2 fault: 400 for the sender's fault, 500 for ours."""
    body = (f"<env:Fault><env:Code><env:Value>env:{code}</env:Value>"
            f"<env:Subcode><env:Value>ter:{subcode}</env:Value></env:Subcode></env:Code>"
            f'<env:Reason><env:Text xml:lang="en">{escape(reason)}</env:Text></env:Reason>'
            "</env:Fault>")
    return (400 if code == "Sender" else 500), _envelope(body)


def _system_date_and_time(now):
    return ("<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
            "<tt:DateTimeType>Manual</tt:DateTimeType><tt:DaylightSavings>false</tt:DaylightSavings>"
            "<tt:TimeZone><tt:TZ>UTC0</tt:TZ></tt:TimeZone><tt:UTCDateTime>"
            f"<tt:Time><tt:Hour>{now.hour}</tt:Hour><tt:Minute>{now.minute}</tt:Minute>"
            f"<tt:Second>{now.second}</tt:Second></tt:Time>"
            f"<tt:Date><tt:Year>{now.year}</tt:Year><tt:Month>{now.month}</tt:Month>"
            f"<tt:Day>{now.day}</tt:Day></tt:Date>"
            "</tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>")


def _operation(body):
    """(namespace, local name) of the SOAP request's operation, or None when
    body is not a SOAP 1.2 envelope with one."""
    try:
        document = minidom.parseString(body)
    except (ExpatError, ValueError):
        return None
    envelope = document.documentElement
    if (envelope.namespaceURI, envelope.localName) != (_ENVELOPE_NAMESPACE, "Envelope"):
        return None
    for part in envelope.childNodes:
        if part.nodeType == part.ELEMENT_NODE and part.localName == "Body":
            for child in part.childNodes:
                if child.nodeType == child.ELEMENT_NODE:
                    return child.namespaceURI, child.localName
    return None


def device_service(method, body):
    """(HTTP status, SOAP text) for a request to the device service. Without a
    WS-Security credential a device tells only its clock (which a client needs
    to make one); every other device operation is not authorized."""
    operation = _operation(body) if method == "POST" else None
    if operation is None:
        return _fault("Sender", "WellFormed", "The request is not a SOAP 1.2 envelope")
    namespace, name = operation
    if namespace != _DEVICE_NAMESPACE:
        return _fault("Receiver", "ActionNotSupported", f"{name} is not supported")
    if name == "GetSystemDateAndTime":
        return 200, _envelope(_system_date_and_time(datetime.datetime.now(datetime.timezone.utc)))
    return _fault("Sender", "NotAuthorized", "Sender not authorized")
