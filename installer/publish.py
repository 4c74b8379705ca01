#!/usr/bin/env python3
"""Gathers what a release publishes into one folder, and its SHA256SUMS.

    publish.py --output FOLDER FILE_OR_FOLDER...

Each file is copied into FOLDER by its own name, each folder with what it holds
(signatures/..., winget/...). SHA256SUMS then lists every file in FOLDER by its
path there, so that `sha256sum -c SHA256SUMS` passes in a download folder that
holds the release, and nothing else: no file a downloader never gets, no path of
the build machine.
"""

import argparse
import hashlib
import shutil
import sys
from pathlib import Path


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--output", required=True)
    parser.add_argument("published", nargs="+")
    arguments = parser.parse_args(argv)
    output = Path(arguments.output)
    if output.exists():
        shutil.rmtree(output)
    output.mkdir(parents=True)
    for given in map(Path, arguments.published):
        if given.is_dir():
            shutil.copytree(given, output / given.name)
        else:
            shutil.copyfile(given, output / given.name)
    files = sorted((path for path in output.rglob("*") if path.is_file()),
                   key=lambda path: path.relative_to(output).as_posix())
    sums = "".join(f"{sha256(path)}  {path.relative_to(output).as_posix()}\n" for path in files)
    (output / "SHA256SUMS").write_text(sums, encoding="utf-8", newline="\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
