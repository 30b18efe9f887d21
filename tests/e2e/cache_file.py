"""A strict reader of the program's camera cache: a 2-byte little-endian count,
then that many 1400-byte camera records. Anything else, a torn file above all,
is an error."""

import ipaddress
import re
import struct

RECORD_SIZE = 1400
# name: (offset, width) of the NUL-terminated text fields
TEXT_FIELDS = {"address": (0, 16), "mac": (20, 18), "uuid": (38, 256), "name": (294, 256),
               "model": (550, 256), "serial": (806, 256), "version": (1062, 256),
               "netip": (1319, 16), "netmask": (1335, 16), "gateway": (1351, 16),
               "dnsip1": (1367, 16), "dnsip2": (1383, 16)}
MAC = re.compile(r"[0-9A-F]{2}(:[0-9A-F]{2}){5}")


class TornCache(ValueError):
    pass


def _text(block, name):
    offset, width = TEXT_FIELDS[name]
    field = block[offset:offset + width]
    if b"\0" not in field:
        raise TornCache(f"{name} is not terminated within its {width} bytes")
    return field.split(b"\0", 1)[0].decode("latin-1")


def _dotted(text):
    try:
        return str(ipaddress.IPv4Address(text)) == text
    except ValueError:
        return False


def parse(data):
    """The records of a whole, valid cache file as dicts; raises TornCache."""
    if len(data) < 2:
        raise TornCache(f"{len(data)} bytes: no count")
    (count,) = struct.unpack_from("<H", data)
    if len(data) != 2 + count * RECORD_SIZE:
        raise TornCache(f"{len(data)} bytes for {count} records")
    records = []
    for index in range(count):
        block = data[2 + index * RECORD_SIZE: 2 + (index + 1) * RECORD_SIZE]
        record = {name: _text(block, name) for name in TEXT_FIELDS}
        record["port"] = struct.unpack_from("<i", block, 16)[0]
        if not _dotted(record["address"]) or not MAC.fullmatch(record["mac"]):
            raise TornCache(f"record {index}: address {record['address']!r}, MAC {record['mac']!r}")
        if not 0 < record["port"] < 65536 or block[1318] > 1 or block[1399] != 0:
            raise TornCache(f"record {index}: port {record['port']}, flags {block[1318]} {block[1399]}")
        records.append(record)
    return records


def read(path):
    with open(path, "rb") as cache:
        data = cache.read()
    return data, parse(data)
