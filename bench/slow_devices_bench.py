"""What slow devices cost: the real program under its own X server, started
with a cache that lists every simulated camera of the lab, so that one
information worker per camera starts at once. Run from the lab's host
namespace (bench/run_slow_devices_bench.sh). After a warm-up it measures, over
a window of some seconds:

- the program's CPU time (utime + stime of /proc/PID/stat), threads and
  resident memory (VmRSS, VmHWM);
- the connections the host opened (ActiveOpens of /proc/net/snmp), the bytes
  on the lab's links (rx + tx of every lanN) and the TCP segments sent again
  (RetransSegs: a lost SYN is sent again after 1 s), per second;
- the simulator's CPU time, to tell the program's cost from the lab's.

VELARION_PROGRAM names the program; the window is driven by nobody.
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools", "camera_sim"))
import sim_client  # noqa: E402
from fault_injection_test import cache_file_bytes  # noqa: E402
from program_test import MAIN_CAPTION, Desktop, wait_until  # noqa: E402
from window_probe import process_memory  # noqa: E402

WARM_UP_SECONDS = float(os.environ.get("VELARION_BENCH_WARM_UP", "20"))
WINDOW_SECONDS = float(os.environ.get("VELARION_BENCH_WINDOW", "30"))
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def tcp_counter(name):
    with open("/proc/net/snmp") as snmp:
        lines = [line.split() for line in snmp if line.startswith("Tcp:")]
    return int(lines[1][lines[0].index(name)])


def link_bytes():
    total = 0
    for link in os.listdir("/sys/class/net"):
        if link.startswith("lan"):
            for direction in ("rx_bytes", "tx_bytes"):
                with open(f"/sys/class/net/{link}/statistics/{direction}") as counter:
                    total += int(counter.read())
    return total


def count_states(command, state_of):
    """How many lines of the command's output are in each state."""
    lines = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    states = {}
    for line in lines.splitlines():
        state = state_of(line.split())
        states[state] = states.get(state, 0) + 1
    return states


def simulator_pid():
    """The camera simulator serving this lab: the one whose command names our control socket's folder."""
    folder = os.path.dirname(os.environ["VELARION_SIM_CONTROL"]).encode()
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                    words = cmdline.read().split(b"\0")
            except OSError:
                continue
            if any(w.endswith(b"camera_sim.py") for w in words) and any(folder in w for w in words):
                return int(entry)
    raise RuntimeError("no camera simulator found")


def sample(pid, simulator):
    return {"time": time.monotonic(), "cpu": cpu_seconds(pid), "opens": tcp_counter("ActiveOpens"),
            "retransmits": tcp_counter("RetransSegs"),
            "bytes": link_bytes(), "sim_cpu": cpu_seconds(simulator)}


def main():
    cameras = sim_client.checked({"op": "list"})["cameras"]
    fault = sim_client.checked({"op": "settings", "camera": 0})["options"]["http_fault"]
    folder = tempfile.mkdtemp(prefix="velarion-bench-")
    with open(os.path.join(folder, "cache"), "wb") as cache:
        cache.write(cache_file_bytes([dict(c, name="") for c in cameras]))
    desktop = Desktop(folder)
    program = subprocess.Popen([os.environ["VELARION_PROGRAM"]], cwd=folder, env=desktop.env,
                               stderr=subprocess.DEVNULL)
    try:
        if not wait_until(lambda: desktop.window("^" + MAIN_CAPTION + "$"), 60):
            raise RuntimeError("no main window")
        simulator = simulator_pid()
        time.sleep(WARM_UP_SECONDS)  # the workers settle into their cycle
        first = sample(program.pid, simulator)
        time.sleep(WINDOW_SECONDS)
        last = sample(program.pid, simulator)
        sockets = count_states(["ss", "-tanH"], lambda words: words[0])
        neighbours = count_states(["ip", "neigh", "show"], lambda words: words[-1])
        rss, hwm, threads = process_memory(program.pid)
        seconds = last["time"] - first["time"]
        print(f"{len(cameras)} cameras, http_fault {fault}, {seconds:.0f} s after {WARM_UP_SECONDS:.0f} s:")
        print(f"  program: CPU {100 * (last['cpu'] - first['cpu']) / seconds:.1f} % of a core, "
              f"{threads} threads, resident {rss / 2**20:.1f} MiB (peak {hwm / 2**20:.1f} MiB)")
        opens = (last["opens"] - first["opens"]) / seconds
        print(f"  network: {opens:.0f} connections/s ({opens / len(cameras):.2f} per camera), "
              f"{(last['bytes'] - first['bytes']) / seconds / 1000:.0f} kB/s on the links, "
              f"{(last['retransmits'] - first['retransmits']) / seconds:.0f} segments/s sent again")
        print(f"  at the end: TCP sockets {sockets}, neighbours {neighbours}")
        print(f"  simulator: CPU {100 * (last['sim_cpu'] - first['sim_cpu']) / seconds:.1f} % of a core")
    finally:
        program.kill()
        program.wait()
        desktop.close()
        subprocess.run(["rm", "-rf", folder], check=False)


if __name__ == "__main__":
    main()
