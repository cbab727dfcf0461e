#!/usr/bin/python3
"""Lays out the page in its folder: the page's own files beside gor.js and
gor.wasm (made by em++ into the same folder) and tables.js (the page's
tables, written from the C++ ones by page_tables), the PNG icons drawn from
the page's font, and the service worker with the list of files (each with
the SHA-256 of its bytes) and a version that changes with any of them.

    platform/web/site.py OUTPUT_DIR
"""

import hashlib
import json
import os
import shutil
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_FILES = ["index.html", "gor.css", "page.js", "manifest.webmanifest", "icon.svg", "cp866-vga16.bin",
              "cp866-vga16.LICENSE"]
BUILT_FILES = ["gor.js", "gor.wasm", "tables.js"]


def png(width, height, rows):
    """A PNG of RGB rows (bytes of 3 per pixel)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon(size, font):
    """White on green "gor" in the page's font, in a double frame, as the form's."""
    green, white, yellow = b"\x00\xaa\x00", b"\xff\xff\xff", b"\xff\xff\x55"
    pixels = [[green] * size for _ in range(size)]
    unit = size // 64
    for inset, thickness in ((4, 3), (9, 1)):
        a, b = inset * unit, size - inset * unit - 1
        for t in range(thickness * unit):
            for i in range(a, b + 1):
                for x, y in ((i, a + t), (i, b - t), (a + t, i), (b - t, i)):
                    pixels[y][x] = white
    scale = size // 40
    text = b"gor"
    left = (size - len(text) * 8 * scale) // 2
    top = (size - 16 * scale) // 2
    for n, code in enumerate(text):
        for line in range(16):
            bits = font[code * 16 + line]
            for column in range(8):
                if bits & (0x80 >> column):
                    for dy in range(scale):
                        for dx in range(scale):
                            pixels[top + line * scale + dy][left + (n * 8 + column) * scale + dx] = yellow
    return png(size, size, [b"".join(row) for row in pixels])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name in PAGE_FILES:
        shutil.copyfile(os.path.join(HERE, name), os.path.join(out, name))
    font = open(os.path.join(HERE, "cp866-vga16.bin"), "rb").read()
    for size in (192, 512):
        with open(os.path.join(out, "icon-%d.png" % size), "wb") as file:
            file.write(icon(size, font))
    files = PAGE_FILES + BUILT_FILES + ["icon-192.png", "icon-512.png"]
    contents = {name: open(os.path.join(out, name), "rb").read() for name in files}
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode() + b"\0" + contents[name])
    worker = open(os.path.join(HERE, "sw.js"), encoding="utf-8").read()
    def sha256(name):
        return hashlib.sha256(contents[name]).hexdigest()
    # index.html is kept as ./, the address the page is visited and installed by.
    cached = [["./", sha256("index.html")]] + [[name, sha256(name)] for name in files
                                               if not name.endswith(".LICENSE") and name != "index.html"]
    worker = worker.replace("@@VERSION@@", "gor-" + digest.hexdigest()[:16]).replace("@@FILES@@", json.dumps(cached))
    with open(os.path.join(out, "sw.js"), "w", encoding="utf-8") as file:
        file.write(worker)


if __name__ == "__main__":
    main()
