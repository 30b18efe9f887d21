#!/usr/bin/env python3
"""Camera simulator: many of the maker's IP cameras in one process, each in its
own network namespace of a lab made by tools/netlab/netlab.py.

  camera_sim.py --config FILE

FILE is JSON: {"control": "/path/of/control.sock", "seed": 1, "cameras": [{"netns": ...,
"address": ..., "prefix": 24, "mac": ..., "link": 0, "host_address": ...,
...camera options...}]}. netlab.py writes it; see README.md for the options.
The seed (default 0) decides the cameras' random reply delays.
Once every camera serves, the simulator prints "ready <control path>" on
standard output; it runs until SIGTERM or SIGINT.
"""

import argparse
import json
import os
import resource
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from camera import Camera  # noqa: E402
from control import ControlServer  # noqa: E402
from event_loop import EventLoop  # noqa: E402


def raise_file_limit():
    # Four sockets per camera and the connections: 200 cameras need more
    # descriptors than the usual soft limit.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard == resource.RLIM_INFINITY or hard > soft:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--config", required=True)
    arguments = parser.parse_args()
    with open(arguments.config) as config_file:
        config = json.load(config_file)

    raise_file_limit()
    loop = EventLoop()
    seed = config.get("seed", 0)
    cameras = [Camera(index, entry, loop, seed) for index, entry in enumerate(config["cameras"])]
    for camera in cameras:
        camera.open()
    control = ControlServer(config["control"], cameras, loop)

    def stop(_signum, _frame):
        loop.stop()
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    print(f"ready {config['control']}", flush=True)
    try:
        loop.run()
    finally:
        control.close()
        for camera in cameras:
            camera.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
