#!/usr/bin/env python3
"""Splits the generated asset folder for the browser build.

  split_assets.py ASSETS PRELOAD ONDEMAND

PRELOAD receives what the first screens need (packed into the page's preloaded data) plus
on-demand.tsv, the manifest of the rest: one "name<TAB>bytes<TAB>width<TAB>height" line per file
(0 0 for a file that is not a picture). ONDEMAND receives those files, served beside the page and
fetched on first use. The review sheets are not shipped.
"""
import os
import shutil
import struct
import sys

ON_DEMAND = ("avatars/", "rooms/", "sfx/")  # fetched on first use
LEFT_OUT = ("review/", ".stamp")


def picture_size(data):
    if data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR":
        return struct.unpack(">II", data[16:24])
    if data[:2] == b"\xff\xd8":
        i = 2
        while i + 9 < len(data):
            if data[i] != 0xFF:
                i += 1
                continue
            marker = data[i + 1]
            if marker in (0xD8, 0x01) or 0xD0 <= marker <= 0xD7:
                i += 2
                continue
            length = struct.unpack(">H", data[i + 2:i + 4])[0]
            if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
                h, w = struct.unpack(">HH", data[i + 5:i + 9])
                return w, h
            i += 2 + length
    return 0, 0


def sync(src, dst):
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    if not os.path.exists(dst) or os.path.getmtime(dst) < os.path.getmtime(src) or \
            os.path.getsize(dst) != os.path.getsize(src):
        shutil.copy2(src, dst)


def main():
    assets, preload, ondemand = sys.argv[1:4]
    manifest = []
    for folder, _, files in os.walk(assets):
        for f in sorted(files):
            path = os.path.join(folder, f)
            name = os.path.relpath(path, assets).replace(os.sep, "/")
            if name.startswith(LEFT_OUT):
                continue
            if name.startswith(ON_DEMAND):
                with open(path, "rb") as fh:
                    data = fh.read()
                w, h = picture_size(data)
                manifest.append(f"{name}\t{len(data)}\t{w}\t{h}\n")
                sync(path, os.path.join(ondemand, name))
            else:
                sync(path, os.path.join(preload, name))
    manifest.sort()
    out = os.path.join(preload, "on-demand.tsv")
    text = "".join(manifest)
    if not os.path.exists(out) or open(out).read() != text:
        with open(out, "w") as fh:
            fh.write(text)


if __name__ == "__main__":
    main()
