#!/usr/bin/env python3
"""Checks a USDZ package as a reader of the format sees it: every member stored (no compression,
no encryption, no data descriptor), its data at a multiple of 64 bytes, relative "/" names (UTF-8
flagged when not ASCII), right CRC-32s, and the expected names in order.

Usage: check_usdz.py PACKAGE NAME... Prints what fails; exit 1 then."""
import struct
import sys
import zipfile


def main():
    package, expected = sys.argv[1], sys.argv[2:]
    problems = []
    with zipfile.ZipFile(package) as archive, open(package, 'rb') as raw:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        if names != expected:
            problems.append(f'names {names}, expected {expected}')
        for info in infos:
            if info.compress_type != zipfile.ZIP_STORED:
                problems.append(f'{info.filename}: compressed ({info.compress_type})')
            if info.flag_bits & 0x1:
                problems.append(f'{info.filename}: encrypted')
            if info.flag_bits & 0x8:
                problems.append(f'{info.filename}: data descriptor')
            if info.filename.startswith('/') or '\\' in info.filename or '..' in info.filename.split('/'):
                problems.append(f'{info.filename}: not a relative "/" name')
            ascii_name = all(ord(c) < 0x80 for c in info.filename)
            if not ascii_name and not info.flag_bits & 0x800:
                problems.append(f'{info.filename}: non-ASCII name without the UTF-8 flag')
            raw.seek(info.header_offset)
            header = raw.read(30)
            signature, _, flags, method, _, _, crc, compressed, size, name_length, extra_length = struct.unpack(
                '<IHHHHHIIIHH', header)
            if signature != 0x04034B50:
                problems.append(f'{info.filename}: no local header')
                continue
            if flags & 0x8 or (crc, compressed, size) != (info.CRC, info.compress_size, info.file_size):
                problems.append(f'{info.filename}: CRC or sizes missing from the local header')
            data = info.header_offset + 30 + name_length + extra_length
            if data % 64 != 0:
                problems.append(f'{info.filename}: data at {data}, not a multiple of 64')
        bad = archive.testzip()
        if bad is not None:
            problems.append(f'{bad}: wrong CRC')
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
