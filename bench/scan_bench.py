"""Runs in the host namespace of a lab of N simulated cameras (started by
run_scan_bench.sh): how long each terminal tool takes until it has printed
every camera, RUNS times in turn.

  scan_bench.py VELARION_SCAN RUNS

Tools, each as a user runs it on the lab's link lan0:
  velarion-scan --time 1 --format csv   (prints at the end of its 1 s search)
  velarion-scan --time 3 --format csv   (two probe rounds, for labs slower to answer)
  gssdp-discover -i lan0 -t upnp:rootdevice   (prints each device as it answers)
  nmap -e lan0 --script broadcast-wsdd-discover   (prints when its time-out is over)
Each tool's run ends when it has printed every camera, when it exits, or after
15 s; the time is from its start to the output line that completed the set.
Replies that a tool lists without naming the camera (nmap cannot decode the
cameras' ProbeMatches) are counted apart.
"""

import os
import re
import select
import subprocess
import sys
import time

LIMIT_SECONDS = 15


def widen_host_subnet():
    """The lab's host link holds 10.77.1.1/24; the cameras of run_scan_bench.sh fill a /22."""
    subprocess.run(["ip", "address", "del", "10.77.1.1/24", "dev", "lan0"], check=True)
    subprocess.run(["ip", "address", "add", "10.77.1.1/22", "dev", "lan0"], check=True)


def camera_addresses():
    peers = os.environ["VELARION_LAB_PEERS"].split(";")
    return {peer.split(",")[1] for peer in peers}


def camera_uuids():
    # The cameras' uuid ends with their MAC's twelve digits.
    peers = os.environ["VELARION_LAB_PEERS"].split(";")
    return {peer.split(",")[3].replace(":", "").upper() for peer in peers}


def timed_run(command, seen_in, wanted, unnamed):
    """Runs command; returns the seconds until every camera in wanted was printed (None when
    not all were), how many were, the seconds it ran and the replies listed unnamed."""
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    seen, pending, done_at, listed = set(), b"", None, 0
    try:
        while done_at is None:
            remaining = started + LIMIT_SECONDS - time.monotonic()
            if remaining <= 0 or not select.select([process.stdout], [], [], remaining)[0]:
                break
            chunk = os.read(process.stdout.fileno(), 65536)
            if not chunk:
                break
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                text = line.decode("utf-8", "replace")
                seen |= seen_in(text) & wanted
                listed += 1 if unnamed in text else 0
            if seen == wanted:
                done_at = time.monotonic() - started
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()
    return done_at, len(seen), time.monotonic() - started, listed


def main():
    scan, runs = sys.argv[1], int(sys.argv[2])
    widen_host_subnet()
    addresses, uuids = camera_addresses(), camera_uuids()
    mac_pattern = re.compile(r"\b([0-9A-F]{2}(?::[0-9A-F]{2}){5})\b")
    uuid_pattern = re.compile(r"1419D68A-1DDF-11BF-A10F-([0-9A-F]{12})")
    address_pattern = re.compile(r"\b(10\.77\.\d+\.\d+)\b")
    tools = [
        ("velarion-scan --time 1 --format csv",
         [scan, "--time", "1", "--format", "csv"],
         lambda line: {m.replace(":", "") for m in mac_pattern.findall(line)}, uuids, None),
        ("velarion-scan --time 3 --format csv",
         [scan, "--time", "3", "--format", "csv"],
         lambda line: {m.replace(":", "") for m in mac_pattern.findall(line)}, uuids, None),
        ("gssdp-discover -t upnp:rootdevice",
         ["gssdp-discover", "-i", "lan0", "-t", "upnp:rootdevice", "-n", str(LIMIT_SECONDS)],
         lambda line: set(uuid_pattern.findall(line)), uuids, None),
        ("nmap --script broadcast-wsdd-discover",
         ["nmap", "-e", "lan0", "--script", "broadcast-wsdd-discover"],
         lambda line: set(address_pattern.findall(line)), addresses,
         "Failed to decode response"),
    ]
    print(f"{len(uuids)} cameras; seconds until every camera was printed (found / all)")
    for run in range(1, runs + 1):
        for name, command, seen_in, wanted, unnamed in tools:
            done_at, found, ran, listed = timed_run(command, seen_in, wanted, unnamed or "\0")
            figure = f"{done_at:6.2f} s" if done_at is not None else f"not all in {ran:5.1f} s"
            extra = f", {listed} replies listed unnamed" if unnamed else ""
            print(f"run {run}  {name:40} {figure}  ({found} / {len(wanted)}{extra})", flush=True)


if __name__ == "__main__":
    main()
