#!/usr/bin/python3
"""The version resource and export table of Windows files, read back from the PE image.

  check_version_resource.py VERSION FILE[=EXPORT,EXPORT,...] ...

For each file: the VERSIONINFO resource (RT_VERSION) is there, its fixed part holds VERSION as
the numeric file and product version, and its strings say ProductName "QxExt", ProductVersion
and FileVersion VERSION, a FileDescription, and the file's own name as OriginalFilename. With
=EXPORT,... the export table names exactly those functions. Exit status 1 on any difference.
"""
import struct
import sys
from pathlib import Path

RT_VERSION = 16


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        table = optional + optional_size
        self.sections = []
        for i in range(sections):
            virtual_size, address, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((address, max(virtual_size, raw_size), raw))

    def offset(self, rva):
        for address, size, raw in self.sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} is in no section")

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def exports(self):
        rva, size = self.directories[0]
        if not size:
            return []
        base = self.offset(rva)
        count, names = struct.unpack_from("<I4xI", self.data, base + 24)
        return sorted(self.c_string(struct.unpack_from("<I", self.data, self.offset(names) + 4 * i)[0])
                      for i in range(count))

    def version_resource(self):
        rva, size = self.directories[2]
        if not size:
            return None
        root = self.offset(rva)

        def entries(directory):
            named, ids = struct.unpack_from("<HH", self.data, root + directory + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, root + directory + 16 + 8 * i)

        # type -> name -> language -> data entry
        level = 0
        for ident, target in entries(0):
            if ident == RT_VERSION and target & 0x80000000:
                level = target & 0x7FFFFFFF
                break
        else:
            return None
        for _ in range(2):
            level = next(iter(entries(level)))[1] & 0x7FFFFFFF
        data_rva, data_size = struct.unpack_from("<II", self.data, root + level)
        start = self.offset(data_rva)
        return self.data[start:start + data_size]


def _node(block, at):
    """(key, value bytes, value is text, children) of the version block at offset at."""
    length, value_length, kind = struct.unpack_from("<HHH", block, at)
    end = at + length
    key_end = at + 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if kind == 1 else value_length
    value = block[value_at:value_at + value_size]
    children = []
    child = (value_at + value_size + 3) & ~3
    while child < end:
        node = _node(block, child)
        children.append(node)
        child = (child + struct.unpack_from("<H", block, child)[0] + 3) & ~3
    return key, value, kind == 1, children


def read_version(block):
    """(fixed file version, fixed product version, {string name: value})."""
    key, fixed, _, children = _node(block, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError(f"the version resource starts with {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        raise ValueError("no fixed file information")
    split = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for name, _, _, tables in children:
        if name == "StringFileInfo":
            for _, _, _, entries in tables:
                for entry_key, value, _, _ in entries:
                    strings[entry_key] = value.decode("utf-16-le").rstrip("\0")
    return split(file_ms, file_ls), split(product_ms, product_ls), strings


def check(path, version, exports):
    problems = []
    image = Image(path.read_bytes())
    block = image.version_resource()
    if block is None:
        return [f"{path.name}: no version resource"]
    file_version, product_version, strings = read_version(block)
    numbers = tuple(int(v) for v in version.split(".")) + (0,) * (4 - len(version.split(".")))
    for what, got in (("numeric file version", file_version), ("numeric product version", product_version)):
        if got != numbers:
            problems.append(f"{path.name}: {what} {got}, expected {numbers}")
    expected = {"ProductName": "QxExt", "ProductVersion": version, "FileVersion": version,
                "OriginalFilename": path.name}
    for name, value in expected.items():
        if strings.get(name) != value:
            problems.append(f"{path.name}: {name} is {strings.get(name)!r}, expected {value!r}")
    if not strings.get("FileDescription"):
        problems.append(f"{path.name}: no FileDescription")
    if exports is not None and image.exports() != sorted(exports):
        problems.append(f"{path.name}: exports {image.exports()}, expected {sorted(exports)}")
    if not problems:
        print(f"{path.name}: {strings['FileDescription']}, version {strings['ProductVersion']}"
              + (f", exports {', '.join(image.exports())}" if exports is not None else ""))
    return problems


def main():
    version = sys.argv[1]
    problems = []
    for argument in sys.argv[2:]:
        name, _, names = argument.partition("=")
        problems += check(Path(name), version, names.split(",") if names else None)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
