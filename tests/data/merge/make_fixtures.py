#!/usr/bin/env python3
# Builds the merge fixtures: a desktop copy, a device copy and the merged file the merge must
# produce, computed here from the file format and the chain walk, apart from the engine.
import struct

def fnv(b):
    h = 0xcbf29ce484222325
    for x in b:
        h ^= x
        h = (h * 0x100000001b3) & 0xffffffffffffffff
    return h

def table():
    t = bytes([2])
    for n in (b'Name', b'Phone'):
        t += bytes([5, 0, 0, 0, 0, 6, 0, len(n) + 1]) + n + b'\0'
    return t

def record(flag, ident, time, fields):
    data = b''.join(bytes([len(f) + 1]) + f + b'\0' for f in fields)
    return bytes([flag, len(fields)]) + struct.pack('<I', len(data)) + ident + struct.pack('<q', time) + data

def database(recs, reserved):
    body = table() + b''.join(record(*r) for r in recs)
    h = bytearray(180)
    struct.pack_into('<IIII', h, 0, 0xDB55DB55, 0x01040000, len(recs), reserved)
    struct.pack_into('<Q', h, 68, fnv(body))
    return bytes(h) + body

def uid(n):
    return bytes([n]) + bytes(14) + bytes([0xEE])

desktop = [
    (0, uid(1), 1000, [b'Anna', b'111']),      # edited on the device later
    (1, uid(2), 1990, [b'Bert', b'222']),      # deleted on the desktop
    (0, uid(3), 1500, [b'Carl', b'333']),      # the same on both sides
    (0, uid(4), 1200, [b'Dora', b'444']),      # only on the desktop
]
device = [
    (0, uid(3), 1500, [b'Carl', b'333']),
    (0, uid(1), 2000, [b'Anna', b'999']),
    (0, uid(2), 1100, [b'Bert', b'222']),
    (0, uid(5), 1300, [b'Emil', b'555']),      # only on the device
]

# The chain walk: ids as big-endian numbers, times signed; equal id and time drops the later.
chain, arrival = [], []
for side, recs in ((True, desktop), (False, device)):
    for r in recs:
        e = {'rec': r, 'id': r[1], 'time': r[2], 'invalid': r[0], 'desk': side, 'only': not side}
        i, dropped = 0, False
        while i < len(chain):
            n = chain[i]
            if e['id'] < n['id']:
                break
            if e['id'] == n['id']:
                if n['desk']:
                    e['only'] = False
                if e['time'] == n['time']:
                    dropped = True
                    break
                if e['time'] < n['time']:
                    e['invalid'] = 1
                    break
                n['invalid'] = 1
            i += 1
        if dropped:
            continue
        chain.insert(i, e)
        arrival.append(e)

merged = [(1 if e['invalid'] else e['rec'][0],) + e['rec'][1:] for e in arrival]
open('desktop.qbd', 'wb').write(database(desktop, 0x00C0FFEE))
open('device.qbd', 'wb').write(database(device, 0x00000001))
open('merged.qbd', 'wb').write(database(merged, 0x00C0FFEE))
