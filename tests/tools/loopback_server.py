#!/usr/bin/env python3
"""A loopback HTTP server for a folder, for the updater's pictures, benchmark and end-to-end
test: GET with "Range: bytes=N-", optionally at a bounded rate.

    loopback_server.py FOLDER [--rate BYTES_PER_SECOND] [--port-file FILE]

Binds to 127.0.0.1 on a port the system picks and writes it to --port-file (or stdout);
runs until it is ended.
"""

import argparse
import os
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

BLOCK = 1 << 16


def handler(folder, rate):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            name = self.path.split("?", 1)[0].lstrip("/")
            path = folder / name
            if "/" in name or name.startswith(".") or not path.is_file():
                self.send_error(404)
                return
            size = path.stat().st_size
            start = 0
            range_header = self.headers.get("Range", "")
            if range_header.startswith("bytes=") and range_header.endswith("-"):
                start = min(int(range_header[6:-1]), size)
                self.send_response(206)
                self.send_header("Content-Range", f"bytes {start}-{size - 1}/{size}")
            else:
                self.send_response(200)
            self.send_header("Content-Length", str(size - start))
            self.end_headers()
            began = time.monotonic()
            sent = 0
            with open(path, "rb") as file:
                file.seek(start)
                while True:
                    block = file.read(BLOCK)
                    if not block:
                        break
                    self.wfile.write(block)
                    sent += len(block)
                    if rate:
                        ahead = sent / rate - (time.monotonic() - began)
                        if ahead > 0:
                            time.sleep(ahead)

        def log_message(self, *_):
            pass

    return Handler


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--port-file")
    arguments = parser.parse_args(argv)
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler(Path(arguments.folder), arguments.rate))
    port = str(server.server_address[1])
    if arguments.port_file:
        Path(arguments.port_file + ".part").write_text(port)
        os.replace(arguments.port_file + ".part", arguments.port_file)
    else:
        print(port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
