#!/usr/bin/env python3
"""What the windows preset's build says it holds, and the time it carries.

    build_manifest_test.py BUILD_DIR

build-files.sha256 names the files the build packed with their hashes; the bill of
materials keeps to its format and bears the commit's time, as every entry of the jars
does (or SOURCE_DATE_EPOCH's, when it is set); the library's Maven artifact is laid
out with its own coordinates and version; the winget manifest keeps to winget's
rules and names the setup built; and what is published of it passes `sha256sum -c` in a
folder of its own.
"""

import hashlib
import json
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile
from datetime import datetime, timezone
from pathlib import Path
from xml.etree import ElementTree

sys.path.insert(0, str(Path(__file__).parent))
from bill_check import problems  # noqa: E402
import winget_check  # noqa: E402

SOURCES = Path(__file__).resolve().parents[2]
POM = {"m": "http://maven.apache.org/POM/4.0.0"}
BUILD = Path(sys.argv[1]) if len(sys.argv) > 1 else SOURCES / "build" / "windows"


def source_time():
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return int(subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=SOURCES, capture_output=True,
                              text=True, check=True).stdout)


class BuildManifest(unittest.TestCase):
    def test_sums_name_the_shipped_files(self):
        lines = (BUILD / "build-files.sha256").read_text().splitlines()
        names = [line.split("  ", 1)[1] for line in lines]
        self.assertEqual(names, ["corvane-setup.exe", "corvane.exe", "java/corvane-app.jar",
                                 "java/corvane-incoming.jar", "installer/corvane_installer/uninstall.exe"])
        for line in lines:
            digest, name = line.split("  ", 1)
            with self.subTest(name):
                self.assertEqual(digest, hashlib.sha256((BUILD / name).read_bytes()).hexdigest())

    def test_bill_keeps_to_its_format_and_bears_the_commit_time(self):
        bill = json.loads((BUILD / "corvane.cdx.json").read_text())
        self.assertEqual(problems(bill), [])
        expected = datetime.fromtimestamp(source_time(), timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        self.assertEqual(bill["metadata"]["timestamp"], expected)

    def test_winget_manifest_names_the_setup_built(self):
        manifests = winget_check.read(BUILD / "winget")
        self.assertEqual(winget_check.problems(manifests), [])
        digest = hashlib.sha256((BUILD / "corvane-setup.exe").read_bytes()).hexdigest().upper()
        installers = manifests["Corvane.Corvane.installer.yaml"]["Installers"]
        self.assertEqual([(i["Scope"], i["InstallerSha256"]) for i in installers],
                         [("user", digest), ("machine", digest)])

    def test_what_is_published_checks_in_a_folder_of_its_own(self):
        with tempfile.TemporaryDirectory() as scratch:
            release = Path(scratch, "release")
            subprocess.run([sys.executable, str(SOURCES / "installer" / "publish.py"), "--output", str(release),
                            str(BUILD / "corvane-setup.exe"), str(BUILD / "corvane.cdx.json"), str(BUILD / "winget")],
                           check=True)
            check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=release, capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stderr), (0, ""))
        self.assertEqual(check.stdout.splitlines(),
                         ["corvane-setup.exe: OK", "corvane.cdx.json: OK",
                          "winget/Corvane.Corvane.installer.yaml: OK", "winget/Corvane.Corvane.locale.en-US.yaml: OK",
                          "winget/Corvane.Corvane.yaml: OK"])

    def test_jar_entries_bear_the_commit_time(self):
        # A zip entry's time is local time in steps of two seconds; ours is UTC.
        time = datetime.fromtimestamp(source_time() // 2 * 2, timezone.utc)
        expected = (time.year, time.month, time.day, time.hour, time.minute, time.second)
        for jar in ("corvane-app.jar", "corvane-incoming.jar"):
            with zipfile.ZipFile(BUILD / "java" / jar) as archive:
                for entry in archive.infolist():
                    with self.subTest(jar=jar, entry=entry.filename):
                        self.assertEqual(entry.date_time, expected)

    def test_the_library_is_laid_out_as_its_own_artifact(self):
        # The library's coordinates, version and maker stay its own whatever the product
        # is called (cmake/product.cmake).
        version = (SOURCES / "java" / "incoming" / "version.txt").read_text().splitlines()[0]
        library = BUILD / "maven-repository" / "com" / "qel" / "corvane" / "corvane-incoming"
        self.assertEqual(sorted(p.name for p in library.iterdir()), [version])
        artifact = library / version / f"corvane-incoming-{version}"
        self.assertEqual(Path(f"{artifact}.jar").read_bytes(),
                         (BUILD / "java" / "corvane-incoming.jar").read_bytes())
        pom = ElementTree.parse(f"{artifact}.pom").getroot()
        found = {tag: pom.findtext(f"m:{tag}", namespaces=POM) for tag in
                 ("groupId", "artifactId", "version", "name", "url", "organization/m:name")}
        self.assertEqual(found, {"groupId": "com.qel.corvane", "artifactId": "corvane-incoming",
                                 "version": version, "name": "Corvane incoming documents",
                                 "url": "https://corvane.example.com/",
                                 "organization/m:name": "Corvane"})
        with zipfile.ZipFile(BUILD / "java" / "corvane-incoming.jar") as jar:
            manifest = jar.read("META-INF/MANIFEST.MF").decode().splitlines()
        self.assertIn(f"Implementation-Version: {version}", manifest)
        self.assertIn("Implementation-Vendor: Corvane", manifest)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
