#!/usr/bin/env python3
"""Writes the synthetic prompt clips of this bundle: one short tone per clip
name (no speech), 4 kHz 8-bit mono WAVE. Re-run after changing the names."""
import math
import os
import struct
import zlib

RATE = 4000
NAMES = (["run_start", "run_pause", "run_resume", "run_stop", "remember_stretch_to_relax_muscles",
          "you_have_completed", "time_spent", "last_km_spent", "great", "km", "hour", "minute", "second"]
         + ["%d_km" % n for n in range(1, 11)]
         + [str(n) for n in range(0, 21)]
         + [str(n) for n in range(30, 101, 10)]
         + [str(n) for n in range(200, 1001, 100)])


def clip(name):
    seconds = round(0.2 + 0.02 * len(name), 2)
    frequency = 300 + zlib.crc32(name.encode()) % 600
    count = int(seconds * RATE)
    samples = bytearray()
    for i in range(count):
        fade = min(1.0, i / 80, (count - i) / 80)
        samples.append(int(128 + 90 * fade * math.sin(2 * math.pi * frequency * i / RATE)))
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", count) + bytes(samples)
    return b"RIFF" + struct.pack("<I", len(body)) + body


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name in NAMES:
        with open(os.path.join(here, name + ".wav"), "wb") as f:
            f.write(clip(name))
