#!/usr/bin/env python3
"""Writes the database fixtures of the engine tests from the file layout alone.

Run from this folder: python3 make_fixtures.py.  The outputs are committed; the engine never
produces them.  FNV-1a 64 is computed here with its published constants.
"""
import struct

FNV_OFFSET = 0xcbf29ce484222325
FNV_PRIME = 0x100000001b3


def fnv1a(data):
    h = FNV_OFFSET
    for b in data:
        h ^= b
        h = (h * FNV_PRIME) & 0xFFFFFFFFFFFFFFFF
    return h


def header(version, count, security=0, key=b"", digest=b"", hash_=0):
    h = bytearray(180)
    struct.pack_into("<IIII", h, 0, 0xDB55DB55, version, count, 0)
    struct.pack_into("<I", h, 16, security)
    h[20:20 + len(key)] = key
    h[148:148 + len(digest)] = digest
    struct.pack_into("<Q", h, 68, hash_)
    return h


def descriptor(type_, rank, width, name):
    n = name.encode() + b"\0"
    return struct.pack("<BIHB", type_, rank, width, len(n)) + n


def table(descs):
    return bytes([len(descs)]) + b"".join(descs)


def fields(*texts):
    out = b""
    for t in texts:
        b = t.encode() + b"\0"
        out += bytes([len(b)]) + b
    return out


def with_hash(h, data):
    struct.pack_into("<Q", h, 68, fnv1a(data))
    return bytes(h) + data


# A new database with the five default fields and no records: 261 bytes.
tbl = table([descriptor(5, 0, 0, "Field %d" % i) for i in range(5)])
assert len(tbl) == 81
open("new5.qbd", "wb").write(with_hash(header(0x01040000, 0), tbl))

# A previous-version file: two String fields, records with ids 7 and -1.
tbl2 = table([descriptor(5, 0, 0, "Name"), descriptor(3, 1, 120, "Phone")])
r1 = fields("Ann", "123")
r2 = fields("Bob", "")
v13 = bytearray(header(0x01030000, 2))
struct.pack_into("<Q", v13, 68, 0x1122334455667788)  # a stale hash the conversion replaces
v13 += tbl2
v13 += struct.pack("<BBIiI", 0, 2, len(r1), 7, 1700000000) + r1
v13 += struct.pack("<BBIiI", 1, 2, len(r2), -1, 1700000123) + r2
open("v13_two.qbd", "wb").write(bytes(v13))

# What the conversion must make of it; the second record's 16 id bytes are a fresh UUID
# (zero here, masked by the test) and the hash is that of the converted data area.
conv = bytearray(header(0x01040000, 2))
body = tbl2
body += struct.pack("<BBI", 0, 2, len(r1)) + struct.pack("<i", 7) + bytes(12) + struct.pack("<Q", 1700000000) + r1
body += struct.pack("<BBI", 1, 2, len(r2)) + bytes(16) + struct.pack("<Q", 1700000123) + r2
open("v13_two_converted.qbd", "wb").write(bytes(conv) + body)

# A previous-version file without records.
open("v13_empty.qbd", "wb").write(bytes(header(0x01030000, 0)) + tbl2)
