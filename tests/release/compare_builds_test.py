#!/usr/bin/env python3
"""The build comparison names the first differing offset and what lies there.

Small PE images and zip archives are made here with the fields that changed
between builds: a PE time stamp and checksum, an NSIS setup's data, a
signature, a zip entry's time, name and data.
"""

import io
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parents[2] / "scripts"
sys.path.insert(0, str(SCRIPTS))
import compare_builds  # noqa: E402


IMPORT_TABLE = 1


def pe_image(time_stamp=0, checksum=0, text=b"code", overlay=b"", certificate=b"",
             directories=()):
    """A PE32+ image of one section: headers in 0x200 bytes, .text at 0x200 (address
    0x1000), then overlay (appended data) and a certificate table. directories:
    (index, address, size) of further data directories."""
    dos = bytearray(64)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x40)
    coff = struct.pack("<HHIIIHH", 0x8664, 1, time_stamp, 0, 0, 240, 0x22)
    optional = bytearray(240)
    struct.pack_into("<H", optional, 0, 0x20B)
    struct.pack_into("<I", optional, 64, checksum)
    struct.pack_into("<I", optional, 108, 16)
    if certificate:
        struct.pack_into("<II", optional, 112 + 4 * 8, 0x400 + len(overlay), len(certificate))
    for index, address, size in directories:
        struct.pack_into("<II", optional, 112 + index * 8, address, size)
    section = struct.pack("<8sIIIIIIHHI", b".text", 0x200, 0x1000, 0x200, 0x200, 0, 0, 0, 0,
                          0x60000020)
    headers = bytes(dos) + b"PE\0\0" + coff + bytes(optional) + section
    return (headers.ljust(0x200, b"\0") + text.ljust(0x200, b"\0") + overlay + certificate)


def nsis_data(packed, crc=0):
    """An NSIS setup's appended data: its first header, packed data and CRC32."""
    return (struct.pack("<I", 0) + b"\xef\xbe\xad\xdeNullsoftInst"
            + struct.pack("<II", 100, len(packed) + 32) + packed + struct.pack("<I", crc))


def zip_archive(*entries):
    """A zip of (name, date_time, data) entries, stored uncompressed."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as archive:
        for name, date_time, data in entries:
            archive.writestr(zipfile.ZipInfo(name, date_time), data)
    return out.getvalue()


NOON = (2026, 3, 1, 12, 0, 0)
NOON_AND_TWO_SECONDS = (2026, 3, 1, 12, 0, 2)
NEXT_DAY = (2026, 3, 2, 12, 0, 0)
ONE_ENTRY = zip_archive(("a.txt", NOON, b"a"))
TWO_ENTRIES = zip_archive(("a.txt", NOON, b"a"), ("b.txt", NOON, b"first"))


def patched(data, offset):
    """data with one bit changed at offset."""
    changed = bytearray(data)
    changed[offset] ^= 0x10
    return bytes(changed)


class WhereBuildsDiffer(unittest.TestCase):
    CASES = [
        ("PE time stamp", pe_image(time_stamp=0x6B217F5C), pe_image(time_stamp=0x6B2180C3),
         "differs from offset 72 (0x48): COFF header: TimeDateStamp (0x6b217f5c and 0x6b2180c3);"
         " 2 bytes differ"),
        ("PE checksum", pe_image(checksum=0x4F7A8), pe_image(checksum=0x4F7B0),
         "differs from offset 152 (0x98): optional header: CheckSum (0x4f7a8 and 0x4f7b0);"
         " 1 byte differs"),
        ("code", pe_image(text=b"code one"), pe_image(text=b"code two"),
         "differs from offset 517 (0x205): section .text, +0x5; 3 bytes differ"),
        ("NSIS packed data", pe_image(overlay=nsis_data(b"lzma one")),
         pe_image(overlay=nsis_data(b"lzma two")),
         "differs from offset 1057 (0x421): NSIS packed data (its header, the files and the"
         " uninstaller, compressed), +0x5; 3 bytes differ"),
        ("NSIS data of another length", pe_image(overlay=nsis_data(b"lzma")),
         pe_image(overlay=nsis_data(b"lzma data")),
         "differs from offset 1048 (0x418): NSIS first header: length of all its data"
         " (0x24 and 0x29); sizes 1060 and 1065 bytes"),
        ("NSIS CRC", pe_image(overlay=nsis_data(b"lzma", crc=1)),
         pe_image(overlay=nsis_data(b"lzma", crc=2)),
         "differs from offset 1056 (0x420): NSIS CRC32 of the setup (0x1 and 0x2); 1 byte differs"),
        ("signature", pe_image(certificate=b"signature one"), pe_image(certificate=b"signature two"),
         "differs from offset 1034 (0x40a): certificate table (the Authenticode signature), +0xa;"
         " 3 bytes differ"),
        # The certificate table's address is a file offset, which may also be an address
        # in a section: 0x400 + 0xc00 is .text's first address, 0x1000.
        ("code, with a signature whose offset is also the section's address",
         pe_image(text=b"code one", overlay=bytes(0xC00), certificate=b"signature"),
         pe_image(text=b"code two", overlay=bytes(0xC00), certificate=b"signature"),
         "differs from offset 517 (0x205): section .text, +0x5; 3 bytes differ"),
        ("signature of another length", pe_image(certificate=b"signature"),
         pe_image(certificate=b"longer signature"),
         "differs from offset 236 (0xec): data directory: certificate table, size (0x9 and 0x10);"
         " sizes 1033 and 1040 bytes"),
        # A table that a data directory points at lies within its section: the table is
        # named, and the section outside it.
        ("in a table within a section",
         pe_image(text=b"code and imports one", directories=[(IMPORT_TABLE, 0x1009, 0x10)]),
         pe_image(text=b"code and imports two", directories=[(IMPORT_TABLE, 0x1009, 0x10)]),
         "differs from offset 529 (0x211): section .text: import table, +0x8; 3 bytes differ"),
        ("in a section beside a table",
         pe_image(text=b"code one", directories=[(IMPORT_TABLE, 0x1100, 0x10)]),
         pe_image(text=b"code two", directories=[(IMPORT_TABLE, 0x1100, 0x10)]),
         "differs from offset 517 (0x205): section .text, +0x5; 3 bytes differ"),
        ("appended data, not NSIS", pe_image(overlay=b"appendix one"), pe_image(overlay=b"appendix two"),
         "differs from offset 1033 (0x409): data appended after the image, +0x9; 3 bytes differ"),
        ("zip entry time", zip_archive(("a.txt", NOON, b"a")),
         zip_archive(("a.txt", NOON_AND_TWO_SECONDS, b"a")),
         "differs from offset 10 (0xa): zip entry a.txt: local header, last modification time"
         " (0x6000 and 0x6001); 2 bytes differ"),
        ("zip entry date", zip_archive(("a.txt", NOON, b"a")), zip_archive(("a.txt", NEXT_DAY, b"a")),
         "differs from offset 12 (0xc): zip entry a.txt: local header, last modification date"
         " (0x5c61 and 0x5c62); 2 bytes differ"),
        ("zip entry name", zip_archive(("a.txt", NOON, b"a")), zip_archive(("b.txt", NOON, b"a")),
         "differs from offset 30 (0x1e): zip entry a.txt: local header, name; 2 bytes differ"),
        # a.txt takes 30 + 5 + 1 bytes; b.txt's data begins 35 bytes later.
        ("second zip entry's data", TWO_ENTRIES, patched(TWO_ENTRIES, 72),
         "differs from offset 72 (0x48): zip entry b.txt: data, +0x1; 1 byte differs"),
        # The central directory follows a.txt's 36 bytes; its external attributes are at +38
        # and hold the Unix mode 0600 in their upper half.
        ("a field only in the central directory", ONE_ENTRY, patched(ONE_ENTRY, 36 + 38),
         "differs from offset 74 (0x4a): zip entry a.txt: central directory, external attributes"
         " (0x1800000 and 0x1800010); 1 byte differs"),
        ("no known structure", b"plain text one", b"plain text two",
         "differs from offset 11 (0xb): no known structure; 3 bytes differ"),
        ("one a prefix of the other", b"plain text", b"plain text and more",
         "differs from offset 10 (0xa): no known structure; sizes 10 and 19 bytes"),
        ("an appendix only the second has", pe_image(), pe_image(overlay=b"appendix"),
         "differs from offset 1024 (0x400): data appended after the image; sizes 1024 and 1032 bytes"),
        # 36 bytes of a.txt, 51 of its central directory entry, 22 of the directory's end.
        ("a field cut short in the second", zip_archive(("a.txt", NOON, b"a")),
         zip_archive(("a.txt", NOON, b"a"))[:11],
         "differs from offset 11 (0xb): zip entry a.txt: local header, last modification time, +0x1;"
         " sizes 109 and 11 bytes"),
    ]

    def test_names_the_first_difference(self):
        for case, first, second, expected in self.CASES:
            with self.subTest(case):
                self.assertEqual(compare_builds.compare("file", first, second), f"file: {expected}")

    def test_identical_files_give_no_report(self):
        for case, first, _, _ in self.CASES:
            with self.subTest(case):
                self.assertIsNone(compare_builds.compare("file", first, bytes(first)))


class CommandLine(unittest.TestCase):
    def run_tool(self, *arguments):
        return subprocess.run([sys.executable, str(SCRIPTS / "compare_builds.py"), *arguments],
                              capture_output=True, text=True)

    def test_exit_code_and_report_per_file(self):
        with tempfile.TemporaryDirectory() as folder:
            first, second = Path(folder, "first"), Path(folder, "second build")
            for build, time_stamp in ((first, 1), (second, 2)):
                (build / "java").mkdir(parents=True)
                (build / "java" / "same.jar").write_bytes(zip_archive(("a.txt", NOON, b"a")))
                (build / "corvane.exe").write_bytes(pe_image(time_stamp=time_stamp))
            (first / "only-first.exe").write_bytes(b"x")

            same = self.run_tool(str(first), str(second), "java/same.jar")
            self.assertEqual((same.returncode, same.stdout), (0, "java/same.jar: identical\n"))

            differ = self.run_tool(str(first), str(second), "java/same.jar", "corvane.exe",
                                   "only-first.exe")
            self.assertEqual(differ.returncode, 1)
            self.assertEqual(differ.stdout.splitlines(), [
                "java/same.jar: identical",
                "corvane.exe: differs from offset 72 (0x48): COFF header: TimeDateStamp"
                " (0x1 and 0x2); 1 byte differs",
                f"only-first.exe: missing: {second}/only-first.exe",
            ])

    def test_a_file_missing_from_either_build_fails_the_comparison(self):
        cases = [
            ("in both and the same", ["same.jar"], ["same.jar"], 0),
            ("missing from the second", ["same.jar", "corvane.exe"], ["same.jar"], 1),
            ("missing from the first", ["same.jar"], ["same.jar", "corvane.exe"], 1),
            ("missing from both", ["same.jar"], ["same.jar"], 1),
        ]
        for case, in_first, in_second, status in cases:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                builds = Path(folder, "first"), Path(folder, "second")
                for build, names in zip(builds, (in_first, in_second)):
                    build.mkdir()
                    for name in names:
                        (build / name).write_bytes(ONE_ENTRY)
                asked = ["same.jar"] if status == 0 else ["same.jar", "corvane.exe"]
                result = self.run_tool(str(builds[0]), str(builds[1]), *asked)
                self.assertEqual(result.returncode, status, result.stdout)

    def test_without_files_it_explains_itself(self):
        usage = self.run_tool("first", "second")
        self.assertEqual(usage.returncode, 2)
        self.assertIn("compare_builds.py FIRST_FOLDER SECOND_FOLDER FILE...", usage.stderr)


if __name__ == "__main__":
    unittest.main()
