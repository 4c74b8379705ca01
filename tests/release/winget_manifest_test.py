#!/usr/bin/env python3
"""The winget manifest that installer/winget_manifest.py writes for a setup, made
here for a small stand-in setup, and the check that names what breaks a manifest."""

import copy
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from winget_check import problems, read  # noqa: E402

WRITER = Path(__file__).resolve().parents[2] / "installer" / "winget_manifest.py"
# SHA-256 of the stand-in setup's bytes, "stand-in setup\n".
SETUP_SHA256 = "ABD9F19BE9A29F1AE6BB711157CA4B014F60032FFEFFBB00A81D15A98AA6AC81"


def write_manifest(folder, installer_url=None, product="Corvane", publisher="Corvane", setup_name="corvane-setup.exe",
                   version="2.0.0.0", extra=()):
    setup = Path(folder) / setup_name
    setup.write_bytes(b"stand-in setup\n")
    arguments = [sys.executable, str(WRITER), "--setup", str(setup), "--folder", str(Path(folder) / "winget"),
                 "--product", product, "--publisher", publisher, "--version", version,
                 "--product-url", "https://corvane.example.com/", *extra]
    if installer_url:
        arguments += ["--installer-url", installer_url]
    run = subprocess.run(arguments, capture_output=True, text=True, check=True)
    return read(Path(folder) / "winget"), run.stderr


class WingetManifest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as folder:
            cls.manifests, cls.warning = write_manifest(
                folder, "https://downloads.corvane.example.com/2.0.0.0/corvane-setup.exe")

    def test_three_files_that_keep_to_winget_s_rules(self):
        self.assertEqual(sorted(self.manifests),
                         ["Corvane.Corvane.installer.yaml", "Corvane.Corvane.locale.en-US.yaml", "Corvane.Corvane.yaml"])
        self.assertEqual(problems(self.manifests), [])
        self.assertEqual(self.warning, "")

    def test_one_installer_per_scope_with_its_switches_and_rights(self):
        manifest = self.manifests["Corvane.Corvane.installer.yaml"]
        self.assertEqual((manifest["InstallerType"], manifest["ProductCode"]), ("nullsoft", "Corvane"))
        entry = {"DisplayName": "Corvane", "Publisher": "Corvane", "DisplayVersion": "2.0.0.0", "ProductCode": "Corvane"}
        expected = [
            ("user", None, {"Silent": "/S /CurrentUser", "SilentWithProgress": "/S /CurrentUser",
                                             "Interactive": "/CurrentUser", "InstallLocation": "/D=<INSTALLPATH>"}),
            ("machine", "elevatesSelf", {"Silent": "/S /AllUsers", "SilentWithProgress": "/S /AllUsers",
                                         "Interactive": "/AllUsers", "InstallLocation": "/D=<INSTALLPATH>"}),
        ]
        # The user's entry states no elevation: the setup installs for the user also when it is
        # started elevated, and an elevated winget refuses an entry that prohibits elevation.
        for installer, (scope, elevation, switches) in zip(manifest["Installers"], expected, strict=True):
            with self.subTest(scope):
                wanted = {"Architecture": "x64", "Scope": scope,
                          "InstallerUrl": "https://downloads.corvane.example.com/2.0.0.0/corvane-setup.exe",
                          "InstallerSha256": SETUP_SHA256,
                          "InstallerSwitches": switches, "AppsAndFeaturesEntries": [entry]}
                if elevation:
                    wanted["ElevationRequirement"] = elevation
                self.assertEqual(installer, wanted)
        self.assertEqual(manifest["InstallModes"], ["interactive", "silent", "silentWithProgress"])

    def test_the_default_licence_and_description(self):
        locale = self.manifests["Corvane.Corvane.locale.en-US.yaml"]
        self.assertEqual((locale["License"], locale["ShortDescription"]),
                         ("Proprietary", "Corvane, a Java desktop application for Windows"))

    def test_the_setup_s_own_exit_codes(self):
        codes = self.manifests["Corvane.Corvane.installer.yaml"]["ExpectedReturnCodes"]
        self.assertEqual([(c["InstallerReturnCode"], c["ReturnResponse"]) for c in codes],
                         [(1, "cancelledByUser"), (3, "custom"), (4, "packageInUse"), (5, "invalidParameter"),
                          (6, "custom"), (8, "custom")])

    def test_without_an_installer_url_a_placeholder_and_a_warning(self):
        for setup_name in ("corvane-setup.exe", "tiny-notes-setup.exe"):
            with self.subTest(setup_name), tempfile.TemporaryDirectory() as folder:
                manifests, warning = write_manifest(folder, setup_name=setup_name)
                urls = {i["InstallerUrl"] for i in manifests["Corvane.Corvane.installer.yaml"]["Installers"]}
                self.assertEqual(urls, {f"https://example.com/replace-with-the-download-url/{setup_name}"})
                self.assertIn("warning: no --installer-url", warning)
                self.assertEqual(problems(manifests), [])

    def test_a_shipper_s_names_with_an_apostrophe_licence_and_description(self):
        with tempfile.TemporaryDirectory() as folder:
            manifests, _ = write_manifest(
                folder, "https://bob.example.com/bob-s-notes-setup.exe", product="Bob's Notes",
                publisher="Bob's 'Tools'", setup_name="bob-s-notes-setup.exe",
                extra=["--license", "Bob's licence", "--short-description", "Notes, as Bob's 'own'"])
        self.assertEqual(sorted(manifests), ["Bob's'Tools'.Bob'sNotes.installer.yaml",
                                             "Bob's'Tools'.Bob'sNotes.locale.en-US.yaml", "Bob's'Tools'.Bob'sNotes.yaml"])
        self.assertEqual(problems(manifests), [])
        installer = manifests["Bob's'Tools'.Bob'sNotes.installer.yaml"]
        self.assertEqual(installer["Installers"][0]["AppsAndFeaturesEntries"],
                         [{"DisplayName": "Bob's Notes", "Publisher": "Bob's 'Tools'", "DisplayVersion": "2.0.0.0",
                           "ProductCode": "Bob's Notes"}])
        locale = manifests["Bob's'Tools'.Bob'sNotes.locale.en-US.yaml"]
        self.assertEqual((locale["PackageName"], locale["Publisher"], locale["License"], locale["ShortDescription"]),
                         ("Bob's Notes", "Bob's 'Tools'", "Bob's licence", "Notes, as Bob's 'own'"))

    def test_a_second_run_into_the_folder_leaves_only_its_own_files(self):
        with tempfile.TemporaryDirectory() as folder:
            write_manifest(folder, product="Tiny Notes", version="1.0.0.0")
            manifests, _ = write_manifest(folder, version="2.0.0.0")
        self.assertEqual(sorted(manifests),
                         ["Corvane.Corvane.installer.yaml", "Corvane.Corvane.locale.en-US.yaml", "Corvane.Corvane.yaml"])
        self.assertEqual({m["PackageVersion"] for m in manifests.values()}, {"2.0.0.0"})


INSTALLER = "Corvane.Corvane.installer.yaml"
LOCALE = "Corvane.Corvane.locale.en-US.yaml"
VERSION = "Corvane.Corvane.yaml"


class WingetCheck(unittest.TestCase):
    """The check finds what breaks a manifest, and names it."""

    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as folder:
            cls.sound, _ = write_manifest(folder, "https://downloads.corvane.example.com/corvane-setup.exe")

    CASES = [
        ("no hash", lambda m: m[INSTALLER]["Installers"][0].pop("InstallerSha256"),
         f"{INSTALLER}: Installers/0: 'InstallerSha256' is a required property"),
        ("a hash too short", lambda m: m[INSTALLER]["Installers"][1].update(InstallerSha256="ABC"),
         f"{INSTALLER}: Installers/1/InstallerSha256: 'ABC' does not match"),
        ("an unknown scope", lambda m: m[INSTALLER]["Installers"][0].update(Scope="everyone"),
         f"{INSTALLER}: Installers/0/Scope: 'everyone' is not one of ['user', 'machine']"),
        ("a URL without its scheme", lambda m: m[INSTALLER]["Installers"][0].update(InstallerUrl="example.com/s.exe"),
         f"{INSTALLER}: Installers/0/InstallerUrl: 'example.com/s.exe' does not match"),
        ("exit code 0 as an error", lambda m: m[INSTALLER]["ExpectedReturnCodes"][0].update(InstallerReturnCode=0),
         f"{INSTALLER}: ExpectedReturnCodes/0/InstallerReturnCode: 0 should not be valid"),
        ("an unknown response", lambda m: m[INSTALLER]["ExpectedReturnCodes"][2].update(ReturnResponse="running"),
         f"{INSTALLER}: ExpectedReturnCodes/2/ReturnResponse: 'running' is not one of"),
        ("an identifier without its publisher", lambda m: m[INSTALLER].update(PackageIdentifier="Corvane"),
         f"{INSTALLER}: PackageIdentifier: 'Corvane' does not match"),
        ("no license", lambda m: m[LOCALE].pop("License"), f"{LOCALE}: the manifest: 'License' is a required property"),
        ("a switch misspelt", lambda m: m[INSTALLER]["Installers"][0]["InstallerSwitches"].update(Quiet="/S"),
         f"{INSTALLER}: Installers/0/InstallerSwitches: Additional properties are not allowed ('Quiet' was unexpected)"),
        ("the locale file missing", lambda m: m.pop(LOCALE), "no defaultLocale manifest"),
        ("two versions", lambda m: m[VERSION].update(PackageVersion="2.0.0.1"),
         "the manifests name more than one PackageVersion"),
        ("two installers for one scope", lambda m: m[INSTALLER]["Installers"][1].update(Scope="user"),
         "more than one installer for a scope"),
    ]

    def test_each_fault_is_named(self):
        for case, change, expected in self.CASES:
            with self.subTest(case):
                manifests = copy.deepcopy(self.sound)
                change(manifests)
                found = problems(manifests)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(expected), found[0])


if __name__ == "__main__":
    unittest.main()
