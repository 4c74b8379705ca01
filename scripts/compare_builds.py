#!/usr/bin/env python3
"""Compares the files of two builds byte for byte and says where they differ.

    compare_builds.py FIRST_FOLDER SECOND_FOLDER FILE...

Each FILE is a path relative to both folders. For every file that differs it
prints the first differing offset and what lies there: a field of a PE header
(TimeDateStamp, CheckSum, ...), a section, the certificate table or the data
appended to an image (an NSIS setup's packed data); a zip entry's header field
(its time, its name, ...), its data or the central directory. Exits 0 when all
files are identical, 1 when any differs or is missing, 2 on a usage error.
"""

import struct
import sys
from pathlib import Path


class Region:
    def __init__(self, start, size, name, is_value=True):
        self.start = start
        self.end = start + size
        self.name = name
        # A field small enough to show as a number.
        self.is_value = is_value and size in (1, 2, 4, 8)

    def value(self, data):
        if not self.is_value or self.end > len(data):
            return None
        return int.from_bytes(data[self.start:self.end], "little")


def fields(start, layout, prefix):
    """Regions for consecutive little-endian fields given as (name, size)."""
    regions = []
    for name, size in layout:
        regions.append(Region(start, size, f"{prefix}{name}"))
        start += size
    return regions, start


# --- PE images ----------------------------------------------------------------

COFF_HEADER = [("Machine", 2), ("NumberOfSections", 2), ("TimeDateStamp", 4),
               ("PointerToSymbolTable", 4), ("NumberOfSymbols", 4),
               ("SizeOfOptionalHeader", 2), ("Characteristics", 2)]


def optional_header(pe32_plus):
    word = 8 if pe32_plus else 4
    layout = [("Magic", 2), ("MajorLinkerVersion", 1), ("MinorLinkerVersion", 1),
              ("SizeOfCode", 4), ("SizeOfInitializedData", 4), ("SizeOfUninitializedData", 4),
              ("AddressOfEntryPoint", 4), ("BaseOfCode", 4)]
    if not pe32_plus:
        layout.append(("BaseOfData", 4))
    layout += [("ImageBase", word), ("SectionAlignment", 4), ("FileAlignment", 4),
               ("MajorOperatingSystemVersion", 2), ("MinorOperatingSystemVersion", 2),
               ("MajorImageVersion", 2), ("MinorImageVersion", 2),
               ("MajorSubsystemVersion", 2), ("MinorSubsystemVersion", 2),
               ("Win32VersionValue", 4), ("SizeOfImage", 4), ("SizeOfHeaders", 4),
               ("CheckSum", 4), ("Subsystem", 2), ("DllCharacteristics", 2),
               ("SizeOfStackReserve", word), ("SizeOfStackCommit", word),
               ("SizeOfHeapReserve", word), ("SizeOfHeapCommit", word),
               ("LoaderFlags", 4), ("NumberOfRvaAndSizes", 4)]
    return layout


DATA_DIRECTORIES = ["export table", "import table", "resource table", "exception table",
                    "certificate table", "base relocation table", "debug directory",
                    "architecture", "global pointer", "TLS table", "load configuration",
                    "bound import table", "import address table", "delay import table",
                    "CLR runtime header", "reserved"]
SECURITY_DIRECTORY = 4
SECTION_HEADER = [("Name", 8), ("VirtualSize", 4), ("VirtualAddress", 4), ("SizeOfRawData", 4),
                  ("PointerToRawData", 4), ("PointerToRelocations", 4),
                  ("PointerToLinenumbers", 4), ("NumberOfRelocations", 2),
                  ("NumberOfLinenumbers", 2), ("Characteristics", 4)]
NSIS_FIRST_HEADER = [("flags", 4), ("signature", 4), ("magic", 12), ("length of its header", 4),
                     ("length of all its data", 4)]


def pe_regions(data):
    """The regions of a PE image, or None when data is not one."""
    if len(data) < 64 or data[:2] != b"MZ":
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0" or pe + 24 > len(data):
        return None
    regions = [Region(0, 64, "DOS header", is_value=False),
               Region(64, pe - 64, "DOS stub", is_value=False),
               Region(pe, 4, "PE signature", is_value=False)]
    coff, optional = fields(pe + 4, COFF_HEADER, "COFF header: ")
    regions += coff
    section_count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    pe32_plus = struct.unpack_from("<H", data, optional)[0] == 0x20B
    header, directories = fields(optional, optional_header(pe32_plus), "optional header: ")
    regions += header
    directory_count = struct.unpack_from("<I", data, directories - 4)[0]
    directory_values = []
    for index in range(min(directory_count, len(DATA_DIRECTORIES))):
        at = directories + 8 * index
        name = DATA_DIRECTORIES[index]
        regions.append(Region(at, 4, f"data directory: {name}, address"))
        regions.append(Region(at + 4, 4, f"data directory: {name}, size"))
        directory_values.append(struct.unpack_from("<II", data, at))

    sections = []
    table = optional + optional_size
    for index in range(section_count):
        at = table + 40 * index
        name = data[at:at + 8].rstrip(b"\0").decode("latin-1")
        header_fields, _ = fields(at, SECTION_HEADER, f"section header {name}: ")
        regions += header_fields
        _, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, at + 8)
        sections.append((name, rva, raw_size, raw_offset))

    image_end = table + 40 * section_count
    for name, rva, raw_size, raw_offset in sections:
        # The tables a data directory points at, within the section.
        for index, (address, size) in enumerate(directory_values):
            if index != SECURITY_DIRECTORY and size and rva <= address < rva + raw_size:
                regions.append(Region(raw_offset + address - rva, size,
                                      f"section {name}: {DATA_DIRECTORIES[index]}", False))
        regions.append(Region(raw_offset, raw_size, f"section {name}", is_value=False))
        image_end = max(image_end, raw_offset + raw_size)

    # The certificate table's address is a file offset: a signature lies past the image.
    certificate_offset, certificate_size = (directory_values[SECURITY_DIRECTORY]
                                            if len(directory_values) > SECURITY_DIRECTORY
                                            else (0, 0))
    if certificate_size:
        regions.append(Region(certificate_offset, certificate_size,
                              "certificate table (the Authenticode signature)", False))
    overlay_end = certificate_offset if certificate_size else len(data)
    regions += nsis_regions(data, image_end, overlay_end)
    return regions


def nsis_regions(data, start, end):
    """Regions of the data appended after an image: an NSIS setup's or any other."""
    if start >= end:
        return []
    nsis = data.find(b"\xef\xbe\xad\xdeNullsoftInst", start, end)
    if nsis < 4:
        return [Region(start, end - start, "data appended after the image", is_value=False)]
    first, packed = fields(nsis - 4, NSIS_FIRST_HEADER, "NSIS first header: ")
    # The setup's CRC32 of everything before it closes the data.
    return first + [Region(end - 4, 4, "NSIS CRC32 of the setup"),
                    Region(packed, end - 4 - packed,
                           "NSIS packed data (its header, the files and the uninstaller, compressed)",
                           is_value=False)]


# --- Zip archives (jars) ----------------------------------------------------------

LOCAL_HEADER = [("signature", 4), ("version needed", 2), ("flags", 2), ("compression method", 2),
                ("last modification time", 2), ("last modification date", 2), ("CRC-32", 4),
                ("compressed size", 4), ("uncompressed size", 4), ("name length", 2),
                ("extra field length", 2)]
CENTRAL_HEADER = [("signature", 4), ("version made by", 2), ("version needed", 2), ("flags", 2),
                  ("compression method", 2), ("last modification time", 2),
                  ("last modification date", 2), ("CRC-32", 4), ("compressed size", 4),
                  ("uncompressed size", 4), ("name length", 2), ("extra field length", 2),
                  ("comment length", 2), ("disk number start", 2), ("internal attributes", 2),
                  ("external attributes", 4), ("offset of local header", 4)]
END_OF_CENTRAL_DIRECTORY = [("signature", 4), ("disk number", 2), ("disk of central directory", 2),
                            ("entries on this disk", 2), ("entries", 2),
                            ("central directory size", 4), ("central directory offset", 4),
                            ("comment length", 2)]
EXTRA_FIELD_NAMES = {0x5455: "extended timestamp", 0x7875: "Unix owner", 0x000A: "NTFS times",
                     0xCAFE: "jar marker", 0x0001: "zip64"}


def extra_regions(data, start, size, prefix):
    regions = []
    at = start
    while at + 4 <= start + size:
        field_id, field_size = struct.unpack_from("<HH", data, at)
        name = EXTRA_FIELD_NAMES.get(field_id, "unknown")
        regions.append(Region(at, 4 + field_size,
                              f"{prefix}extra field {field_id:#06x} ({name})", is_value=False))
        at += 4 + field_size
    return regions


def zip_regions(data):
    """The regions of a zip archive, or None when data is not one."""
    end = data.rfind(b"PK\x05\x06")
    if data[:4] != b"PK\x03\x04" or end < 0 or end + 22 > len(data):
        return None
    regions, _ = fields(end, END_OF_CENTRAL_DIRECTORY, "end of central directory: ")
    entry_count, directory_size, directory_offset = struct.unpack_from("<HII", data, end + 10)
    at = directory_offset
    for _ in range(entry_count):
        if data[at:at + 4] != b"PK\x01\x02":
            break
        name_size, extra_size, comment_size = struct.unpack_from("<HHH", data, at + 28)
        local = struct.unpack_from("<I", data, at + 42)[0]
        name = data[at + 46:at + 46 + name_size].decode("utf-8", "replace")
        prefix = f"zip entry {name}: central directory, "
        header, after = fields(at, CENTRAL_HEADER, prefix)
        regions += header
        regions.append(Region(after, name_size, f"{prefix}name", is_value=False))
        regions += extra_regions(data, after + name_size, extra_size, prefix)
        regions.append(Region(after + name_size + extra_size, comment_size, f"{prefix}comment",
                              is_value=False))
        regions += local_entry_regions(data, local, name)
        at = after + name_size + extra_size + comment_size
    return regions


def local_entry_regions(data, at, name):
    prefix = f"zip entry {name}: local header, "
    flags, _, _, _, _, compressed, _, name_size, extra_size = struct.unpack_from(
        "<HHHHIIIHH", data, at + 6)
    regions, after = fields(at, LOCAL_HEADER, prefix)
    regions.append(Region(after, name_size, f"{prefix}name", is_value=False))
    regions += extra_regions(data, after + name_size, extra_size, prefix)
    content = after + name_size + extra_size
    if flags & 0x8:
        # The sizes follow the data; the central directory knows them.
        regions.append(Region(content, len(data) - content, f"zip entry {name}: data or data descriptor",
                              is_value=False))
    else:
        regions.append(Region(content, compressed, f"zip entry {name}: data", is_value=False))
    return regions


# --- Comparing ---------------------------------------------------------------------

def regions_of(data):
    for reader in (pe_regions, zip_regions):
        try:
            regions = reader(data)
        except (struct.error, UnicodeDecodeError):
            regions = None
        if regions is not None:
            return regions
    return []


def describe(offset, first, second):
    """What lies at offset, as precisely as the layout of the file that has it tells."""
    data = first if offset < len(first) else second
    containing = [r for r in regions_of(data) if r.start <= offset < r.end]
    if not containing:
        return "no known structure"
    # The smallest region that holds the offset is the most precise.
    region = min(containing, key=lambda r: r.end - r.start)
    text = region.name
    values = [region.value(first), region.value(second)]
    if None not in values:
        text += f" ({values[0]:#x} and {values[1]:#x})"
    elif region.start != offset:
        text += f", +{offset - region.start:#x}"
    return text


def first_difference(first, second):
    for offset, (a, b) in enumerate(zip(first, second)):
        if a != b:
            return offset
    return min(len(first), len(second))


def compare(name, first, second):
    """A report line for one file, or None when both are identical."""
    if first == second:
        return None
    offset = first_difference(first, second)
    line = f"{name}: differs from offset {offset} ({offset:#x}): {describe(offset, first, second)}"
    if len(first) != len(second):
        line += f"; sizes {len(first)} and {len(second)} bytes"
    else:
        count = sum(1 for a, b in zip(first, second) if a != b)
        line += f"; {count} bytes differ" if count != 1 else "; 1 byte differs"
    return line


def main(arguments):
    if len(arguments) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    first_folder, second_folder = Path(arguments[0]), Path(arguments[1])
    status = 0
    for name in arguments[2:]:
        paths = [first_folder / name, second_folder / name]
        missing = [str(path) for path in paths if not path.is_file()]
        if missing:
            print(f"{name}: missing: {', '.join(missing)}")
            status = 1
            continue
        report = compare(name, paths[0].read_bytes(), paths[1].read_bytes())
        if report:
            print(report)
            status = 1
        else:
            print(f"{name}: identical")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
