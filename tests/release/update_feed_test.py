#!/usr/bin/env python3
"""The update feed that installer/update_feed.py writes: the exact bytes the updater
library reads (its fixture, java/update/test/fixtures), a signature that openssl
verifies over everything before the signature line, what it refuses to write, and
the bill of materials that names it."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from bill_check import problems  # noqa: E402
from release_manifest_test import Release  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
WRITER = ROOT / "installer" / "update_feed.py"
FIXTURES = ROOT / "java" / "update" / "test" / "fixtures"
KEY = FIXTURES / "test-shipper-key.pem"
GUID = "6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8"
PUBLIC_KEY = "MCowBQYDK2VwAyEAcuLYAkieTLkSr1g7CBZOJGRpGEHPcZBQLQAc09nv1Iw="
OTHER_PUBLIC_KEY = "MCowBQYDK2VwAyEALWSJ2YTvQ3QzBlOVt0Ch21oLbflfiOO7wgXn3KM+dwI="
# The fixture feed's signature line, as openssl made it with the test key (Ed25519 is
# deterministic: the same bytes give the same signature).
SIGNATURE_LINE = ("signature: UJ8gWJAw7FwWwdpK/KV+M4c2et+Uvt4qwjlHwi5wuCkJ8iw3JzSkBMDJTE4/"
                  "h2vwyW+hSS30UypCZwHc0g4jAg==\n")


class UpdateFeed(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.folder = Path(scratch.name)

    def write(self, *, setup=FIXTURES / "corvane-setup.exe", product=GUID, version="2.0.0.1",
              notes=FIXTURES / "notes.txt", key=KEY, public_key=PUBLIC_KEY):
        output = self.folder / "corvane-feed.txt"
        arguments = ["--setup", str(setup), "--product", product, "--version", version,
                     "--epoch", "1798761600", "--key", str(key), "--output", str(output)]
        if notes is not None:
            arguments += ["--notes", str(notes)]
        if public_key is not None:
            arguments += ["--public-key", public_key]
        done = subprocess.run([sys.executable, str(WRITER), *arguments], capture_output=True, text=True)
        return done, output

    def test_writes_the_feed_the_library_reads(self):
        done, output = self.write()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(output.read_bytes(), (FIXTURES / "corvane-feed.txt").read_bytes())
        text = output.read_text(encoding="utf-8")
        self.assertEqual(text.splitlines(keepends=True)[-1], SIGNATURE_LINE)
        self.assertIn('notes: Faster start.\nnotes:\nnotes: Fixes: the "\u00e4" in names.\n', text)

    def test_openssl_verifies_the_signature_over_the_bytes_before_it(self):
        _, output = self.write()
        data = output.read_bytes()
        signed = data[:data.rindex(b"signature: ")]
        (self.folder / "signed").write_bytes(signed)
        subprocess.run(["base64", "-d"], input=SIGNATURE_LINE.split(": ", 1)[1].encode(),
                       stdout=open(self.folder / "sig", "wb"), check=True)
        public = subprocess.run(["openssl", "pkey", "-in", str(KEY), "-pubout"], capture_output=True,
                                check=True).stdout
        (self.folder / "public.pem").write_bytes(public)
        verify = ["openssl", "pkeyutl", "-verify", "-pubin", "-inkey", str(self.folder / "public.pem"),
                  "-rawin", "-sigfile", str(self.folder / "sig")]
        self.assertEqual(subprocess.run(verify + ["-in", str(self.folder / "signed")],
                                        capture_output=True).returncode, 0)
        (self.folder / "changed").write_bytes(signed.replace(b"2.0.0.1", b"9.0.0.1"))
        self.assertNotEqual(subprocess.run(verify + ["-in", str(self.folder / "changed")],
                                           capture_output=True).returncode, 0)

    def test_refuses_what_the_library_would_not_take(self):
        rsa = self.folder / "rsa.pem"
        subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024",
                        "-out", str(rsa)], capture_output=True, check=True)
        blank = self.folder / "my setup.exe"
        blank.write_bytes(b"x")
        control = self.folder / "control.txt"
        control.write_bytes(b"line\x1b[31m red\n")
        latin1 = self.folder / "latin1.txt"
        latin1.write_bytes("caf\u00e9\n".encode("latin-1"))
        cases = [
            ({"setup": blank}, "my setup.exe: a setup's name is letters, digits, '.', '_', '-' and ends with .exe"),
            ({"product": GUID.lower()}, f"{GUID.lower()} is not a GUID in capitals without braces"),
            ({"version": "2.0.1"}, "2.0.1 is not four numbers"),
            ({"notes": control}, f"{control} holds control characters; notes are plain text"),
            ({"notes": latin1}, f"{latin1} is not UTF-8 text"),
            ({"key": rsa, "public_key": None}, f"{rsa} is not an Ed25519 key (a 128-byte signature)"),
            ({"public_key": OTHER_PUBLIC_KEY}, f"{KEY} is not the key of the product's public key "
                                               f"{OTHER_PUBLIC_KEY}: installed copies would refuse the feed"),
        ]
        for change, message in cases:
            with self.subTest(change=change):
                done, output = self.write(**change)
                self.assertEqual((done.returncode, done.stderr.strip()), (1, f"update_feed.py: {message}"))
                self.assertFalse(output.exists())

    def test_without_notes_the_feed_has_no_notes_line(self):
        done, output = self.write(notes=None)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn("notes", output.read_text(encoding="utf-8"))

    def test_the_bill_names_the_feed_beside_the_setup(self):
        release = Release(self.folder / "release", feed="corvane-feed: 1\n")
        self.assertEqual(problems(release.bill), [])
        feed = release.component("update-feed")
        self.assertEqual((feed["type"], feed["name"], feed["hashes"]),
                         ("file", "corvane-feed.txt", [{"alg": "SHA-256", "content":
                          "b281265bd3ba3098ce06ad93145e7ccabff8e74e47f30cf994ab346cf8320cd5"}]))
        # The setup does not contain the feed that describes it.
        self.assertNotIn("update-feed", release.bill["dependencies"][0]["dependsOn"])


if __name__ == "__main__":
    unittest.main()
