"""The demo site's state between runs: the network settings that the user gave
its cameras, so that the next run starts the site where the last one left it.

  site_state.py save STATE        in the lab's host namespace, at the end of a run:
                                  writes each camera's address and settings, as the
                                  simulator's control channel reports them
  site_state.py start SITE STATE OUT
                                  writes OUT, the camera file SITE with the settings
                                  of STATE (when there is one) in place of its own

The cameras are matched by name, which no command of the program changes.
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "camera_sim"))
import sim_client  # noqa: E402

# What Assign IP can change on a camera, under the camera file's own keys.
SETTINGS = ("dhcpenable", "netip", "netmask", "gateway", "dnsip1", "dnsip2")


def save(state_path):
    cameras = {}
    for camera in sim_client.checked({"op": "list"})["cameras"]:
        state = sim_client.checked({"op": "settings", "camera": camera["index"]})
        cameras[state["options"]["name"]] = {
            "address": state["address"], "prefix": state["prefix"],
            **{key: state["settings"][key] for key in SETTINGS}}
    written = state_path + ".new"
    with open(written, "w") as file:
        json.dump({"cameras": cameras}, file, indent=1, sort_keys=True)
    os.replace(written, state_path)


def start(site_path, state_path, out_path):
    with open(site_path) as file:
        site = json.load(file)
    saved = {}
    if os.path.exists(state_path):
        with open(state_path) as file:
            saved = json.load(file)["cameras"]
    for camera in site["cameras"]:
        camera.update(saved.get(camera["name"], {}))
    with open(out_path, "w") as file:
        json.dump(site, file)


if __name__ == "__main__":
    if sys.argv[1:2] == ["save"] and len(sys.argv) == 3:
        save(sys.argv[2])
    elif sys.argv[1:2] == ["start"] and len(sys.argv) == 5:
        start(*sys.argv[2:])
    else:
        sys.exit(__doc__)
