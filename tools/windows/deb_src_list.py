#!/usr/bin/env python3
"""Prints a one-line apt sources list with a deb-src entry for each binary (deb)
entry of this machine's own apt sources, same archive, suites, components and
signing key, so that `apt-get source` can fetch the sources of what is
installed here without naming any archive in the project.
  usage: deb_src_list.py [APT_ETC]   (default /etc/apt)"""
import pathlib
import sys


def deb822_entries(text):
    """The fields of each paragraph of a deb822 .sources file."""
    entries, fields, key = [], {}, None
    for line in text.splitlines() + [""]:
        if line.startswith("#"):
            continue
        if not line.strip():
            if fields:
                entries.append(fields)
            fields, key = {}, None
        elif line[0].isspace() and key:
            fields[key] += " " + line.strip()
        elif ":" in line:
            key, value = line.split(":", 1)
            key = key.strip().lower()
            fields[key] = value.strip()
    return entries


def from_deb822(entry):
    if entry.get("enabled", "yes").lower() == "no" or "deb" not in entry.get("types", "").split():
        return []
    options = f" [signed-by={entry['signed-by']}]" if "signed-by" in entry else ""
    components = entry.get("components", "")
    return [
        f"deb-src{options} {uri} {suite} {components}".rstrip()
        for uri in entry.get("uris", "").split()
        for suite in entry.get("suites", "").split()
    ]


def from_one_line(line):
    line = line.split("#", 1)[0].strip()
    return ["deb-src" + line[3:]] if line.startswith("deb ") else []


def main():
    etc = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "/etc/apt")
    lines = []
    one_line_files = [etc / "sources.list", *sorted((etc / "sources.list.d").glob("*.list"))]
    for path in one_line_files:
        if path.is_file():
            for line in path.read_text().splitlines():
                lines += from_one_line(line)
    for path in sorted((etc / "sources.list.d").glob("*.sources")):
        for entry in deb822_entries(path.read_text()):
            lines += from_deb822(entry)
    if not lines:
        sys.exit("deb_src_list.py: no deb entry in the apt sources of " + str(etc))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
