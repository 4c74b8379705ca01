#!/usr/bin/env python3
"""The updater's verified download against curl fetching the same file from the same
loopback server (tests/tools/loopback_server.py), in alternating rounds of one run:
the ratio of their throughputs (goal: at least 0.9).

    update_download.py UPDATE_JAR WORK [--mib 256] [--rounds 5]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
GUID = "6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8"


def prepare(work, mib):
    release = work / "release"
    release.mkdir(parents=True, exist_ok=True)
    setup = release / "corvane-setup.exe"
    if not setup.exists() or setup.stat().st_size != mib << 20:
        with open(setup, "wb") as out:
            for _ in range(mib):
                out.write(os.urandom(1 << 20))
    key = work / "key.pem"
    if not key.exists():
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", str(key)], check=True)
    subprocess.run([sys.executable, str(ROOT / "installer" / "update_feed.py"), "--setup", str(setup),
                    "--product", GUID, "--version", "2.0.0.1", "--epoch", "0", "--key", str(key),
                    "--output", str(release / "corvane-feed.txt")], check=True)
    public = subprocess.run(["openssl", "pkey", "-in", str(key), "-pubout"], check=True,
                            capture_output=True, text=True).stdout
    return setup, "".join(line for line in public.splitlines() if "-----" not in line)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("jar")
    parser.add_argument("work")
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--rounds", type=int, default=5)
    arguments = parser.parse_args(argv)
    work = Path(arguments.work).resolve()
    setup, public_key = prepare(work, arguments.mib)
    port_file = work / "port"
    port_file.unlink(missing_ok=True)
    server = subprocess.Popen([sys.executable, str(ROOT / "tests" / "tools" / "loopback_server.py"),
                               str(setup.parent), "--port-file", str(port_file)])
    try:
        deadline = time.monotonic() + 30
        while not port_file.exists():
            if time.monotonic() > deadline:
                raise SystemExit("update_download.py: the server did not start")
            time.sleep(0.05)
        url = f"http://127.0.0.1:{port_file.read_text()}"
        properties = work / "update.properties"
        properties.write_text(f"product={GUID}\nversion=2.0.0.0\nfeed={url}/corvane-feed.txt\n"
                              f"publicKey={public_key}\nscope=user\nfolder=C:\\Corvane\nselfUpdate=true\n")
        local = work / "local"
        environment = dict(os.environ, LOCALAPPDATA=str(local))
        java_ms, curl_ms = [], []
        for _ in range(arguments.rounds):
            shutil.rmtree(local, ignore_errors=True)
            done = subprocess.run(["java", "-cp", arguments.jar, str(ROOT / "bench" / "UpdateDownload.java"),
                                   str(properties)], env=environment, capture_output=True, text=True, check=True)
            java_ms.append(float(done.stdout.strip()))
            fetched = work / "curl.exe"
            fetched.unlink(missing_ok=True)
            done = subprocess.run(["curl", "--silent", "--fail", "--output", str(fetched), "--write-out",
                                   "%{time_total}", f"{url}/corvane-setup.exe"], capture_output=True, text=True, check=True)
            curl_ms.append(float(done.stdout) * 1000)
            if fetched.stat().st_size != setup.stat().st_size:
                raise SystemExit("update_download.py: curl fetched another size")
    finally:
        server.kill()
        server.wait()
    java, curl = statistics.median(java_ms), statistics.median(curl_ms)
    mib = arguments.mib
    print(f"update download ({mib} MiB from the loopback, medians of {arguments.rounds} alternating rounds): "
          f"verified {mib / java * 1000:.0f} MiB/s ({java:.0f} ms), curl {mib / curl * 1000:.0f} MiB/s "
          f"({curl:.0f} ms), ratio {curl / java:.2f} (goal >= 0.9)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
