#!/usr/bin/python3
"""Prints each entry name of a zip in both readings a Windows user meets.

Usage: zip-names.py ZIP

One line an entry: the name read in code page 936 (as Windows 7's zip folder
reads a name without the UTF-8 flag), a tab, and the name in its Info-ZIP
Unicode path field (0x7075), or "-" where there is none. Exits 1 where an
entry has the UTF-8 flag or a Unicode path field that does not belong to its
name (its CRC is not that of the stored name).
"""
import struct
import sys
import zipfile
import zlib

UTF8_FLAG = 0x800
UNICODE_PATH_TAG = 0x7075
UNICODE_PATH_VERSION = 1
FIELD_HEAD = struct.Struct("<HH")
UNICODE_HEAD = struct.Struct("<BI")


def fields(extra):
    while len(extra) >= FIELD_HEAD.size:
        tag, size = FIELD_HEAD.unpack_from(extra)
        yield tag, extra[FIELD_HEAD.size:FIELD_HEAD.size + size]
        extra = extra[FIELD_HEAD.size + size:]


def unicode_name(info, raw_name):
    for tag, body in fields(info.extra):
        if tag != UNICODE_PATH_TAG:
            continue
        version, crc = UNICODE_HEAD.unpack_from(body)
        if version != UNICODE_PATH_VERSION or crc != zlib.crc32(raw_name):
            raise ValueError(f"{info.filename}: the Unicode path field is not this name's")
        return body[UNICODE_HEAD.size:].decode("utf-8")
    return "-"


def main(path):
    with zipfile.ZipFile(path, metadata_encoding="cp936") as archive:
        for info in archive.infolist():
            if info.flag_bits & UTF8_FLAG:
                raise ValueError(f"{info.filename}: stored with the UTF-8 flag")
            raw_name = info.orig_filename.encode("cp936")
            print(f"{info.orig_filename}\t{unicode_name(info, raw_name)}")


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except (ValueError, OSError, zipfile.BadZipFile) as error:
        sys.exit(f"zip-names.py: {error}")
