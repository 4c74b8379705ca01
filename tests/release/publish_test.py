#!/usr/bin/env python3
"""What installer/publish.py gathers for a release: exactly the files given, by
plain names, and a SHA256SUMS that `sha256sum -c` passes in that folder alone,
and fails once a published file is changed."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

PUBLISH = Path(__file__).resolve().parents[2] / "installer" / "publish.py"


class Publish(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        build = Path(scratch.name, "build")
        files = {"corvane-setup.exe": "setup", "corvane.cdx.json": "{}\n",
                 "signatures/corvane.exe.p7s": "launcher signature",
                 "signatures/jre/bin/javaw.exe.p7s": "runtime signature",
                 "winget/Corvane.Corvane.yaml": "version", "winget/Corvane.Corvane.installer.yaml": "installer",
                 # What the build packed: not published.
                 "build-files.sha256": "not published", "java/corvane-app.jar": "jar"}
        for name, content in files.items():
            (build / name).parent.mkdir(parents=True, exist_ok=True)
            (build / name).write_text(content)
        self.release = Path(scratch.name, "download")
        # An earlier build's release in the same folder: none of it may stay.
        for stale in ("corvane-setup-1.0.exe", "signatures/old.p7s", "winget/Corvane.Corvane.locale.de-DE.yaml"):
            (self.release / stale).parent.mkdir(parents=True, exist_ok=True)
            (self.release / stale).write_text("an earlier build's")
        subprocess.run([sys.executable, str(PUBLISH), "--output", str(self.release),
                        *(str(build / name) for name in ("corvane-setup.exe", "signatures", "corvane.cdx.json", "winget"))],
                       check=True)

    def check(self):
        return subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=self.release, capture_output=True, text=True)

    def test_sums_of_exactly_what_is_published(self):
        names = [line.split("  ", 1)[1] for line in (self.release / "SHA256SUMS").read_text().splitlines()]
        self.assertEqual(names, ["corvane-setup.exe", "corvane.cdx.json", "signatures/corvane.exe.p7s",
                                 "signatures/jre/bin/javaw.exe.p7s", "winget/Corvane.Corvane.installer.yaml",
                                 "winget/Corvane.Corvane.yaml"])
        published = sorted(p.relative_to(self.release).as_posix() for p in self.release.rglob("*") if p.is_file())
        self.assertEqual(published, sorted(names + ["SHA256SUMS"]))
        check = self.check()
        self.assertEqual((check.returncode, check.stderr), (0, ""))
        self.assertEqual(check.stdout.count(": OK\n"), 6)

    def test_a_changed_file_fails_the_check(self):
        (self.release / "corvane-setup.exe").write_text("another setup")
        check = self.check()
        self.assertEqual(check.returncode, 1)
        self.assertIn("corvane-setup.exe: FAILED", check.stdout)


if __name__ == "__main__":
    unittest.main()
