#!/usr/bin/python3
"""Writes small seed pictures for the fuzzers: TIFF in the variants the reader takes, and JPEG."""
import io
import os
import struct
import sys

from PIL import Image

out = sys.argv[1]
os.makedirs(os.path.join(out, "tiff"), exist_ok=True)
os.makedirs(os.path.join(out, "jpeg"), exist_ok=True)

base = Image.new("RGB", (13, 9))
base.putdata([((x * 19) % 256, (y * 29) % 256, (x * y * 7) % 256) for y in range(9) for x in range(13)])
variants = {
    "rgb": (base, {}),
    "rgb_packbits": (base, {"compression": "packbits"}),
    "grey": (base.convert("L"), {}),
    "grey_packbits": (base.convert("L"), {"compression": "packbits"}),
    "palette": (base.convert("P"), {}),
    "bilevel": (base.convert("1"), {}),
    "cmyk": (base.convert("CMYK"), {}),
    "lab": (base.convert("LAB"), {}),
    "rgba": (base.convert("RGBA"), {}),
    "grey16": (base.convert("L").convert("I").convert("I;16"), {}),
}
for name, (picture, options) in variants.items():
    buf = io.BytesIO()
    picture.save(buf, "TIFF", **options)
    with open(os.path.join(out, "tiff", name + ".tif"), "wb") as f:
        f.write(buf.getvalue())

# A big-endian RGB file with two strips and predictor 2, written by hand.
w, h = 4, 4
rows = bytes((x * 40 + y) % 256 for y in range(h) for x in range(w * 3))
strips = [rows[: 2 * w * 3], rows[2 * w * 3:]]
data = b"MM\x00\x2a" + struct.pack(">I", 0)
offsets = []
for s in strips:
    offsets.append(len(data))
    data += s
bits_at = len(data)
data += struct.pack(">HHH", 8, 8, 8)
entries = [
    (256, 3, 1, struct.pack(">HH", w, 0)), (257, 3, 1, struct.pack(">HH", h, 0)),
    (258, 3, 3, struct.pack(">I", bits_at)), (259, 3, 1, struct.pack(">HH", 1, 0)),
    (262, 3, 1, struct.pack(">HH", 2, 0)), (273, 4, 2, None), (277, 3, 1, struct.pack(">HH", 3, 0)),
    (278, 3, 1, struct.pack(">HH", 2, 0)), (279, 4, 2, None), (317, 3, 1, struct.pack(">HH", 2, 0)),
]
arrays = {}
for tag, values in ((273, offsets), (279, [len(s) for s in strips])):
    arrays[tag] = len(data)
    data += struct.pack(">II", *values)
ifd = len(data)
data += struct.pack(">H", len(entries))
for tag, typ, count, value in entries:
    data += struct.pack(">HHI", tag, typ, count) + (value if value is not None else struct.pack(">I", arrays[tag]))
data += struct.pack(">I", 0)
data = data[:4] + struct.pack(">I", ifd) + data[8:]
with open(os.path.join(out, "tiff", "be_predictor.tif"), "wb") as f:
    f.write(data)

for name, picture in (("colour", base), ("grey", base.convert("L")), ("cmyk", base.convert("CMYK"))):
    buf = io.BytesIO()
    picture.save(buf, "JPEG", quality=80)
    with open(os.path.join(out, "jpeg", name + ".jpg"), "wb") as f:
        f.write(buf.getvalue())
buf = io.BytesIO()
base.save(buf, "JPEG", quality=80, progressive=True)
with open(os.path.join(out, "jpeg", "progressive.jpg"), "wb") as f:
    f.write(buf.getvalue())
