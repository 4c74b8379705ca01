#!/usr/bin/env python3
"""Checks that the launcher's code stays small, and says what takes the room.

    check_size.py path/to/corvane.exe path/to/corvane.map LIMIT

The size that counts is the file less its resources (icon, version block,
manifest): the code, data, imports and headers. Over the limit, it lists what
the link map puts into the executable, largest first: the archive members of
the runtime by name, and the launcher's own code (link-time optimised, so
without object files) by function. Exits 1 when the size passes the limit.
"""

import collections
import os
import re
import subprocess
import sys

from check_pe import Image, PeError

# Sections whose bytes do not reach the loaded image's code or data.
NOT_COUNTED = (".debug", ".rsrc")

SECTION_LINE = re.compile(r"^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
SECTION_NAME_ALONE = re.compile(r"^ (\.\S+)\s*$")


def demangled(names):
    try:
        done = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True,
                              check=True)
        return done.stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return names


def contributions(map_path):
    """{what: bytes} from the link map's memory map."""
    sizes = collections.Counter()
    pending = None
    in_memory_map = False
    with open(map_path, encoding="latin-1") as lines:
        for line in lines:
            if line.startswith("Linker script and memory map"):
                in_memory_map = True
                continue
            if not in_memory_map:
                continue
            alone = SECTION_NAME_ALONE.match(line)
            if alone:
                pending = alone.group(1)
                continue
            entry = SECTION_LINE.match(line)
            section, pending = (entry.group(1) or pending, None) if entry else (None, None)
            if not entry or not section or section.startswith(NOT_COUNTED):
                continue
            size = int(entry.group(3), 16)
            source = entry.group(4).strip()
            if "ltrans" in source or source.endswith(".obj"):
                # The launcher's own code: named by its function or datum.
                function = section.split("$", 1)[1] if "$" in section else section
                sizes[("own", function)] += size
            else:
                sizes[("runtime", os.path.basename(source))] += size
    return sizes


def report(sizes, count):
    top = sizes.most_common(count)
    own_names = demangled([name for (kind, name), _ in top if kind == "own"])
    own = iter(own_names)
    for (kind, name), size in top:
        label = next(own) if kind == "own" else name
        print(f"  {size:8,d}  {'ours   ' if kind == 'own' else 'runtime'}  {label[:150]}")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    exe, map_path, limit = argv[0], argv[1], int(argv[2])
    try:
        with open(exe, "rb") as f:
            data = f.read()
        image = Image(data)
    except (OSError, PeError) as error:
        print(f"{exe}: cannot read it: {error}", file=sys.stderr)
        return 1
    size = len(data) - sum(raw for name, raw in image.raw_sizes.items() if name.startswith(NOT_COUNTED))
    sizes = contributions(map_path)
    ours = sum(v for (kind, _), v in sizes.items() if kind == "own")
    runtime = sum(v for (kind, _), v in sizes.items() if kind == "runtime")
    print(f"{os.path.basename(exe)} without resources: {size:,} bytes of at most {limit:,} "
          f"(linked: {ours:,} bytes of the launcher's own, {runtime:,} of the runtime)")
    if size <= limit:
        return 0
    print(f"{size - limit:,} bytes too many. What the link map puts in, largest first:")
    report(sizes, 25)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
