#!/usr/bin/python3
"""Packs one folder into a zip that Windows 7's zip folder shows right.

Usage: make-zip.py OUT.zip PARENT FOLDER

Windows 7 ignores the UTF-8 flag and reads entry names in the OEM code page,
936 on a Chinese system: names are stored in code page 936 without the flag,
and each non-ASCII name also in the Info-ZIP Unicode path field (0x7075) for
the tools that read it.
"""
import os
import struct
import sys
import time
import zlib

NAME_CODE_PAGE = "cp936"
UNICODE_PATH_TAG = 0x7075
UNICODE_PATH_VERSION = 1
VERSION_NEEDED = 20  # deflate and folders
MADE_BY_MSDOS = 0  # names in the system's code page, attributes as on Windows
DEFLATED = 8
STORED = 0
ATTRIBUTE_FOLDER = 0x10
ATTRIBUTE_ARCHIVE = 0x20
LOCAL_HEADER = b"PK\x03\x04"
CENTRAL_HEADER = b"PK\x01\x02"
END_OF_CENTRAL = b"PK\x05\x06"
DOS_EPOCH_YEAR = 1980


def dos_time(seconds):
    t = time.localtime(seconds)
    year = max(t.tm_year, DOS_EPOCH_YEAR)
    date = (year - DOS_EPOCH_YEAR) << 9 | t.tm_mon << 5 | t.tm_mday
    clock = t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2
    return clock, date


def unicode_path_field(raw_name, name):
    if name.isascii():
        return b""
    body = struct.pack("<BI", UNICODE_PATH_VERSION, zlib.crc32(raw_name)) + name.encode("utf-8")
    return struct.pack("<HH", UNICODE_PATH_TAG, len(body)) + body


def entry(name, data, seconds, folder):
    """The local header with the data, and the central header less its offset."""
    raw_name = name.encode(NAME_CODE_PAGE)  # a name 936 cannot hold stops the build
    extra = unicode_path_field(raw_name, name)
    method = STORED
    packed = data
    if data:
        method = DEFLATED
        squeezer = zlib.compressobj(9, zlib.DEFLATED, -zlib.MAX_WBITS)
        packed = squeezer.compress(data) + squeezer.flush()
    clock, date = dos_time(seconds)
    common = struct.pack("<HHHHHIII", VERSION_NEEDED, 0, method, clock, date,
                         zlib.crc32(data), len(packed), len(data))
    names = struct.pack("<HH", len(raw_name), len(extra))
    local = LOCAL_HEADER + common + names + raw_name + extra + packed
    attributes = ATTRIBUTE_FOLDER if folder else ATTRIBUTE_ARCHIVE
    central = (CENTRAL_HEADER + struct.pack("<H", MADE_BY_MSDOS) + common + names
               + struct.pack("<HHHI", 0, 0, 0, attributes))
    return local, central, raw_name + extra


def walk(parent, folder):
    top = os.path.join(parent, folder)
    yield folder + "/", top
    for root, dirs, files in os.walk(top):
        dirs.sort()
        relative = os.path.relpath(root, parent).replace(os.sep, "/")
        for name in sorted(dirs):
            yield relative + "/" + name + "/", os.path.join(root, name)
        for name in sorted(files):
            yield relative + "/" + name, os.path.join(root, name)


def main(out, parent, folder):
    body = b""
    directory = b""
    count = 0
    for name, path in walk(parent, folder):
        is_folder = name.endswith("/")
        data = b""
        if not is_folder:
            with open(path, "rb") as f:
                data = f.read()
        local, central, tail = entry(name, data, os.stat(path).st_mtime, is_folder)
        directory += central + struct.pack("<I", len(body)) + tail
        body += local
        count += 1
    end = END_OF_CENTRAL + struct.pack("<HHHHIIH", 0, 0, count, count, len(directory), len(body), 0)
    with open(out + ".part", "wb") as f:
        f.write(body + directory + end)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2], sys.argv[3])
