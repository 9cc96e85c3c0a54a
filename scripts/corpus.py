#!/usr/bin/env python3
"""Every model visible at first sight: opens each model with vorn-demo offscreen
(`--frames 2 --screenshot`) as a new user would, and measures whether its picture fills the view.

Models of points or lines count as any other: their picture is measured even when the viewer
says that no triangle has an area.

A picture fills the view when the pixels that differ from the background span 40% or more of its
width or height and their box is roughly centred (its centre within 15% of the picture's size from
the middle). The background is the viewer's gradient for model files, computed here from the same
two colours as viewer/ViewerApplication.cpp (pictures of model files carry no overlay text). Prints
the share of the models that convert which fill the view, and the models that fall short or show
nothing.

usage: corpus.py VORN_DEMO [--sample LIST] [--models DIR] [--jobs N] [--timeout S] [--out DIR]
            [--target PERCENT]
Exit 1 when the share is below the target (default 97) or a model that converts shows nothing.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

import pngread

WIDTH, HEIGHT = 400, 300
GRADIENT_TOP = (0.62, 0.67, 0.74)  # as in viewer/ViewerApplication.cpp
GRADIENT_BOTTOM = (0.16, 0.17, 0.20)
TOLERANCE = 8
SKIPPED = {"png", "jpg", "jpeg", "bmp", "tga", "dds", "gif", "bin", "txt", "mtl", "glsl", "vert",
           "frag", "material", "md", "uc", "skeleton"}


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB PNG as the viewer writes them."""
    width, height, channels, rows = pngread.read_png(path)
    if channels != 3:
        raise ValueError(f"{path}: not 8-bit RGB")
    return width, height, rows


def measure(path):
    """(fills, empty, description) of a screenshot."""
    width, height, rows = read_png(path)
    xs, ys, count = [], [], 0
    for y in range(height):
        t = 1.0 - (y + 0.5) / height
        bg = [round(255 * (GRADIENT_BOTTOM[i] + t * (GRADIENT_TOP[i] - GRADIENT_BOTTOM[i])))
              for i in range(3)]
        row = rows[y]
        for x in range(width):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if abs(r - bg[0]) > TOLERANCE or abs(g - bg[1]) > TOLERANCE or abs(b - bg[2]) > TOLERANCE:
                xs.append(x)
                ys.append(y)
                count += 1
    if count == 0:
        return False, True, "shows nothing"
    spanX = (max(xs) - min(xs) + 1) / width
    spanY = (max(ys) - min(ys) + 1) / height
    offX = abs((max(xs) + min(xs) + 1) / 2 - width / 2) / width
    offY = abs((max(ys) + min(ys) + 1) / 2 - height / 2) / height
    big = spanX >= 0.4 or spanY >= 0.4
    centred = offX <= 0.15 and offY <= 0.15
    text = f"spans {spanX:.0%} x {spanY:.0%}, centre off by {offX:.0%}, {offY:.0%}"
    return big and centred, False, text


def run(demo, model, out, timeout):
    """(model, status, text): status "fills", "short", "empty" or "no" (does not convert)."""
    shot = os.path.join(out, str(abs(hash(model))) + ".png")
    args = [demo, "--frames", "2", "--size", f"{WIDTH}x{HEIGHT}", "--screenshot", shot, model]
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
    try:
        done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return model, "no", "did not finish in time"
    if done.returncode != 0 or not os.path.exists(shot):
        lines = [line for line in done.stderr.splitlines() if line.strip()]
        return model, "no", lines[-1] if lines else f"exit {done.returncode}"
    # A scene without a triangle of any area says there is nothing to draw; its points and lines
    # are drawn all the same, so its picture counts when it shows them. One that shows nothing
    # held nothing that could be drawn.
    nothing = [line for line in done.stderr.splitlines() if line.endswith("nothing to draw")]
    fills, empty, text = measure(shot)
    os.remove(shot)
    if nothing and empty:
        return model, "no", nothing[-1]
    return model, "fills" if fills else "empty" if empty else "short", text


def models_in(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if d not in ("ReferenceImages",))
        for name in sorted(files):
            if name.rsplit(".", 1)[-1].lower() not in SKIPPED:
                found.append(os.path.join(root, name))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("demo")
    parser.add_argument("--models", default="/usr/share/assimp/models")
    parser.add_argument("--sample", help="a file listing models relative to --models")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=90.0)
    parser.add_argument("--target", type=float, default=97.0)
    args = parser.parse_args()
    if args.sample:
        with open(args.sample) as f:
            names = [l.strip() for l in f if l.strip() and not l.startswith("#")]
        models = [os.path.join(args.models, n) for n in names]
    else:
        models = models_in(args.models)
    if not models:
        print(f"corpus: no models in {args.models}")
        return 1
    results = []
    with tempfile.TemporaryDirectory(prefix="vorn-corpus-") as out:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for result in pool.map(lambda m: run(args.demo, m, out, args.timeout), models):
                results.append(result)
    converted = [r for r in results if r[1] != "no"]
    fills = [r for r in converted if r[1] == "fills"]
    for model, status, text in results:
        if status in ("short", "empty"):
            print(f"corpus: {status}: {os.path.relpath(model, args.models)}: {text}")
    share = 100.0 * len(fills) / len(converted) if converted else 0.0
    empty = [r for r in converted if r[1] == "empty"]
    print(f"corpus: {len(results)} models, {len(converted)} convert, {len(fills)} fill the view "
          f"({share:.1f}%), {len(empty)} show nothing")
    if share < args.target or empty:
        print(f"corpus: below the target of {args.target:g}% or a model shows nothing")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
