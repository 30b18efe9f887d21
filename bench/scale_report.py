"""The table and the plot of bench/run_scale_bench.sh's figures: for each label
(in the order first seen) and size, the latest lab's figures.
  python3 bench/scale_report.py RESULTS.jsonl
writes RESULTS.txt (the table, also printed) and RESULTS.png (gnuplot)."""

import json
import os
import subprocess
import sys
import tempfile

# (heading, how to show a lab's figures)
COLUMNS = [
    ("cameras", lambda f: f"{f['cameras']} on {f['links']}"),
    ("load", lambda f: f"{f['load']:.1f}"),
    ("discovery / floor (bound floor+0.5)", lambda f: pair(f, "discovery", "discovery_floor")),
    ("details core / floor (quiet floor)", lambda f: pair(f, "details_core", "details_floor",
                                                          ratio=True)
     + f" ({seconds(f.get('details_floor_quiet'))})"),
    ("idle CPU (user)", lambda f: number(f, "idle_cpu", "{:.1f} %")
     + f" ({number(f, 'idle_cpu_user', '{:.1f} %')})"),
    ("idle kernel / floor", lambda f: idle_kernel(f)),
    ("resident", lambda f: number(f, "idle_rss_mb", "{:.0f} MB")),
    ("threads / fds", lambda f: f"{f.get('idle_threads', '—')} / {f.get('idle_fds', '—')}"),
    ("start-up (1 camera)", lambda f: number(f, "startup", "{:.2f} s")
     + f" ({number(f, 'startup_one', '{:.2f} s')})"),
    ("shutdown (cached)", lambda f: number(f, "shutdown", "{:.2f} s")
     + (f" ({f['shutdown_cache']})" if "shutdown_cache" in f else "")),
    ("neigh. full", lambda f: str(f.get("neighbour_table_fulls", "—"))),
]
SERIES = [("discovery", "discovery (program)"), ("discovery_floor", "discovery floor"),
          ("details_core", "details (core)"), ("details_floor", "details floor"),
          ("startup", "start-up"), ("shutdown", "shutdown")]


def idle_kernel(figures):
    """The program's system time while idle against the plain connection floor's."""
    if figures.get("idle_cpu") is None or figures.get("idle_floor_system") is None:
        return "—"
    kernel = figures["idle_cpu"] - figures["idle_cpu_user"]
    return f"{kernel:.1f} % / {figures['idle_floor_system']:.1f} %"


def seconds(value):
    return "—" if value is None else f"{value:.2f} s"


def number(figures, key, form):
    return form.format(figures[key]) if figures.get(key) is not None else "—"


def pair(figures, key, floor_key, ratio=False):
    if key not in figures and floor_key not in figures:
        return "—"
    value, floor = figures.get(key), figures.get(floor_key)
    text = f"{seconds(value)} / {seconds(floor)}"
    if ratio and value is not None and floor:
        text += f" ({value / floor:.1f}x)"
    return text


def latest(path):
    labs = {}
    with open(path) as results:
        for line in results:
            figures = json.loads(line)
            labs.setdefault(figures.get("label", ""), {})[figures["cameras"]] = figures
    return labs


def table(labs):
    lines = []
    for label, sizes in labs.items():
        lines.append(f"{label or '(no label)'}:")
        lines.append("| " + " | ".join(h for h, _ in COLUMNS) + " |")
        lines.append("|" + "---|" * len(COLUMNS))
        for count in sorted(sizes):
            lines.append("| " + " | ".join(show(sizes[count]) for _, show in COLUMNS) + " |")
        lines.append("")
    return "\n".join(lines)


def plot(labs, png):
    folder = tempfile.mkdtemp()
    script = [f"set terminal pngcairo size 1200,800 font ',9'" if has_cairo() else
              "set terminal png size 1200,800", f"set output '{png}'",
              "set multiplot layout 2,2", "set logscale x", "set xlabel 'cameras'",
              "set key top left", "set grid"]
    panels = [("seconds: discovery", SERIES[0:2]), ("seconds: details", SERIES[2:4]),
              ("seconds: start-up, shutdown", SERIES[4:6]),
              ("idle: CPU % of a core, resident MB / 10", [("idle_cpu", "CPU %"),
                                                           ("idle_rss_mb", "resident MB / 10")])]
    for panel, (title, series) in enumerate(panels):
        plots = []
        for label, sizes in labs.items():
            for key, name in series:
                points = [(count, sizes[count][key]) for count in sorted(sizes)
                          if sizes[count].get(key) is not None]
                # A run may measure only some figures; gnuplot refuses a series without points.
                if not points:
                    continue
                data = os.path.join(folder, f"{panel}-{len(plots)}.dat")
                with open(data, "w") as out:
                    for count, value in points:
                        out.write(f"{count} {value / 10 if key == 'idle_rss_mb' else value}\n")
                plots.append(f"'{data}' with linespoints title '{name} {label}'")
        script += [f"set title '{title}'", "plot " + ", ".join(plots) if plots else
                   "set multiplot next"]
    script.append("unset multiplot")
    subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)


def has_cairo():
    terminals = subprocess.run(["gnuplot", "-e", "set terminal"], capture_output=True,
                               text=True)
    return "pngcairo" in terminals.stdout + terminals.stderr


def main():
    path = sys.argv[1]
    labs = latest(path)
    text = table(labs)
    print(text)
    stem = os.path.splitext(path)[0]
    with open(stem + ".txt", "w") as out:
        out.write(text)
    plot(labs, stem + ".png")
    print(f"table: {stem}.txt, plot: {stem}.png")


if __name__ == "__main__":
    main()
