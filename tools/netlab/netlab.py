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
  netlab.py run [--links N] [--peers-per-link K] [--cameras FILE] [--camera-count M]
                [--instant-replies] [--seed S] [--verbose] -- COMMAND...
      builds the lab, runs COMMAND in the host namespace, removes the lab, and
      exits with COMMAND's status (77 when namespaces cannot be made: skipped).
      With cameras (FILE's, then M default ones spread over the links), one
      camera simulator process (tools/camera_sim) serves them all; it runs
      from before COMMAND starts until after it ends. The cameras wait a
      random time before answering a multicast search, as devices do; the
      seed S (default 1) repeats a run's delays, and --instant-replies turns
      them off for every camera whose entry does not set "reply_delays".
  netlab.py sweep
      removes the namespaces of labs whose creating process is gone.

FILE is JSON: {"cameras": [{"link": 0, "address": "10.77.1.20", "mac": "02:..",
"prefix": 24, ...camera options, see tools/camera_sim/README.md}]}; only "link"
is required.

COMMAND sees the lab in its environment:
  VELARION_LAB_HOST       host namespace name; its interface on link N is lanN
  VELARION_LAB_SWITCH     switch namespace name; link N is its bridge brN, which
                          holds hN, the other end of the host's lanN
  VELARION_LAB_HOST_ADDRESSES  the host's link addresses, space-separated, link order
  VELARION_LAB_PEERS      peers as "netns,address,link,mac" joined by ";" (plain
                          peers first, then the cameras in their order)
  VELARION_LAB_FILE       a JSON file with all of the above
  VELARION_SIM_CONTROL    the camera simulator's control socket (with cameras only)
"""

import argparse
import contextlib
import json
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

SKIP_EXIT_CODE = 77
NAME_PREFIX = "vlab"
NETNS_DIR = "/var/run/netns"
SIMULATOR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                         "camera_sim", "camera_sim.py")
SIMULATOR_START_SECONDS = 120
SIM_CONTROL_VARIABLE = "VELARION_SIM_CONTROL"


def run_batch(commands, netns=None, force=False):
    """Runs ip commands, one a line, in one ip process."""
    command = ["ip"] + (["-n", netns] if netns else []) + (["-force"] if force else [])
    result = subprocess.run(command + ["-batch", "-"], input=commands, text=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0 and not force:
        raise RuntimeError(f"ip {' '.join(command[1:])}: {result.stderr.strip()}")


def link_subnet(link):
    """The /24 of link (0-based): 10.77.<link+1>.0."""
    return f"10.77.{link + 1}"


def peer_mac(link, index):
    # Locally administered unicast addresses, unique within a lab.
    return f"02:1a:{link:02x}:{(index >> 8) & 0xff:02x}:{index & 0xff:02x}:01"


class Lab:
    """Builds and removes one lab. Use as a context manager.

    The whole lab is made by a few batches of ip commands (one for the
    namespaces, one for the switch, one per namespace for its addresses), which
    keeps a lab of some hundred peers quick to build."""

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

    def build(self, links, peers_per_link=0, cameras=()):
        """links: number of host links; cameras: dicts with 'link' and optional
        'address' (another subnet of the same link is allowed), 'mac' and
        'prefix'. Returns the peers made for the cameras, in their order."""
        self.links = links
        self.host_addresses = [f"{link_subnet(link)}.1" for link in range(links)]
        for link in range(links):
            for _ in range(peers_per_link):
                self._plan_peer(link)
        camera_peers = [self._plan_peer(c["link"], c.get("address"), c.get("mac"),
                                        c.get("prefix", 24)) for c in cameras]
        self.namespaces = [self.host, self.switch] + [p["netns"] for p in self.peers]
        run_batch("".join(f"netns add {name}\n" for name in self.namespaces))

        switch, host = [], ["link set lo up"]
        for link in range(links):
            switch += [f"link add br{link} type bridge mcast_snooping 0",
                       f"link set br{link} up",
                       f"link add h{link} type veth peer name lan{link} netns {self.host}",
                       f"link set h{link} master br{link} up"]
            host += [f"addr add {self.host_addresses[link]}/24 dev lan{link}",
                     f"link set lan{link} up"]
        for index, peer in enumerate(self.peers):
            switch += [f"link add p{index} type veth peer name eth0 address {peer['mac']} "
                       f"netns {peer['netns']}",
                       f"link set p{index} master br{peer['link']} up"]
        run_batch("".join(line + "\n" for line in switch), netns=self.switch)
        run_batch("".join(line + "\n" for line in host), netns=self.host)
        for peer in self.peers:
            run_batch("link set lo up\n"
                      f"addr add {peer['address']}/{peer['prefix']} brd + dev eth0\n"
                      "link set eth0 up\n", netns=peer["netns"])
        return camera_peers

    def _plan_peer(self, link, address=None, mac=None, prefix=24):
        if not 0 <= link < self.links:
            raise ValueError(f"no link {link} (the lab has {self.links})")
        index = len(self.peers)
        if address is None:
            host_number = 10 + sum(p["link"] == link for p in self.peers)
            if host_number > 254:
                raise ValueError(f"too many peers on link {link} for its /24")
            address = f"{link_subnet(link)}.{host_number}"
        peer = {"netns": f"{self.tag}-p{index}", "address": address, "link": link,
                "mac": (mac or peer_mac(link, index)).upper(), "prefix": prefix}
        self.peers.append(peer)
        return peer

    def describe(self):
        return {"host": self.host, "switch": self.switch, "host_addresses": self.host_addresses,
                "peers": self.peers}

    def environment(self, lab_file):
        env = dict(os.environ)
        env["VELARION_LAB_HOST"] = self.host
        env["VELARION_LAB_SWITCH"] = self.switch
        env["VELARION_LAB_HOST_ADDRESSES"] = " ".join(self.host_addresses)
        env["VELARION_LAB_PEERS"] = ";".join(
            f"{p['netns']},{p['address']},{p['link']},{p['mac']}" for p in self.peers)
        env["VELARION_LAB_FILE"] = lab_file
        return env

    def netns_command(self, netns, command):
        return ["ip", "netns", "exec", netns] + list(command)

    def host_command(self, command):
        return self.netns_command(self.host, command)

    def remove(self):
        # Deleting a namespace removes its interfaces and so the veth pairs and bridges.
        if self.namespaces:
            run_batch("".join(f"netns del {name}\n" for name in reversed(self.namespaces)),
                      force=True)
        self.namespaces = []


class Simulator:
    """The camera simulator serving the lab's cameras, as one process in the
    switch namespace (it makes each camera's sockets inside that camera's own
    namespace). Use as a context manager."""

    def __init__(self, lab, cameras, camera_peers, workdir, seed=1):
        self.control = os.path.join(workdir, "camera_sim.sock")
        entries = []
        for options, peer in zip(cameras, camera_peers):
            entry = dict(options)
            entry.update(peer)
            entry["host_address"] = lab.host_addresses[peer["link"]]
            entries.append(entry)
        self.config = os.path.join(workdir, "camera_sim.json")
        with open(self.config, "w") as config_file:
            json.dump({"control": self.control, "seed": seed, "cameras": entries}, config_file)
        self.command = lab.netns_command(lab.switch, [sys.executable, SIMULATOR, "--config",
                                                      self.config])
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(self.command, stdout=subprocess.PIPE, text=True)
        try:
            self._wait_ready()
        except BaseException:
            self.__exit__()
            raise
        return self

    def _wait_ready(self):
        deadline = time.monotonic() + SIMULATOR_START_SECONDS
        line = ""
        while not line.startswith("ready"):
            remaining = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(0.0, remaining))
            if not ready:
                raise RuntimeError("the camera simulator did not report ready in time")
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("the camera simulator ended before it was ready")

    def __exit__(self, *exc):
        if self.process and self.process.poll() is not None:
            print(f"the camera simulator ended early, status {self.process.returncode}",
                  file=sys.stderr)
        elif self.process:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process:
            self.process.stdout.close()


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


def load_cameras(options):
    """The cameras of --cameras FILE, then --camera-count default cameras spread
    over the links in turn."""
    cameras = []
    if options.cameras:
        with open(options.cameras) as config:
            cameras = json.load(config)["cameras"]
    cameras += [{"link": n % options.links} for n in range(options.camera_count)]
    if options.instant_replies:
        cameras = [dict({"reply_delays": False}, **camera) for camera in cameras]
    return cameras


def command_run(options):
    able, reason = can_make_namespaces()
    if not able:
        print(f"SKIPPED: {reason}", file=sys.stderr)
        return SKIP_EXIT_CODE
    sweep()
    cameras = load_cameras(options)

    # A termination signal unwinds through the with-blocks, which stop the
    # simulator and remove the lab.
    def stop(signum, _frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    with contextlib.ExitStack() as stack:
        lab = stack.enter_context(Lab())
        workdir = stack.enter_context(tempfile.TemporaryDirectory(prefix=f"{lab.tag}-"))
        started = time.monotonic()
        camera_peers = lab.build(options.links, options.peers_per_link, cameras)
        description = lab.describe()
        lab_file = os.path.join(workdir, "lab.json")
        environment = lab.environment(lab_file)
        if cameras:
            simulator = stack.enter_context(Simulator(lab, cameras, camera_peers, workdir,
                                                      options.seed))
            description["sim_control"] = simulator.control
            environment[SIM_CONTROL_VARIABLE] = simulator.control
        if options.verbose:
            print(f"lab of {len(lab.peers)} peers ready in {time.monotonic() - started:.2f} s",
                  file=sys.stderr)
        with open(lab_file, "w") as file:
            json.dump(description, file)
        child = subprocess.Popen(lab.host_command(options.command), env=environment)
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
    run.add_argument("--cameras", help="JSON file: {\"cameras\": [{\"link\": 0, ...}]}; "
                     "the camera simulator serves them")
    run.add_argument("--camera-count", type=int, default=0,
                     help="this many more simulated cameras with default options")
    run.add_argument("--instant-replies", action="store_true",
                     help="cameras answer searches at once, without their random delays")
    run.add_argument("--seed", type=int, default=1, help="seed of the cameras' reply delays")
    run.add_argument("--verbose", action="store_true", help="report how long the lab took")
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
