#!/usr/bin/env python3
"""Writes a 4-channel ProTracker module for timing other trackers' renderers beside sonimox-cli.

  bench/make_module.py OUT.mod

Four looping 8-bit samples (saw, square, sine and a decaying noise burst), eight patterns of a
note every two rows on every channel with vibrato, portamento, arpeggio and volume slides, played
in order and then again from the start (about a minute a pass at 125 bpm, speed 6).
"""
import math
import random
import struct
import sys

PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  # octave 1
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  # octave 2
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]  # octave 3
PATTERNS = 8


def sample_bytes(kind, length):
    rng = random.Random(7)
    out = bytearray()
    for i in range(length):
        phase = (i % 64) / 64.0
        if kind == 0:
            v = 2 * phase - 1
        elif kind == 1:
            v = 0.8 if phase < 0.5 else -0.8
        elif kind == 2:
            v = math.sin(2 * math.pi * phase)
        else:
            v = rng.uniform(-1, 1) * math.exp(-i / 1500.0)
        out.append(struct.pack("b", max(-127, min(127, int(v * 100))))[0])
    return bytes(out)


def cell(sample, period, effect, param):
    return bytes([(sample & 0xF0) | (period >> 8), period & 0xFF, ((sample & 0x0F) << 4) | effect, param])


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_module.py OUT.mod")
    samples = [(sample_bytes(k, 4096 if k < 3 else 8192), k < 3) for k in range(4)]
    head = b"Sonimox bench module".ljust(20, b"\0")
    for k in range(31):
        if k < len(samples):
            data, loops = samples[k]
            words = len(data) // 2
            head += f"sample {k + 1}".encode().ljust(22, b"\0")
            head += struct.pack(">HBBHH", words, 0, 48, 0, words if loops else 1)
        else:
            head += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    head += bytes([PATTERNS, 0]) + bytes(range(PATTERNS)) + bytes(128 - PATTERNS) + b"M.K."
    effects = [(0x4, 0x46), (0x0, 0x37), (0xA, 0x02), (0x3, 0x08), (0x0, 0x00), (0xA, 0x20)]
    body = b""
    for p in range(PATTERNS):
        for row in range(64):
            for ch in range(4):
                if row % 2 == 0:
                    note = (row // 2 * 5 + ch * 7 + p * 3) % len(PERIODS)
                    effect, param = effects[(row // 2 + ch + p) % len(effects)]
                    body += cell(ch + 1, PERIODS[note], effect, param)
                else:
                    body += cell(0, 0, 0xA, 0x01) if ch % 2 else cell(0, 0, 0, 0)
    with open(sys.argv[1], "wb") as f:
        f.write(head + body + b"".join(data for data, _ in samples))


if __name__ == "__main__":
    main()
