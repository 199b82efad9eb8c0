"""Prints what an .exe's resources say, one fact a line, for the Windows
tests to grep: the manifest's text, each StringFileInfo field as
KEY=VALUE, and icons=SIZES for its icon group.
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
RT_MANIFEST, RT_GROUP_ICON = 24, 14
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for entry in kind.directory.entries:
        for language in entry.directory.entries:
            data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
            if kind.id == RT_MANIFEST:
                print(data.decode("utf-8"))
            elif kind.id == RT_GROUP_ICON:
                count = struct.unpack_from("<H", data, 4)[0]
                sizes = [data[6 + 14 * i] or 256 for i in range(count)]
                print("icons=" + ",".join(str(size) for size in sorted(sizes)))
