#!/usr/bin/env python3
"""The layering check: each folder includes only the folders it builds on.

Every tracked .cpp and .h belongs to the deepest folder of the table below that holds it; each of
its `#include "folder/..."` lines must name its own folder or one the table lists for it. A folder
below another (tools/content under tools) is a layer of its own when the table names it;
otherwise it is part of its parent (gl/gen is part of gl). Prints each stray include and
fails when there is one; prints the table with --table.
"""
import os
import re
import subprocess
import sys

# Folder: the folders it builds on. "*" builds on anything (tests, benchmarks, fuzz targets).
LAYERS = {
    "platform": [],
    "platform/win32emu": ["platform"],
    "platform/sdl2": ["platform", "platform/win32emu"],
    "platform/fake": ["platform", "platform/win32emu"],
    "platform/posix": ["platform"],
    "platform/win32": ["platform"],
    "core": ["platform"],
    "math": ["gl", "platform"],  # MatrixGL loads matrices through the GL table
    "io": ["core"],
    "gl": ["core", "platform"],
    "gl/fake": ["gl", "core", "platform"],
    "anim": ["io", "math", "core"],
    "render": ["gl", "math", "core", "platform"],
    "resource": ["gl", "io", "math", "core", "platform"],
    "scene": ["resource", "anim", "gl", "io", "math", "core", "platform"],
    "app": ["scene", "anim", "render", "resource", "gl", "io", "math", "core", "platform"],
    # tools/convert only for the import child, tools/content only for plain-colour texture names
    "viewer": ["app", "tools/convert", "tools/content", "scene", "anim", "render", "resource",
               "gl", "io", "math", "core", "platform"],
    "tools/content": ["resource", "io", "math", "core"],  # the engine's texture look-up
    "tools/convert": ["tools/content", "io", "math", "core"],
    "tools": ["tools/convert", "tools/content", "gl/fake", "scene", "anim", "resource", "gl",
              "io", "math", "core", "platform"],
    "tests": ["*"],
    "bench": ["*"],
    "fuzz": ["*"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The deepest folder of the table holding path, or None."""
    parts = path.split("/")[:-1]
    for depth in range(len(parts), 0, -1):
        folder = "/".join(parts[:depth])
        if folder in LAYERS:
            return folder
    return None


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if "--table" in sys.argv:
        for folder, below in LAYERS.items():
            print(f"{folder:18} {' '.join(below) or '-'}")
        return 0
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, check=True,
                           capture_output=True, text=True).stdout.split()
    stray = []
    for path in files:
        layer = layer_of(path)
        if layer is None:
            stray.append(f"{path}: its folder is not in the layer table (scripts/layers.py)")
            continue
        allowed = LAYERS[layer]
        if "*" in allowed:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match or "/" not in match.group(1):
                    continue
                target = layer_of(match.group(1))
                if target is None or (target != layer and target not in allowed):
                    stray.append(f"{path}:{number}: {layer} includes {match.group(1)}")
    for line in stray:
        print("layers: " + line)
    if stray:
        print(f"layers: {len(stray)} include(s) outside the layer table")
        return 1
    print(f"layers: {len(files)} files include only the folders they build on")
    return 0


if __name__ == "__main__":
    sys.exit(main())
