"""The program at site scale, in one lab, each figure beside its floor or bound.
Run from the lab's host namespace by bench/run_scale_bench.sh; prints a table
and appends one JSON line of figures to VELARION_BENCH_RESULTS.

Phases, one after another in the same lab:

1. discovery floor: a plain receiver sends the three probes (the program's
   Probe, M-SEARCH and vendor search request) on every link, again every
   2750 ms, and counts distinct camera addresses among the replies;
2. discovery of the program: the real program (VELARION_PROGRAM) under its own
   X server, no cache, so it searches by itself; from its first probe (seen on
   the links through a packet socket) to its last row (VELARION_DEBUG=rows);
   then, the search over, idle cost over VELARION_BENCH_IDLE seconds: CPU
   (and its user-space share), resident memory, threads and descriptors
   (VELARION_BENCH_PERF=FILE records the idle program with perf); then, as
   long, the idle floor: the kernel time of a plain process keeping one
   connection per camera per second, as the monitor does;
3. details floor: a plain non-blocking HTTP client asks every camera at once the
   program's ten questions, one after another per camera and one connection
   each, as the program must;
4. details of the core: discovery_bench (VELARION_CORE_BENCH), whose first
   search reports when every record held all ten details;
5. start-up: the program with a cache of every camera, until its window is
   shown with every row and answers a _NET_WM_PING (the queue key presses
   take); then shutdown: a tenth of the cameras stall mid-answer, Esc is
   pressed 2 s after start-up, and the time to the process's end is taken,
   with the saved cache checked.
"""

import base64
import json
import os
import re
import resource
import select
import selectors
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "camera_sim"))
import program_requests  # noqa: E402
import sim_client  # noqa: E402
import vendor  # noqa: E402
from fault_injection_test import cache_file_bytes  # noqa: E402
from program_test import MAIN_CAPTION, Desktop, read_cache, wait_until  # noqa: E402
from window_probe import WindowProbe, process_memory  # noqa: E402

PROBE_INTERVAL = 2.75
SEARCH_SECONDS = 15.0
IDLE_SECONDS = float(os.environ.get("VELARION_BENCH_IDLE", "60"))
SOFT_NOFILE = 1024  # what a desktop session gives
GROUP = "239.255.255.250"
QUERIES = [("/cgi-bin/get_maintenance.cgi", "name"), ("/cgi-bin/get_firmware.cgi", "model"),
           ("/vb.htm", "getserialnum"), ("/cgi-bin/get_firmware.cgi", "version")] + [
    ("/cgi-bin/get_ipaddr.cgi", key)
    for key in ("dhcpenable", "netip", "netmask", "gateway", "dnsip1", "dnsip2")]
CREDENTIAL = base64.b64encode(b"admin:admin").decode()
PROBE_PORTS = (3702, 1900, vendor.PORT)
TICKS = os.sysconf("SC_CLK_TCK")
SO_RCVBUFFORCE = 33  # Linux; beyond net.core.rmem_max, as root


def host_links():
    addresses = os.environ["VELARION_LAB_HOST_ADDRESSES"].split()
    return [(f"lan{n}", address) for n, address in enumerate(addresses)]


def link_mac(link):
    with open(f"/sys/class/net/{link}/address") as address:
        return vendor.mac_bytes(address.read().strip())


def udp_socket(receive_buffer=8 << 20):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, receive_buffer)
    sock.setblocking(False)
    return sock


# --- discovery ------------------------------------------------------------------

def probe_sockets():
    """(socket, datagram, destination) of the three probes on every link."""
    probes = []
    for link, address in host_links():
        for port, datagram in ((3702, program_requests._PROBE_BEFORE_STAMP + b"1a2f"
                                + program_requests._PROBE_AFTER_STAMP),
                               (1900, program_requests.MSEARCH)):
            sock = udp_socket()
            sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(address))
            sock.bind((address, 0))
            probes.append((sock, datagram, (GROUP, port)))
        sock = udp_socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_BINDTODEVICE, link.encode())
        sock.bind(("", vendor.PORT))
        request = vendor.packet(vendor.BROADCAST_MAC, link_mac(link), vendor.SEARCH_REQUEST)
        probes.append((sock, request, ("255.255.255.255", vendor.PORT)))
    return probes


def send_probes(probes):
    for sock, datagram, destination in probes:
        sock.sendto(datagram, destination)


def floor_discovery(expected, deadline_seconds=SEARCH_SECONDS):
    """Seconds from the first probe until every expected address replied, or None;
    and how many replied."""
    probes = probe_sockets()
    heard = set()
    poller = select.epoll()
    for sock, _, _ in probes:
        poller.register(sock.fileno(), select.EPOLLIN)
    by_fd = {sock.fileno(): sock for sock, _, _ in probes}
    start = time.monotonic()
    next_round = start
    result = None
    try:
        while time.monotonic() - start < deadline_seconds:
            if time.monotonic() >= next_round:
                send_probes(probes)
                next_round += PROBE_INTERVAL
            for fd, _ in poller.poll(max(0.0, next_round - time.monotonic())):
                while True:
                    try:
                        _, source = by_fd[fd].recvfrom(65536)
                    except BlockingIOError:
                        break
                    heard.add(source[0])
            if expected <= heard:
                result = time.monotonic() - start
                break
    finally:
        for sock, _, _ in probes:
            sock.close()
        poller.close()
    return result, len(expected & heard)


class FirstProbe(threading.Thread):
    """The time the program's first probe left the host, seen on a packet socket."""

    def __init__(self):
        super().__init__(daemon=True)
        # Only a socket of every protocol (ETH_P_ALL) sees the frames the host sends.
        self.sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0003))
        self.sock.settimeout(0.2)
        self.sources = {address for _, address in host_links()}
        self.seen = None
        self.stop = False
        self.start()

    def run(self):
        while self.seen is None and not self.stop:
            try:
                frame = self.sock.recv(128)
            except socket.timeout:
                continue
            if frame[12:14] != b"\x08\x00":
                continue
            packet = frame[14:]
            header = (packet[0] & 0x0F) * 4
            if packet[9] != 17 or socket.inet_ntoa(packet[12:16]) not in self.sources:
                continue
            (port,) = struct.unpack_from(">H", packet, header + 2)
            if port in PROBE_PORTS:
                self.seen = time.monotonic()
        self.sock.close()


class Program:
    """The real program under its own X server, its row lines collected."""

    def __init__(self, cameras=(), stalled=()):
        self.folder = tempfile.mkdtemp(prefix="velarion-scale-")
        if cameras:
            with open(os.path.join(self.folder, "cache"), "wb") as cache:
                cache.write(cache_file_bytes([dict(c, name="") for c in cameras]))
        self.desktop = Desktop(self.folder)
        self.rows = {}  # address -> monotonic seconds
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            ["prlimit", f"--nofile={SOFT_NOFILE}:", os.environ["VELARION_PROGRAM"]],
            cwd=self.folder, env=dict(self.desktop.env, VELARION_DEBUG="rows"),
            stderr=subprocess.PIPE, stdout=subprocess.DEVNULL)
        self.reader = threading.Thread(target=self._read_rows, daemon=True)
        self.reader.start()
        self.window = None

    def _read_rows(self):
        pattern = re.compile(rb"^row -?\d+ (\S+) \S* (\d+\.\d+)$")
        for line in self.process.stderr:
            match = pattern.match(line.strip())
            if match:
                self.rows.setdefault(match.group(1).decode(), float(match.group(2)))

    def find_window(self, timeout=60):
        self.window = wait_until(lambda: self.desktop.window("^" + MAIN_CAPTION + "$"), timeout,
                                 interval=0.02)
        if not self.window:
            raise RuntimeError("no main window")
        return time.monotonic()

    def rows_of(self, expected):
        return [self.rows[a] for a in expected if a in self.rows]

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.desktop.close()
        subprocess.run(["rm", "-rf", self.folder], check=False)


def neighbour_table_fulls():
    """How often the kernel's neighbour table (one for every namespace of the
    machine) refused a new entry, summed over the CPUs."""
    with open("/proc/1/net/stat/arp_cache") as stats:  # the first namespace: the whole table
        lines = [line.split() for line in stats]
    column = lines[0].index("table_fulls")
    return sum(int(line[column], 16) for line in lines[1:])


def cpu_seconds(pid, user_only=False):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + (0 if user_only else int(fields[12]))) / TICKS


def program_pid(program):
    """prlimit execs the program, so its pid is the program's."""
    return program.process.pid


def program_discovery_and_idle(cameras, expected, figures):
    probe = FirstProbe()
    program = Program()
    try:
        program.find_window()
        complete = wait_until(lambda: len(program.rows_of(expected)) == len(expected),
                              SEARCH_SECONDS + 3, interval=0.05)
        probe.stop = True
        rows = program.rows_of(expected)
        if probe.seen is not None and rows:
            figures["discovery"] = (max(rows) - probe.seen) if complete else None
            figures["discovery_rows"] = len(rows)
        # The search ends 15 s after its start; the workers then monitor.
        time.sleep(max(0.0, program.started + SEARCH_SECONDS + 5 - time.monotonic()))
        pid = program_pid(program)
        before, user_before, at = cpu_seconds(pid), cpu_seconds(pid, True), time.monotonic()
        profile = os.environ.get("VELARION_BENCH_PERF")
        if profile:  # where the idle program's time goes: perf report -i FILE
            subprocess.run(["perf", "record", "-q", "-g", "-o", profile, "-p", str(pid), "--",
                            "sleep", str(IDLE_SECONDS)], check=False)
        else:
            time.sleep(IDLE_SECONDS)
        seconds = time.monotonic() - at
        figures["idle_cpu"] = 100 * (cpu_seconds(pid) - before) / seconds
        figures["idle_cpu_user"] = 100 * (cpu_seconds(pid, True) - user_before) / seconds
        rss, hwm, threads = process_memory(pid)
        figures["idle_rss_mb"] = rss / 2**20
        figures["idle_threads"] = threads
        figures["idle_fds"] = len(os.listdir(f"/proc/{pid}/fd"))
    finally:
        probe.stop = True
        program.end()
    figures["idle_floor_system"] = floor_idle(cameras, IDLE_SECONDS)


def floor_idle(cameras, seconds):
    """The kernel's share of one core for the monitor's rhythm alone: every
    second a new connection to each camera, the previous one reset, as the
    program's workers do between their rounds of questions. In this lab the
    cameras' side of each handshake runs in the connecting process's context
    too, so this is what any program that watches N cameras pays here; the
    program's system time is set against it."""
    held = {}
    start = time.monotonic()
    system_before = resource.getrusage(resource.RUSAGE_SELF).ru_stime
    rounds = 0
    while time.monotonic() - start < seconds:
        round_start = time.monotonic()
        for camera in cameras:
            previous = held.pop(camera["address"], None)
            if previous is not None:
                previous.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                previous.close()
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setblocking(False)
            sock.connect_ex((camera["address"], camera.get("web_port", 80)))
            held[camera["address"]] = sock
        rounds += 1
        time.sleep(max(0.0, 1.0 - (time.monotonic() - round_start)))
    elapsed = time.monotonic() - start
    system = resource.getrusage(resource.RUSAGE_SELF).ru_stime - system_before
    for sock in held.values():
        sock.close()
    return 100 * system / elapsed


# --- details --------------------------------------------------------------------

class CameraQuestions:
    """One camera's ten questions, one after another, each on its own
    connection: a small state machine over a non-blocking socket."""

    def __init__(self, camera):
        self.address = camera["address"]
        self.port = camera.get("web_port", 80)
        self.query = 0
        self.tries = 0
        self.sock = None
        self.answer = b""

    def request(self):
        path, key = QUERIES[self.query]
        return (f"GET {path}?{key} HTTP/1.1\r\nHOST: {self.address}:{self.port}\r\n"
                f"Authorization: Basic {CREDENTIAL}\r\n\r\n").encode()

    def connect(self, selector):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setblocking(False)
        self.sock.connect_ex((self.address, self.port))
        self.answer = b""
        self.deadline = time.monotonic() + 5
        selector.register(self.sock, selectors.EVENT_WRITE, self)

    def on_ready(self, selector, events):
        """False once the camera has answered all ten."""
        if events & selectors.EVENT_WRITE:
            if self.sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR):
                return self.retry(selector)
            self.sock.send(self.request())
            selector.modify(self.sock, selectors.EVENT_READ, self)
            return True
        try:
            more = self.sock.recv(65536)
        except OSError:
            return self.retry(selector)
        self.answer += more
        if more and (b"\r\n\r\n" not in self.answer
                     or len(self.answer) < answer_length(self.answer)):
            return True
        key = QUERIES[self.query][1]
        if (key + "=").encode() not in self.answer:
            return self.retry(selector)
        self.close(selector)
        self.query += 1
        self.tries = 0
        if self.query == len(QUERIES):
            return False
        self.connect(selector)
        return True

    def retry(self, selector):
        self.close(selector)
        self.tries += 1
        if self.tries == 5:
            return False
        self.connect(selector)
        return True

    def close(self, selector):
        selector.unregister(self.sock)
        self.sock.close()


def answer_length(answer):
    head, _, _ = answer.partition(b"\r\n\r\n")
    match = re.search(rb"Content-Length:\s*(\d+)", head, re.IGNORECASE)
    return len(head) + 4 + int(match.group(1)) if match else len(answer)


def floor_details(cameras, with_probes):
    """Seconds until every camera answered the ten questions. with_probes sends
    a probe round first and every 2750 ms, as a search does (and as the core's
    benchmark does until its details are in): every camera then hears every
    other camera's vendor reply, a load the lab's one simulator shares with
    its web servers."""
    probes = probe_sockets() if with_probes else []
    selector = selectors.DefaultSelector()
    start = time.monotonic()
    next_round = start
    working = [CameraQuestions(c) for c in cameras]
    for camera in working:
        camera.connect(selector)
    left = len(working)
    try:
        while left:
            if probes and time.monotonic() >= next_round:
                send_probes(probes)
                next_round += PROBE_INTERVAL
            for key, events in selector.select(0.1):
                if not key.data.on_ready(selector, events):
                    left -= 1
            now = time.monotonic()
            for camera in working:
                if camera.sock and camera.sock.fileno() >= 0 and now > camera.deadline:
                    if not camera.retry(selector):
                        left -= 1
        return time.monotonic() - start
    finally:
        for sock, _, _ in probes:
            sock.close()
        selector.close()


def core_details(cameras):
    """The first search's 'details' figure of discovery_bench, or None when not all came."""
    result = subprocess.run(["prlimit", f"--nofile={SOFT_NOFILE}:",
                             os.environ["VELARION_CORE_BENCH"]],
                            capture_output=True, text=True)
    match = re.search(r"details:\s+(\d+) of (\d+), (all|the last) ([\d.]+) s", result.stdout)
    if not match:
        print(result.stdout, file=sys.stderr)
        return None
    return float(match.group(4)) if match.group(3) == "all" else None


# --- start-up and shutdown ------------------------------------------------------

def set_fault(cameras, fault):
    for camera in cameras:
        sim_client.checked({"op": "set", "camera": camera["index"],
                            "options": {"http_fault": fault}})


def start_up(program, expected):
    """Seconds from the program's start until every expected row is in and the
    window answered a ping; None when that did not happen within 30 s."""
    # The rows come once the window runs its loop; the window is looked for
    # only then, so that no polling of the display competes with the start.
    if not wait_until(lambda: len(program.rows_of(expected)) == len(expected), 30, interval=0.01):
        return None
    program.find_window()
    probe = WindowProbe(program.desktop.display)
    try:
        answered = probe.ping(int(program.window), 10)
    finally:
        probe.close()
    return time.monotonic() - program.started if answered is not None else None


def startup_and_shutdown(cameras, expected, figures):
    one = Program(cameras[:1])
    try:
        figures["startup_one"] = start_up(one, {cameras[0]["address"]})
    finally:
        one.end()
    stalled = cameras[::10]
    set_fault(stalled, "stall")
    program = Program(cameras)
    try:
        figures["startup"] = start_up(program, expected)
        time.sleep(2)
        program.desktop.press(program.window, "Escape")
        pressed = time.monotonic()
        try:
            program.process.wait(timeout=30)
            figures["shutdown"] = time.monotonic() - pressed
        except subprocess.TimeoutExpired:
            figures["shutdown"] = None
        _, records = read_cache(os.path.join(program.folder, "cache"))
        figures["shutdown_cache"] = len(records)
    finally:
        program.end()
        set_fault(stalled, "none")


def main():
    cameras = sim_client.checked({"op": "list"})["cameras"]
    for index, camera in enumerate(cameras):
        camera.setdefault("index", index)
    expected = {c["address"] for c in cameras}
    count = len(cameras)
    phases = os.environ.get("VELARION_BENCH_PHASES", "discovery,details,startup").split(",")
    figures = {"label": os.environ.get("VELARION_BENCH_LABEL", ""), "cameras": count, "links": len(host_links()),
               "load": os.getloadavg()[0], "date": time.strftime("%Y-%m-%d %H:%M")}
    table_fulls = neighbour_table_fulls()
    if "discovery" in phases:
        figures["discovery_floor"], figures["discovery_floor_found"] = floor_discovery(expected)
        program_discovery_and_idle(cameras, expected, figures)
    if "details" in phases:
        figures["details_floor"] = floor_details(cameras, with_probes=True)
        figures["details_floor_quiet"] = floor_details(cameras, with_probes=False)
        figures["details_core"] = core_details(cameras)
    if "startup" in phases:
        startup_and_shutdown(cameras, expected, figures)
    figures["load_end"] = os.getloadavg()[0]
    figures["neighbour_table_fulls"] = neighbour_table_fulls() - table_fulls
    with open(os.environ["VELARION_BENCH_RESULTS"], "a") as results:
        results.write(json.dumps(figures) + "\n")
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
