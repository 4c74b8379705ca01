#!/usr/bin/env python3
"""The build's list of what it packed (build-files.sha256) and the bill of materials that installer/release_manifest.py writes
for a release, made here from small stand-in files. The compiler and makensis are
stand-ins too: they name library files that no Debian package holds, so what the
bill says of them does not depend on this machine."""

import copy
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from bill_check import problems  # noqa: E402

MANIFEST = Path(__file__).resolve().parents[2] / "installer" / "release_manifest.py"

SETUP_SHA256 = "8fb6d5f37e8055ce720bd0b1d56587f88c0071f285966ba17e72b2b12672aa73"
LAUNCHER_SHA256 = "29fc687f9fcc4f1ebe66c4f49a5e76d0a32a48beb2aab14903411baa7dba949c"
SIGNED_LAUNCHER_SHA256 = "3e864e2fd000b0de516935226098009fc13e9bb741181d6aa3835de26bfea05d"
APP_JAR_SHA256 = "c8fc24728ff72edc0a8970b7ff17be2b9c1c92f7f97d74d12ec3c4b8b68ef78e"
INCOMING_JAR_SHA256 = "5e843fe92a057c3a8fb97b3bb2f50a3f672461f13047a77bf7e8522b1832eb51"
UNINSTALLER_SHA256 = "b6f64912ce5310039e451084901dd4c4e055b3559304800136fb4de5965225b8"
LEDGER_JAR_SHA256 = "561cf8dccbc0c6d651a002608acde6440510f178a3565a395e6f84ee6b6b3343"
BOOKS_JAR_SHA256 = "b61fd423095ac295df4ffa2ef759fd44eb5af922ecb022a443c94920f983f6e3"
# The sums of the stand-in runtimes' files (printed by sha256sum, sorted by path), hashed.
RUNTIME_FILES_SHA256 = "1d3b762499204dc7969a400b46dd79dc8556a0ae9be3a87c718c6231dac526ae"
BARE_RUNTIME_SHA256 = "2a51f614b6f0763dc3491ab5b085e35de4791034b90f9edc71aef9b330d393c3"


class Release:
    """A build folder of stand-in files, and the manifest written for it."""

    def __init__(self, folder, signed=False, runtime_release=None, shipped_jars=False, more=(), feed=None):
        self.folder = Path(folder)
        files = {"corvane-setup.exe": "setup", "corvane.exe": "launcher as built",
                 "java/corvane-app.jar": "app jar", "java/corvane-incoming.jar": "incoming jar",
                 "installer/work/uninstall.exe": "uninstaller",
                 "installer/work/corvane.exe": "launcher, signed"}
        for name, content in files.items():
            self.write(name, content)
        self.write("tools/x86_64-w64-mingw32-ld", "")
        self.write("compiler", f'#!/bin/sh\necho "{self.folder}/lib/${{1#-print-file-name=}}"\n')
        self.write("makensis", f'#!/bin/sh\necho "Defined symbols: NSIS_VERSION=v3,NSISDIR={self.folder}/nsis"\n')
        for tool in ("compiler", "makensis"):
            (self.folder / tool).chmod(0o755)
        arguments = ["--folder", str(self.folder), "--epoch", "1700000000", "--version", "2.0.0.0",
                     "--setup", self.path("corvane-setup.exe"), "--launcher", self.path("corvane.exe"),
                     *self.jar_arguments(shipped_jars),
                     "--uninstaller", self.path("installer/work/uninstall.exe"),
                     "--commit", "5149396f81d69fd81529298c72c1d84e209cbaa0",
                     "--compiler", self.path("compiler"), "--makensis", self.path("makensis"),
                     "--tool", self.path("tools/x86_64-w64-mingw32-ld"), "--tool", "/usr/bin/dpkg-query"]
        if signed:
            arguments += ["--packed-launcher", self.path("installer/work/corvane.exe")]
        arguments += list(more)
        if runtime_release is not None:
            self.write("runtime/bin/javaw.exe", "")
            if runtime_release:
                self.write("runtime/release", runtime_release)
            arguments += ["--runtime", self.path("runtime")]
        if feed is not None:
            self.write("corvane-feed.txt", feed)
            arguments += ["--feed", self.path("corvane-feed.txt")]
        run = subprocess.run([sys.executable, str(MANIFEST), *arguments], check=True, capture_output=True, text=True)
        self.warnings = run.stderr
        self.sums = (self.folder / "build-files.sha256").read_text()
        self.bill = json.loads((self.folder / "corvane.cdx.json").read_text())

    def jar_arguments(self, shipped_jars):
        if not shipped_jars:
            return ["--jar", self.path("java/corvane-app.jar"),
                    "--jar", self.path("java/corvane-incoming.jar")]
        # A shipper's jars lie in a folder of their own, beside the build folder, and
        # come as the list that installer/application_files.py writes.
        app = self.folder.parent / "app"
        app.mkdir(exist_ok=True)
        (app / "ledger.jar").write_text("ledger jar")
        (app / "books.jar").write_text("books jar")
        (app / "keymaps").mkdir(exist_ok=True)
        (app / "keymaps" / "default.xml").write_text("keymap")
        listing = f"{app / 'ledger.jar'}\n{app / 'books.jar'}\n{self.path('java/corvane-incoming.jar')}\n"
        self.write("installer/work/application.jars", listing)
        # And every file of the folder, as installer/application_files.py lists them.
        files = (f"books.jar\t{app / 'books.jar'}\nkeymaps/default.xml\t{app / 'keymaps' / 'default.xml'}\n"
                 f"ledger.jar\t{app / 'ledger.jar'}\n"
                 f"corvane-incoming.jar\t{self.path('java/corvane-incoming.jar')}\n")
        self.write("installer/work/application.files", files)
        return ["--jar-list", self.path("installer/work/application.jars"),
                "--app-files", self.path("installer/work/application.files")]

    def write(self, name, content):
        path = self.folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(content)

    def path(self, name):
        return str(self.folder / name)

    def component(self, reference):
        return next(c for c in self.bill["components"] if c.get("bom-ref") == reference)


class ReleaseManifest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)

    def release(self, name, **options):
        return Release(Path(self.scratch.name, name), **options)

    def test_unsigned_release_with_a_runtime(self):
        release = self.release("unsigned", runtime_release='IMPLEMENTOR="Example Vendor"\nJAVA_VERSION="17.0.9"\n'
                                                          'IMPLEMENTOR_VERSION="Example-17.0.9+9"\n')
        self.assertEqual(release.sums,
                         f"{SETUP_SHA256}  corvane-setup.exe\n"
                         f"{LAUNCHER_SHA256}  corvane.exe\n"
                         f"{APP_JAR_SHA256}  java/corvane-app.jar\n"
                         f"{INCOMING_JAR_SHA256}  java/corvane-incoming.jar\n"
                         f"{UNINSTALLER_SHA256}  installer/work/uninstall.exe\n")
        bill = release.bill
        self.assertEqual(problems(bill), [])
        self.assertEqual((bill["bomFormat"], bill["specVersion"], bill["metadata"]["timestamp"]),
                         ("CycloneDX", "1.5", "2023-11-14T22:13:20Z"))
        setup = bill["metadata"]["component"]
        self.assertEqual((setup["name"], setup["version"], setup["hashes"], setup["properties"]),
                         ("corvane-setup.exe", "2.0.0.0", [{"alg": "SHA-256", "content": SETUP_SHA256}],
                          [{"name": "corvane:commit", "value": "5149396f81d69fd81529298c72c1d84e209cbaa0"}]))
        self.assertEqual([(c["name"], c["hashes"][0]["content"] if "hashes" in c else c.get("version"))
                          for c in bill["components"]],
                         [("corvane.exe", LAUNCHER_SHA256), ("corvane-app.jar", APP_JAR_SHA256),
                          ("corvane-incoming.jar", INCOMING_JAR_SHA256), ("uninstall.exe", UNINSTALLER_SHA256),
                          ("Example Vendor", RUNTIME_FILES_SHA256)])
        self.assertEqual(release.component("runtime")["version"], "17.0.9")
        self.assertNotIn("properties", release.component("launcher"))
        # The runtime by its vendor and version, with one hash for its files: the sha256sum
        # lines of bin/javaw.exe (empty) and release, hashed (printf '%s' "$lines" | sha256sum).
        runtime = release.component("runtime")
        self.assertEqual((runtime["publisher"], runtime["hashes"], runtime["properties"]),
                         ("Example Vendor", [{"alg": "SHA-256", "content": RUNTIME_FILES_SHA256}],
                          [{"name": "corvane:hash", "value": "SHA-256 of the sha256sum lines of its files, sorted by path"},
                           {"name": "corvane:implementor-version", "value": "Example-17.0.9+9"}]))
        self.assertEqual(bill["dependencies"], [{"ref": "setup", "dependsOn": [
            "launcher", "jar:corvane-app.jar", "jar:corvane-incoming.jar", "uninstaller", "runtime"]}])

    def test_a_shippers_jars_from_outside_the_build_folder(self):
        release = self.release("shipped", shipped_jars=True)
        self.assertEqual(release.sums,
                         f"{SETUP_SHA256}  corvane-setup.exe\n"
                         f"{LAUNCHER_SHA256}  corvane.exe\n"
                         f"{LEDGER_JAR_SHA256}  ../app/ledger.jar\n"
                         f"{BOOKS_JAR_SHA256}  ../app/books.jar\n"
                         f"{INCOMING_JAR_SHA256}  java/corvane-incoming.jar\n"
                         f"{UNINSTALLER_SHA256}  installer/work/uninstall.exe\n")
        self.assertEqual(problems(release.bill), [])
        self.assertEqual([c["name"] for c in release.bill["components"] if c["bom-ref"].startswith("jar:")],
                         ["ledger.jar", "books.jar", "corvane-incoming.jar"])
        # The folder's other files, each once, with its path in the folder and its hash.
        self.assertEqual([(c["type"], c["name"], c["hashes"][0]["content"])
                          for c in release.bill["components"] if c["bom-ref"].startswith("app:")],
                         [("file", "keymaps/default.xml",
                           "101dfd46b498c067a3da88e2ba49ea04818838ed7ae2a8fdb3d12ce4f765ed33")])

    def test_what_the_launcher_links_and_the_tools_that_built_it(self):
        bill = self.release("tools").bill
        linked = release_names(bill["components"][0]["components"])
        self.assertEqual(linked, [("libstdc++.a", "linked in: libstdc++.a"), ("libgcc.a", "linked in: libgcc.a"),
                                  ("libwinpthread.a", "linked in: libwinpthread.a"),
                                  ("libmingwex.a", "linked in: libmingwex.a"), ("crt2.o", "linked in: crt2.o")])
        self.assertEqual(release_names(bill["metadata"]["component"]["components"]),
                         [("Stubs", "NSIS's code in the setup and the uninstaller")])
        tools = bill["metadata"]["tools"]["components"]
        self.assertEqual([tool["name"] for tool in tools],
                         ["compiler", "makensis", "x86_64-w64-mingw32-ld", "dpkg"])
        self.assertEqual(tools[0]["properties"], [{"name": "corvane:origin", "value": "not from a Debian package"}])
        # dpkg-query comes from Debian's dpkg package, in the version this machine has.
        installed = subprocess.run(["dpkg-query", "--show", "--showformat=${Version}", "dpkg"],
                                   capture_output=True, text=True, check=True).stdout
        self.assertEqual(tools[3]["version"], installed)
        self.assertRegex(tools[3]["purl"], r"^pkg:deb/debian/dpkg@[0-9][^?]*\?arch=[a-z0-9]+$")

    def test_signed_release_names_both_launchers(self):
        release = self.release("signed", signed=True)
        self.assertEqual(release.sums.splitlines()[1:3],
                         [f"{LAUNCHER_SHA256}  corvane.exe", f"{SIGNED_LAUNCHER_SHA256}  installer/work/corvane.exe"])
        launcher = release.component("launcher")
        self.assertEqual((launcher["description"], launcher["hashes"], launcher["properties"]),
                         ("the launcher, signed", [{"alg": "SHA-256", "content": SIGNED_LAUNCHER_SHA256}],
                          [{"name": "corvane:unsigned-sha256", "value": LAUNCHER_SHA256}]))
        self.assertEqual(problems(release.bill), [])

    def test_runtime_without_a_release_file(self):
        runtime = self.release("bare runtime", runtime_release="").component("runtime")
        self.assertEqual(runtime, {"type": "platform", "bom-ref": "runtime", "name": "Java runtime",
                                   "description": "the Java runtime, installed as <folder>\\app\\<version>\\jre",
                                   "hashes": [{"alg": "SHA-256", "content": BARE_RUNTIME_SHA256}],
                                   "properties": [
                                       {"name": "corvane:hash",
                                        "value": "SHA-256 of the sha256sum lines of its files, sorted by path"},
                                       {"name": "corvane:origin", "value": "no release file"}]})

    def test_no_runtime_no_runtime_component(self):
        bill = self.release("no runtime").bill
        self.assertEqual([c["bom-ref"] for c in bill["components"]],
                         ["launcher", "jar:corvane-app.jar", "jar:corvane-incoming.jar", "uninstaller"])


def release_names(components):
    return [(c["name"], c["description"]) for c in components]


class BillCheck(unittest.TestCase):
    """The check finds what breaks the format."""

    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as folder:
            cls.sound = Release(folder, runtime_release='JAVA_VERSION="17.0.9"\n').bill

    CASES = [
        ("no bomFormat", lambda b: b.pop("bomFormat"), "the bill: 'bomFormat' is a required property"),
        ("another format", lambda b: b.update(bomFormat="SPDX"), "bomFormat: 'SPDX' is not one of ['CycloneDX']"),
        ("a version of 0", lambda b: b.update(version=0), "version: 0 is less than the minimum of 1"),
        ("an unknown type", lambda b: b["components"][0].update(type="program"),
         "components/0/type: 'program' is not one of"),
        ("a component without a name", lambda b: b["components"][1].pop("name"),
         "components/1: 'name' is a required property"),
        ("an unknown field", lambda b: b["components"][0].update(sha="x"),
         "components/0: Additional properties are not allowed ('sha' was unexpected)"),
        ("a hash algorithm misspelt", lambda b: b["components"][0]["hashes"][0].update(alg="SHA256"),
         "components/0/hashes/0/alg: 'SHA256' is not one of"),
        ("a hash too short", lambda b: b["components"][0]["hashes"][0].update(content="abc"),
         "components/0/hashes/0/content: 'abc' does not match"),
        ("a time without its zone", lambda b: b["metadata"].update(timestamp="2023-11-14T22:13:20"),
         "metadata/timestamp: '2023-11-14T22:13:20' does not match"),
        ("a library without a type", lambda b: b["components"][0]["components"][0].pop("type"),
         "components/0/components/0: 'type' is a required property"),
        ("a bom-ref twice", lambda b: b["components"][0]["components"][0].update({"bom-ref": "launcher"}),
         "bom-ref launcher is used more than once"),
        ("a dependency on nothing", lambda b: b["dependencies"][0]["dependsOn"].append("nowhere"),
         "dependency on nowhere, which no component has as its bom-ref"),
    ]

    def test_each_fault_is_named(self):
        for case, change, expected in self.CASES:
            with self.subTest(case):
                bill = copy.deepcopy(self.sound)
                change(bill)
                found = problems(bill)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(expected), found[0])


# The shipper's inputs: a file, and a folder with a file in a subfolder.
ICON_SHA256 = "05e713c45b8493fe9bf4c467041efd4e3a0eba0126bf3535e5f46bcadb433744"
# SHA-256 of the lines "<sha256>  a.jar" and "<sha256>  lib/b.jar", as sha256sum prints them.
APP_FOLDER_SHA256 = "81efde1c916ab87046b07c47ee9f02fd8cd237b13f312587be08d6aaf98a5e3e"


class WhatARebuildNeeds(unittest.TestCase):
    """The top component names the product and records the commit's state, the inputs by
    their hashes and the options, without a path."""

    def make_sources(self, folder, state):
        sources = Path(folder, "sources")
        sources.mkdir()
        (sources / "product.cmake").write_text("committed\n")
        if state == "not a git clone":
            return sources
        git = ["git", "-C", str(sources), "-c", "user.name=T", "-c", "user.email=t@example.com"]
        subprocess.run(["git", "init", "-q", str(sources)], check=True)
        subprocess.run([*git, "add", "-A"], check=True)
        subprocess.run([*git, "commit", "-q", "-m", "sources"], check=True)
        if state == "changed":
            (sources / "product.cmake").write_text("changed\n")
        elif state == "new file":
            (sources / "notes.txt").write_text("new\n")
        return sources

    def test_the_product_its_sources_inputs_and_options(self):
        cases = [("committed", "committed", ""),
                 ("changed", "uncommitted changes: product.cmake", "product.cmake"),
                 ("new file", "uncommitted changes: notes.txt", "notes.txt"),
                 ("not a git clone", "not a git clone", "")]
        for state, recorded, warned in cases:
            with self.subTest(state), tempfile.TemporaryDirectory() as folder:
                sources = self.make_sources(folder, state)
                inputs = Path(folder, "inputs")
                for name, content in (("icon.png", "icon\n"), ("app/a.jar", "a jar\n"), ("app/lib/b.jar", "b jar\n")):
                    (inputs / name).parent.mkdir(parents=True, exist_ok=True)
                    (inputs / name).write_text(content)
                release = Release(Path(folder, "build"), more=[
                    "--product", "Bob's Notes", "--publisher", "Bob", "--source", str(sources),
                    f"--input=--app={inputs / 'app'}", f"--input=--icon={inputs / 'icon.png'}",
                    "--option=--main-class=org.bob.Notes", "--option=--java-options=-XX:+UseSerialGC -Xss2m"])
                top = release.bill["metadata"]["component"]
                self.assertEqual((top["name"], top["publisher"], top["version"], top["description"]),
                                 ("Bob's Notes", "Bob", "2.0.0.0", "the Bob's Notes setup"))
                self.assertEqual(top["properties"], [
                    {"name": "corvane:commit", "value": "5149396f81d69fd81529298c72c1d84e209cbaa0"},
                    {"name": "corvane:source-tree", "value": recorded},
                    {"name": "corvane:setup-file", "value": "corvane-setup.exe"},
                    {"name": "corvane:input --app", "value": f"sha256:{APP_FOLDER_SHA256}"},
                    {"name": "corvane:input --icon", "value": f"sha256:{ICON_SHA256}"},
                    {"name": "corvane:option --main-class", "value": "org.bob.Notes"},
                    {"name": "corvane:option --java-options", "value": "-XX:+UseSerialGC -Xss2m"}])
                self.assertEqual(problems(release.bill), [])
                if warned:
                    self.assertIn(f"warning: the source tree has uncommitted changes ({warned})", release.warnings)
                else:
                    self.assertEqual(release.warnings, "")


if __name__ == "__main__":
    unittest.main()
