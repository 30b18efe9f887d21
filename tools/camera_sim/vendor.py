"""The maker's own UDP protocol on port 8992: packets, search replies and the
set-network-settings message."""

import struct

PORT = 8992
IDENTIFIER = bytes.fromhex("1419D68A1DDF11BFA10F")
BROADCAST_MAC = b"\xff" * 6
HEADER_SIZE = 24
TEXT_SIZE = 58

SEARCH_REQUEST = b"\x02\x01"
SEARCH_REPLY = b"\x03\x01\x01"
SET_NETWORK_SIZE = 33
SET_NETWORK_TAGS = ((0, b"\x02\x02"), (3, b"\x02\x03"), (9, b"\x02\x04"), (15, b"\x02\x05"),
                    (21, b"\x02\x06"), (27, b"\x02\x07"))
SET_NETWORK_ADDRESSES = (("netip", 5), ("netmask", 11), ("gateway", 17), ("dnsip1", 23),
                         ("dnsip2", 29))


def mac_bytes(text):
    parts = text.split(":")
    if len(parts) != 6:
        raise ValueError(f"not a hardware address: {text!r}")
    return bytes(int(part, 16) for part in parts)


def mac_text(raw):
    return ":".join(f"{b:02X}" for b in raw)


def packet(target, sender, payload):
    return IDENTIFIER + target + sender + struct.pack(">H", len(payload)) + payload


def addressed_to(datagram, mac):
    """Whether the datagram carries this protocol's identifier and names mac as
    its target, however short or malformed the rest."""
    return datagram[:10] == IDENTIFIER and datagram[10:16] == mac


def parse(datagram):
    """(target, sender, payload) of a packet of this protocol, else None. The
    payload is what the length field claims, as far as the datagram holds it."""
    if len(datagram) < HEADER_SIZE or datagram[:10] != IDENTIFIER:
        return None
    (length,) = struct.unpack(">H", datagram[22:24])
    return datagram[10:16], datagram[16:22], datagram[HEADER_SIZE:HEADER_SIZE + length]


def _text_item(kind, text):
    return bytes([kind]) + text.encode("utf-8")[:TEXT_SIZE].ljust(TEXT_SIZE, b"\0")


def _address_item(kind, dotted):
    return bytes([kind]) + bytes(int(part) for part in dotted.split("."))


def search_reply_payload(camera_mac, model, serial, version, settings):
    """03 01 01 and items 0 to 10 in order. Items 2 (16 bytes) and 4 (6 bytes)
    are not read by the program; the camera fills item 4 with its hardware
    address and leaves item 2 zero."""
    items = [
        _text_item(0, model),
        _text_item(1, serial),
        b"\x02" + bytes(16),
        _text_item(3, version),
        b"\x04" + camera_mac,
        bytes([5, 1 if settings["dhcpenable"] else 0]),
    ]
    for kind, key in enumerate(("netip", "netmask", "gateway", "dnsip1", "dnsip2"), start=6):
        items.append(_address_item(kind, settings[key]))
    return SEARCH_REPLY + b"".join(items)


def parse_set_network(payload):
    """The settings of a set-network-settings payload, else None."""
    if len(payload) != SET_NETWORK_SIZE:
        return None
    if any(payload[offset:offset + 2] != tag for offset, tag in SET_NETWORK_TAGS):
        return None
    settings = {"dhcpenable": 1 if payload[2] else 0}
    for key, offset in SET_NETWORK_ADDRESSES:
        settings[key] = ".".join(str(b) for b in payload[offset:offset + 4])
    return settings
