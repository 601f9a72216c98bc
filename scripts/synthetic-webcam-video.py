#!/usr/bin/env python3
"""Writes raw RGB video of a webcam grating spectrometer looking at a compact fluorescent lamp,
for trying the webcam module without a camera. Prints the HALVANE_WEBCAM_SOURCE that plays it.

    scripts/synthetic-webcam-video.py FILE [--width 640] [--height 120] [--frames 10]

The spectrum runs along the rows 50 to 69 (of 120), 1.5 pixels per nm from 380 nm at column 0,
each line 3 pixels wide, with 8-bit noise; standard library only."""
import argparse
import math
import random

# Mercury (NIST air wavelengths) and the europium and terbium phosphor peaks of a compact
# fluorescent lamp, with rough relative heights.
LINES = [(404.656, 0.35), (435.833, 0.8), (487.7, 0.45), (542.4, 0.55), (546.074, 1.0),
         (576.960, 0.2), (579.066, 0.22), (611.6, 0.9), (631.1, 0.3), (650.8, 0.2)]


def column_light(width):
    sigma = 3.0 / 2.3548
    light = []
    for column in range(width):
        nm = 380 + column / 1.5
        value = 0.03 * math.exp(-((nm - 560) / 120) ** 2)
        for centre, height in LINES:
            pixel = (centre - 380) * 1.5
            value += height * math.exp(-0.5 * ((column - pixel) / sigma) ** 2)
        light.append(value)
    return light


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--width", type=int, default=640)
    parser.add_argument("--height", type=int, default=120)
    parser.add_argument("--frames", type=int, default=10)
    args = parser.parse_args()
    light = column_light(args.width)
    band = range(50, 70)
    noise = random.Random(1)
    with open(args.file, "wb") as out:
        for _ in range(args.frames):
            frame = bytearray()
            for row in range(args.height):
                # The band is brightest in its middle, as a slit's image is.
                weight = math.exp(-((row - 59.5) / 8) ** 2) if row in band else 0.0
                for column in range(args.width):
                    value = 8 + 230 * weight * light[column] + noise.gauss(0, 2)
                    level = max(0, min(255, round(value)))
                    frame += bytes((level, level, level))
            out.write(frame)
    print(f"filesrc location={args.file} ! rawvideoparse width={args.width} "
          f"height={args.height} format=rgb framerate=30/1")


if __name__ == "__main__":
    main()
