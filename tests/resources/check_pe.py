#!/usr/bin/env python3
"""Checks the PE header of the launcher as it ships.

    check_pe.py path/to/corvane.exe

It must start on a bare Windows: its imports name only system DLLs, and of
those only kernel32 and msvcrt (user32 and shell32 are loaded when needed, so
a plain launch does not pay for them), never a MinGW runtime DLL. It is a GUI
program, asks for address space randomisation over the full 64-bit range and
for non-executable data, and carries no symbol table. Prints every fault
found and exits 1 if there is one.
"""

import fnmatch
import struct
import sys

SYSTEM_DLLS = ["kernel32.dll", "msvcrt.dll", "user32.dll", "shell32.dll", "advapi32.dll",
               "ntdll.dll", "api-ms-win-crt-*.dll"]
STARTUP_DLLS = {"kernel32.dll", "msvcrt.dll"}

IMAGE_FILE_MACHINE_AMD64 = 0x8664
PE32_PLUS = 0x20B
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
HIGH_ENTROPY_VA = 0x0020
DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
IMPORT_DIRECTORY = 1
DELAY_IMPORT_DIRECTORY = 13


class PeError(Exception):
    pass


class Image:
    """The parts of a 64-bit PE file this check reads."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        (self.machine, sections, _, self.symbol_table, self.symbol_count, optional_size,
         _) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = self.u16(optional)
        if self.magic != PE32_PLUS:
            raise PeError(f"optional header magic {self.magic:#x}, not PE32+")
        self.subsystem = self.u16(optional + 68)
        self.dll_characteristics = self.u16(optional + 70)
        directory_count = self.u32(optional + 108)
        self.directories = [struct.unpack_from("<II", data, optional + 112 + 8 * i)
                            for i in range(directory_count)]
        self.sections = []
        self.raw_sizes = {}
        table = optional + optional_size
        for i in range(sections):
            name, virtual_size, rva, raw_size, raw_offset = struct.unpack_from(
                "<8sIIII", data, table + 40 * i)
            name = name.rstrip(b"\0").decode("latin-1")
            self.sections.append((name, rva, max(virtual_size, raw_size), raw_offset))
            self.raw_sizes[name] = self.raw_sizes.get(name, 0) + raw_size

    def u16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def offset(self, rva):
        for _, start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise PeError(f"address {rva:#x} lies in no section")

    def string(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("latin-1")

    def imported_dlls(self, directory, entry_size, name_field):
        """DLL names from an import table of entry_size-byte entries ending in zeros."""
        if directory >= len(self.directories):
            return []
        rva, size = self.directories[directory]
        if rva == 0 or size == 0:
            return []
        names = []
        at = self.offset(rva)
        while True:
            entry = self.data[at:at + entry_size]
            if len(entry) < entry_size or not any(entry):
                return names
            names.append(self.string(struct.unpack_from("<I", entry, name_field)[0]))
            at += entry_size


def faults(image):
    found = []
    if image.machine != IMAGE_FILE_MACHINE_AMD64:
        found.append(f"machine {image.machine:#x}, not x86-64")

    imports = [n.lower() for n in image.imported_dlls(IMPORT_DIRECTORY, 20, 12)]
    delayed = [n.lower() for n in image.imported_dlls(DELAY_IMPORT_DIRECTORY, 32, 4)]
    if not imports:
        found.append("no import table")
    for name in imports + delayed:
        if not any(fnmatch.fnmatch(name, pattern) for pattern in SYSTEM_DLLS):
            found.append(f"imports {name}, which is not a system DLL")
    for name in imports:
        if name not in STARTUP_DLLS and any(
                fnmatch.fnmatch(name, pattern) for pattern in SYSTEM_DLLS):
            found.append(f"imports {name} at start-up; it should be loaded when needed")

    if image.subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI:
        found.append(f"subsystem {image.subsystem}, not the Windows GUI ({IMAGE_SUBSYSTEM_WINDOWS_GUI})")
    for flag, name in ((DYNAMIC_BASE, "DYNAMIC_BASE"), (HIGH_ENTROPY_VA, "HIGH_ENTROPY_VA"),
                       (NX_COMPAT, "NX_COMPAT")):
        if not image.dll_characteristics & flag:
            found.append(f"DllCharacteristics {image.dll_characteristics:#06x} lacks {name}")

    if image.symbol_table != 0 or image.symbol_count != 0:
        found.append(f"a symbol table of {image.symbol_count} symbols: not stripped")
    for name, _, _, _ in image.sections:
        # Long names such as .debug_info are "/<offset>" into the symbol
        # string table, which a stripped file does not have.
        if name.startswith(".debug") or name.startswith("/"):
            found.append(f"section {name}: debug information left in")
    return found


def main(argv):
    if len(argv) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path = argv[0]
    try:
        with open(path, "rb") as f:
            found = faults(Image(f.read()))
    except (OSError, PeError, struct.error, ValueError) as error:
        found = [f"cannot read it: {error}"]
    for fault in found:
        print(f"{path}: {fault}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
