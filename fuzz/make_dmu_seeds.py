#!/usr/bin/env python3
"""Writes the seed modules of the Digital Mugician fuzz corpus (small, made up, no real music)."""
import os
import struct

SIGNATURE = b" MUGICIAN/SOFTEYES 1990 "


def module(arp_flag, songs, instruments, waveforms, samples, tracks, sample_data, arpeggios=b""):
    out = bytearray(SIGNATURE)
    out += struct.pack(">hh", arp_flag, len(tracks))
    out += b"".join(struct.pack(">I", len(seq)) for _, _, seq in songs)
    out += struct.pack(">IIII", len(instruments), len(waveforms), len(samples), len(sample_data))
    for steps, title, _ in songs:
        out += bytes([0, 0, 0, steps]) + title.ljust(12, b"\0")[:12]
    for _, _, seq in songs:
        out += b"".join(seq)
    out += b"".join(instruments) + b"".join(waveforms)
    for start, end, loop, name in samples:
        out += struct.pack(">III", start, end, loop) + name.ljust(20, b"\0")[:20]
    out += b"".join(tracks) + sample_data
    if arp_flag:
        out += arpeggios
    return bytes(out)


def entry(*pairs):
    return b"".join(struct.pack(">Bb", t, d) for t, d in pairs)


def track(rows):
    t = bytearray(256)
    for r, (note, ins, eff, par) in rows.items():
        t[r * 4:r * 4 + 4] = bytes([note, ins, eff, par])
    return bytes(t)


empty_songs = [(0, b"", [])] * 7
ramp = bytes((n * 2 - 128) & 0xFF for n in range(128))
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "dmu")

small = module(0, [(1, b"Tiny", [entry((0, 0), (0, 0), (0, 0), (0, 0))])] + empty_songs,
               [bytes(16)], [], [], [track({0: (12, 1, 0, 0)})], b"")
rich = module(1,
              [(2, b"One", [entry((1, 3), (2, -3), (0, 0), (2, 0)), entry((1, 0), (1, 3), (0, 2), (2, -1))]),
               (1, b"Two", [entry((2, 5), (1, 3), (0, 1), (1, 0))])] + [(0, b"", [])] * 6,
              [bytes([1, 32, 1, 0, 2, 1, 0, 3, 4, 5, 0, 8, 0, 1, 2, 2]),
               bytes([33, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 1, 0, 0, 0])],
              [ramp, ramp[::-1]], [(0, 8, 2, b"a"), (4, 12, 0, b"b")],
              [track({}), track({0: (12, 1, 40, 3), 3: (0, 2, 73, 1)}), track({5: (30, 2, 74, 9)})],
              bytes(range(16)), bytes((i * 3) & 0xFF for i in range(256)))
for name, data in (("small.dmu", small), ("rich.dmu", rich)):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
