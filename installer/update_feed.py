#!/usr/bin/env python3
"""Writes the signed update feed that installed applications check, beside the setup.

    update_feed.py --setup FILE --product GUID --version VERSION --epoch SECONDS
        --key KEY.pem [--public-key BASE64] [--notes FILE] --output FILE

With --public-key (the product's CORVANE_UPDATE_PUBLIC_KEY), a key whose public half is
another is refused: installed copies would refuse every feed it signs.

The feed is UTF-8 text, one "key: value" a line, readable by a person:

    corvane-feed: 1
    product: 6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8
    version: 2.0.0.1
    published: 2027-01-03T00:00:00Z
    setup: corvane-setup.exe
    size: 1234567
    sha256: <64 hex digits>
    notes: <a line of the release notes>     (one such line per line, none without notes)
    signature: <base64 of the Ed25519 signature>

The signature is made with `openssl pkeyutl -sign -rawin` over every byte before the
signature line. The time is --epoch (the commit's): the same build writes the same bytes,
as Ed25519 signatures are deterministic.
"""

import argparse
import base64
import hashlib
import re
import subprocess
import sys
import tempfile
from datetime import datetime, timezone
from pathlib import Path

GUID = re.compile(r"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")
VERSION = re.compile(r"[0-9]{1,5}(\.[0-9]{1,5}){3}")
# What the application accepts as the setup's name: a plain file name beside the feed.
SETUP_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]{0,99}\.exe")
# Notes are plain text: no control characters but the tab.
CONTROL = re.compile(r"[\x00-\x08\x0a-\x1f\x7f]")


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def note_lines(path):
    """The notes' lines, without trailing blanks and blank lines at either end."""
    if path is None:
        return []
    try:
        text = Path(path).read_bytes().decode("utf-8")
    except UnicodeDecodeError:
        raise SystemExit(f"update_feed.py: {path} is not UTF-8 text")
    lines = [line.rstrip() for line in text.replace("\r\n", "\n").split("\n")]
    while lines and not lines[0]:
        lines.pop(0)
    while lines and not lines[-1]:
        lines.pop()
    for line in lines:
        if CONTROL.search(line):
            raise SystemExit(f"update_feed.py: {path} holds control characters; notes are plain text")
    return lines


def body(arguments):
    setup = Path(arguments.setup)
    if not SETUP_NAME.fullmatch(setup.name):
        raise SystemExit(f"update_feed.py: {setup.name}: a setup's name is letters, digits, '.', '_', '-' and ends with .exe")
    if not GUID.fullmatch(arguments.product):
        raise SystemExit(f"update_feed.py: {arguments.product} is not a GUID in capitals without braces")
    if not VERSION.fullmatch(arguments.version):
        raise SystemExit(f"update_feed.py: {arguments.version} is not four numbers")
    published = datetime.fromtimestamp(arguments.epoch, timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    lines = ["corvane-feed: 1",
             f"product: {arguments.product}",
             f"version: {arguments.version}",
             f"published: {published}",
             f"setup: {setup.name}",
             f"size: {setup.stat().st_size}",
             f"sha256: {sha256(setup)}"]
    lines += [f"notes: {line}" if line else "notes:" for line in note_lines(arguments.notes)]
    return "".join(line + "\n" for line in lines).encode("utf-8")


def sign(data, key):
    with tempfile.TemporaryDirectory() as work:
        unsigned = Path(work) / "feed"
        signature = Path(work) / "feed.sig"
        unsigned.write_bytes(data)
        done = subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key,
                               "-in", str(unsigned), "-out", str(signature)],
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise SystemExit(f"update_feed.py: openssl could not sign with {key}: {done.stderr.strip()}")
        raw = signature.read_bytes()
    if len(raw) != 64:
        raise SystemExit(f"update_feed.py: {key} is not an Ed25519 key (a {len(raw)}-byte signature)")
    return raw


def public_key(key):
    """The base64 body of the key's public half, as update.properties holds it."""
    done = subprocess.run(["openssl", "pkey", "-in", key, "-pubout"], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"update_feed.py: openssl cannot read {key}: {done.stderr.strip()}")
    return "".join(line for line in done.stdout.splitlines() if "-----" not in line)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--setup", required=True)
    parser.add_argument("--product", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--epoch", required=True, type=int)
    parser.add_argument("--key", required=True)
    parser.add_argument("--public-key")
    parser.add_argument("--notes")
    parser.add_argument("--output", required=True)
    arguments = parser.parse_args(argv)
    if arguments.public_key and public_key(arguments.key) != arguments.public_key:
        raise SystemExit(f"update_feed.py: {arguments.key} is not the key of the product's public key "
                         f"{arguments.public_key}: installed copies would refuse the feed")
    data = body(arguments)
    signature = base64.b64encode(sign(data, arguments.key)).decode("ascii")
    Path(arguments.output).write_bytes(data + f"signature: {signature}\n".encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
