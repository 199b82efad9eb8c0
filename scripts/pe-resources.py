"""Prints what an .exe's resources say, one fact a line, for the Windows
tests to grep: the manifest's text, each StringFileInfo field as
KEY=VALUE, icons=SIZES for its icon group, and language KIND=ID for the
language each icon, icon group and version resource is tagged with.
Usage: python3 scripts/pe-resources.py EXE"""
import struct
import sys

import pefile

pe = pefile.PE(sys.argv[1])
for info in getattr(pe, "FileInfo", []):
    for block in info:
        for table in getattr(block, "StringTable", []):
            for key, value in table.entries.items():
                print(f"{key.decode()}={value.decode()}")
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
TAGGED = {RT_ICON: "ICON", RT_GROUP_ICON: "GROUP_ICON", RT_VERSION: "VERSION"}
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for entry in kind.directory.entries:
        for language in entry.directory.entries:
            if kind.id in TAGGED:
                print(f"language {TAGGED[kind.id]}={language.id}")
            data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
            if kind.id == RT_MANIFEST:
                print(data.decode("utf-8"))
            elif kind.id == RT_GROUP_ICON:
                count = struct.unpack_from("<H", data, 4)[0]
                sizes = [data[6 + 14 * i] or 256 for i in range(count)]
                print("icons=" + ",".join(str(size) for size in sorted(sizes)))
