"""A camera's network settings, as its CGI interface and its search replies
report them, and the checks every change passes before it is applied."""

import ipaddress

KEYS = ("dhcpenable", "netip", "netmask", "gateway", "dnsip1", "dnsip2")
ADDRESS_KEYS = KEYS[1:]


def dotted(text):
    """text when it is an IPv4 address in plain dotted-decimal form, else None."""
    parts = text.split(".")
    if len(parts) != 4 or not all(p.isdigit() and len(p) <= 3 and int(p) <= 255 for p in parts):
        return None
    return ".".join(str(int(p)) for p in parts)


def netmask_prefix(text):
    """The prefix length of a contiguous netmask, else None."""
    if dotted(text) is None:
        return None
    value = int(ipaddress.IPv4Address(dotted(text)))
    inverted = ~value & 0xFFFFFFFF
    if inverted & (inverted + 1):
        return None
    return 32 - inverted.bit_length()


def prefix_netmask(prefix):
    return str(ipaddress.IPv4Network(f"0.0.0.0/{prefix}").netmask)


def usable_host_address(text):
    """An address a camera may take on its interface: unicast, not loopback."""
    if dotted(text) is None:
        return False
    address = ipaddress.IPv4Address(dotted(text))
    return not (address.is_multicast or address.is_loopback or address.is_unspecified
                or address.is_reserved or address.is_link_local)


def check_change(change):
    """Names of the keys of change whose values cannot be applied."""
    bad = []
    for key, value in change.items():
        if key == "dhcpenable":
            ok = value in (0, 1)
        elif key == "netmask":
            ok = netmask_prefix(value) not in (None, 0)
        elif key == "netip":
            ok = usable_host_address(value)
        else:
            ok = dotted(value) is not None
        if not ok:
            bad.append(key)
    return bad
