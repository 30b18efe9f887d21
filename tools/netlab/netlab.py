#!/usr/bin/env python3
"""Private test networks in Linux network namespaces.

A lab is a set of namespaces that exist only while a test runs: one host
namespace (where the program or test binary runs), one switch namespace with a
bridge per link, and one namespace per peer (a simulated camera or a plain
listener), each with its own interface, hardware address and ARP. Nothing is
created in, or sent through, the machine's own namespace. Every name carries
the creating process's id, so two runs never collide and leftovers of a run
that was killed are swept by the next one.

Command line:
  netlab.py run [--links N] [--peers-per-link K] [--cameras FILE] -- COMMAND...
      builds the lab, runs COMMAND in the host namespace, removes the lab, and
      exits with COMMAND's status (77 when namespaces cannot be made: skipped).
  netlab.py sweep
      removes the namespaces of labs whose creating process is gone.

COMMAND sees the lab in its environment:
  VELARION_LAB_HOST       host namespace name
  VELARION_LAB_HOST_ADDRESSES  the host's link addresses, space-separated, link order
  VELARION_LAB_PEERS      peers as "netns,address,link,mac" joined by ";"
  VELARION_LAB_FILE       a JSON file with all of the above
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile

SKIP_EXIT_CODE = 77
NAME_PREFIX = "vlab"
NETNS_DIR = "/var/run/netns"


def run_ip(*args, netns=None, input_text=None):
    command = ["ip"]
    if netns:
        command += ["-n", netns]
    command += list(args)
    subprocess.run(command, check=True, input=input_text, text=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def link_subnet(link):
    """The /24 of link (0-based): 10.77.<link+1>.0."""
    return f"10.77.{link + 1}"


def peer_mac(link, index):
    # Locally administered unicast addresses, unique within a lab.
    return f"02:1a:{link:02x}:{(index >> 8) & 0xff:02x}:{index & 0xff:02x}:01"


class Lab:
    """Builds and removes one lab. Use as a context manager."""

    def __init__(self):
        self.tag = f"{NAME_PREFIX}{os.getpid()}"
        self.host = f"{self.tag}-host"
        self.switch = f"{self.tag}-sw"
        self.host_addresses = []
        self.peers = []  # dicts: netns, address, link, mac, prefix
        self.namespaces = []
        self.links = 0

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.remove()

    def _add_namespace(self, name):
        run_ip("netns", "add", name)
        self.namespaces.append(name)
        run_ip("link", "set", "lo", "up", netns=name)

    def build(self, links, peers_per_link=0, cameras=()):
        """links: number of host links; cameras: dicts with 'link' and optional
        'address' (another subnet of the same link is allowed) and 'mac'."""
        self._add_namespace(self.host)
        self._add_namespace(self.switch)
        for link in range(links):
            self.add_link()
        for link in range(links):
            for _ in range(peers_per_link):
                self.add_peer(link)
        for camera in cameras:
            self.add_peer(camera["link"], camera.get("address"), camera.get("mac"),
                          camera.get("prefix", 24))
        return self

    def add_link(self):
        link = self.links
        self.links += 1
        bridge = f"br{link}"
        address = f"{link_subnet(link)}.1"
        run_ip("link", "add", bridge, "type", "bridge", "mcast_snooping", "0", netns=self.switch)
        run_ip("link", "set", bridge, "up", netns=self.switch)
        run_ip("link", "add", f"h{link}", "type", "veth", "peer", "name", f"lan{link}",
               "netns", self.host, netns=self.switch)
        run_ip("link", "set", f"h{link}", "master", bridge, "up", netns=self.switch)
        run_ip("addr", "add", f"{address}/24", "dev", f"lan{link}", netns=self.host)
        run_ip("link", "set", f"lan{link}", "up", netns=self.host)
        self.host_addresses.append(address)
        return link

    def add_peer(self, link, address=None, mac=None, prefix=24):
        index = len(self.peers)
        netns = f"{self.tag}-p{index}"
        address = address or f"{link_subnet(link)}.{10 + sum(p['link'] == link for p in self.peers)}"
        mac = mac or peer_mac(link, index)
        self._add_namespace(netns)
        port = f"p{index}"
        run_ip("link", "add", port, "type", "veth", "peer", "name", "eth0", "address", mac,
               "netns", netns, netns=self.switch)
        run_ip("link", "set", port, "master", f"br{link}", "up", netns=self.switch)
        run_ip("addr", "add", f"{address}/{prefix}", "brd", "+", "dev", "eth0", netns=netns)
        run_ip("link", "set", "eth0", "up", netns=netns)
        peer = {"netns": netns, "address": address, "link": link, "mac": mac.upper(),
                "prefix": prefix}
        self.peers.append(peer)
        return peer

    def describe(self):
        return {"host": self.host, "host_addresses": self.host_addresses, "peers": self.peers}

    def environment(self, lab_file):
        env = dict(os.environ)
        env["VELARION_LAB_HOST"] = self.host
        env["VELARION_LAB_HOST_ADDRESSES"] = " ".join(self.host_addresses)
        env["VELARION_LAB_PEERS"] = ";".join(
            f"{p['netns']},{p['address']},{p['link']},{p['mac']}" for p in self.peers)
        env["VELARION_LAB_FILE"] = lab_file
        return env

    def host_command(self, command):
        return ["ip", "netns", "exec", self.host] + list(command)

    def remove(self):
        # Deleting a namespace removes its interfaces and so the veth pairs and bridges.
        for name in reversed(self.namespaces):
            subprocess.run(["ip", "netns", "del", name], stderr=subprocess.DEVNULL)
        self.namespaces = []


def can_make_namespaces():
    if os.geteuid() != 0:
        return False, "network namespaces need root (run the tests as root)"
    probe = f"{NAME_PREFIX}{os.getpid()}-probe"
    result = subprocess.run(["ip", "netns", "add", probe], stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        return False, "cannot create network namespaces: " + result.stderr.strip()
    subprocess.run(["ip", "netns", "del", probe], stderr=subprocess.DEVNULL)
    return True, ""


def sweep():
    """Removes namespaces of labs whose creating process no longer runs."""
    try:
        names = os.listdir(NETNS_DIR)
    except FileNotFoundError:
        return
    for name in names:
        match = re.fullmatch(NAME_PREFIX + r"(\d+)-.*", name)
        if match and not os.path.exists(f"/proc/{match.group(1)}"):
            subprocess.run(["ip", "netns", "del", name], stderr=subprocess.DEVNULL)


def command_run(options):
    able, reason = can_make_namespaces()
    if not able:
        print(f"SKIPPED: {reason}", file=sys.stderr)
        return SKIP_EXIT_CODE
    sweep()
    cameras = []
    if options.cameras:
        with open(options.cameras) as config:
            cameras = json.load(config)["cameras"]

    # A termination signal unwinds through the with-block, which removes the lab.
    def stop(signum, _frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    with Lab() as lab, tempfile.NamedTemporaryFile("w", suffix=".json") as lab_file:
        lab.build(options.links, options.peers_per_link, cameras)
        json.dump(lab.describe(), lab_file)
        lab_file.flush()
        child = subprocess.Popen(lab.host_command(options.command),
                                 env=lab.environment(lab_file.name))
        try:
            return child.wait()
        finally:
            if child.poll() is None:
                child.terminate()
                child.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="action", required=True)
    run = commands.add_parser("run", help="run a command inside a new lab")
    run.add_argument("--links", type=int, default=1)
    run.add_argument("--peers-per-link", type=int, default=0)
    run.add_argument("--cameras", help="JSON file: {\"cameras\": [{\"link\": 0, ...}]}")
    run.add_argument("command", nargs=argparse.REMAINDER)
    commands.add_parser("sweep", help="remove leftovers of labs whose process is gone")
    options = parser.parse_args()
    if options.action == "sweep":
        sweep()
        return 0
    if options.command and options.command[0] == "--":
        options.command = options.command[1:]
    if not options.command:
        parser.error("run needs a command after --")
    return command_run(options)


if __name__ == "__main__":
    sys.exit(main())
