#!/usr/bin/env python3
"""Fails when a two-language text defined in a header is missing from that
header's list, the list tests/language_test.cpp walks.
Usage: bilingual-lists.py SOURCE_DIR"""
import pathlib
import re
import sys

DEFINED = re.compile(r"\bconstexpr\s+Bilingual\s+(k\w+)\s*[{=]")


def missing(header):
    text = header.read_text(encoding="utf-8")
    return [name for name in DEFINED.findall(text) if not re.search(r"&" + name + r"\b", text)]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    headers = sorted(h for folder in ("check", "cli") for h in (root / folder).rglob("*.h"))
    failures = [(h.relative_to(root), name) for h in headers for name in missing(h)]
    for header, name in failures:
        print(f"{header}: {name} is in no list of the header's texts")
    if failures:
        return 1
    print(f"every two-language text of {len(headers)} headers is listed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
