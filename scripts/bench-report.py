#!/usr/bin/env python3
"""Runs every benchmark of the project and writes one table of their figures.

    scripts/bench-report.py BUILD_DIR

Each BUILD_DIR/bench/vorn_bench_* runs once (its console output shown as it goes; JSON kept in
BUILD_DIR/bench-results/). BUILD_DIR/bench-report.md then gets one row per figure. A benchmark
that measures itself against a reference in the same binary reports counters "X..." and "Y..."
and their ratio "X/Y" (ours_ms, stb_ms and ours/stb); its row shows the figure, the reference and
the ratio, and the target that ratio has (TARGETS) with whether it is met. Any other benchmark
shows its time per iteration (and its throughput) without one; one labelled "skipped: ..." shows
the reason. The large-model benchmarks' time and peak memory against their triangles, ours
beside f3d's, are drawn with gnuplot into BUILD_DIR/bench-growth.png. Fails when a benchmark
fails or reports an error.
"""
import re
import glob
import json
import os
import platform
import shutil
import subprocess
import sys

# What each ratio compares, for the table's reference column.
REFERENCES = {
    "ours/stb": "stb_image, same file",
    "deform/triad": "memory bandwidth (STREAM triad)",
    "load/fread": "one fread of the file",
    "demo/minimal": "the same GL calls alone",
    "open/steps": "vorn-tool convert, then vorn-demo on the result",
    "time_ours/time_f3d": "f3d --output, same model, under Xvfb",
    "peak_ours/peak_f3d": "f3d's peak resident memory, same model",
    "convert_1280k/convert_320k": "the same grid with a quarter of the triangles (target 4.4)",
    "demo/floor": "vorn_first_triangle: the same window and context, one triangle",
    "rss_demo/rss_floor": "vorn_first_triangle's peak memory",
    "ours/f3d": "f3d --output, same model",
    "rss_ours/rss_f3d": "f3d's peak memory",
    "time_40m/time_10m": "the 10 M-triangle STL (target 4.4 for four times the triangles)",
}

# The target of each ratio, by benchmark (its name up to "/iterations") and ratio.
TARGETS = {
    ("BM_AnimateDeform/0", "deform/triad"): ">= 0.9",
    ("BM_AnimateDeform/1", "deform/triad"): ">= 0.9",
    ("BM_LoadScene/0", "load/fread"): "<= 3",
    ("BM_LoadScene/1", "load/fread"): "<= 1.3",
    ("BM_TgaDecode/0", "ours/stb"): "<= 1.0",
    ("BM_TgaDecode/1", "ours/stb"): "<= 0.6",
    ("BM_DemoFrame", "demo/minimal"): "<= 1.03",
    ("BM_FirstFrame/0", "demo/floor"): "<= 1.2",
    ("BM_FirstFrame/0", "rss_demo/rss_floor"): "<= 1.2",
    ("BM_ModelToPicture", "ours/f3d"): "<= 0.3",
    ("ModelToPicture/obj_1280k_triangles", "time_ours/time_f3d"): "<= 0.6",
    ("ModelToPicture/obj_1280k_triangles", "peak_ours/peak_f3d"): "<= 1.0",
    ("ModelToPicture/glb_1280k_triangles", "time_ours/time_f3d"): "<= 0.6",
    ("ModelToPicture/glb_1280k_triangles", "peak_ours/peak_f3d"): "<= 1.0",
    ("BM_ConvertGrowth", "convert_1280k/convert_320k"): "<= 4.4",
    ("BM_OpenModelDirectlyOrInTwoSteps", "open/steps"): "<= 1.0",
    ("LargeModelToPicture/stl_10m_triangles", "time_ours/time_f3d"): "<= 0.5",
    ("LargeModelToPicture/stl_10m_triangles", "peak_ours/peak_f3d"): "<= 1.0",
    ("LargeModelToPicture/ply_10m_triangles", "time_ours/time_f3d"): "<= 0.5",
    ("LargeModelToPicture/ply_10m_triangles", "peak_ours/peak_f3d"): "<= 1.0",
    ("LargeModelToPicture/obj_10m_triangles", "time_ours/time_f3d"): "<= 0.5",
    ("LargeModelToPicture/obj_10m_triangles", "peak_ours/peak_f3d"): "<= 1.0",
    ("LargeModelToPicture/stl_40m_triangles", "time_40m/time_10m"): "<= 4.4",
}


def target_of(name, ratio, value):
    """The target text and whether the value meets it; ("none set", "") without a target."""
    target = TARGETS.get((re.sub(r"/iterations:.*$", "", name), ratio))
    if not target:
        return "none set", ""
    sign, bound = target.split()
    met = value <= float(bound) if sign == "<=" else value >= float(bound)
    return target.replace("<=", "≤").replace(">=", "≥"), "yes" if met else "no"


def run(binary, out_dir):
    out = os.path.join(out_dir, os.path.basename(binary) + ".json")
    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")  # the frame benchmark draws through Mesa
    print("== " + binary, flush=True)
    status = subprocess.call(
        [binary, "--benchmark_out=" + out, "--benchmark_out_format=json"], env=env)
    if status != 0:
        sys.exit("bench-report: %s failed with exit status %d" % (binary, status))
    with open(out) as f:
        return json.load(f)


def number(value):
    if value >= 100:
        return "%.0f" % value
    if value >= 10:
        return "%.1f" % value
    return "%.3g" % value


def counter_text(name, value):
    for suffix, unit in (("_ms", "ms"), ("_GB/s", "GB/s"), ("_MiB", "MiB"), ("_MB", "MB"), ("_fps", "frames/s")):
        if name.endswith(suffix):
            return "%s %s %s" % (name[: -len(suffix)].replace("_", " "), number(value), unit)
    return number(value) + " " + name


def rows_of(entry):
    """Table rows of one benchmark run: (benchmark, figure, reference, ratio, target, met)."""
    title = entry["name"]
    if entry.get("label"):
        title += " (" + entry["label"] + ")"
    if entry.get("label", "").startswith("skipped"):
        return [(title, "—", "—", "—", "—", "")]
    counters = {k: v for k, v in entry.items()
                if isinstance(v, (int, float)) and k not in IGNORED}
    ratios = [k for k in counters if "/" in k and not k.endswith("/s")]
    rows = []
    for ratio in ratios:
        mine, theirs = ratio.split("/", 1)
        figure = [k for k in counters if k.startswith(mine) and k != ratio]
        reference = [k for k in counters if k.startswith(theirs) and k != ratio]
        rows.append((title,
                     ", ".join(counter_text(k, counters[k]) for k in figure),
                     ", ".join(counter_text(k, counters[k]) for k in reference) +
                     (" — " + REFERENCES[ratio] if ratio in REFERENCES else ""),
                     "%s = %.3f" % (ratio, counters[ratio])) +
                    target_of(entry["name"], ratio, counters[ratio]))
        for k in figure + reference + [ratio]:
            counters.pop(k, None)
    extra = [counter_text(k, v) for k, v in counters.items()]
    if not ratios:
        figure = "%s %s per iteration" % (number(entry["real_time"]), entry["time_unit"])
        if "bytes_per_second" in entry:
            figure += ", %s MB/s" % number(entry["bytes_per_second"] / 1e6)
        rows.append((title, figure, "—", "—", "—", ""))
    elif extra:
        rows[-1] = rows[-1][:1] + (rows[-1][1] + "; " + ", ".join(extra),) + rows[-1][2:]
    return rows


def growth_plot(build, entries):
    """Draws the large-model benchmarks' time and peak memory against their triangles, ours beside
    f3d's, one line a format, into bench-growth.png beside the report; returns its path, or None
    without gnuplot or figures."""
    series = {}
    for entry in entries:
        if "triangles" not in entry:
            continue
        kind = entry["name"].split("/")[1].split("_")[0]  # stl, ply, obj
        series.setdefault(kind, []).append(
            [entry["triangles"] / 1e6] +
            [entry.get(k, float("nan")) / 1e3 for k in
             ("time_ours_ms", "peak_ours_MB", "time_f3d_ms", "peak_f3d_MB")])
    gnuplot = shutil.which("gnuplot")
    if not series or not gnuplot:
        if series:
            print("bench-report: no gnuplot, so no plot of the growth")
        return None
    out_dir = os.path.join(build, "bench-results")
    lines = {"time": [], "peak": []}
    for colour, (kind, points) in enumerate(sorted(series.items()), 1):
        data = os.path.join(out_dir, "growth-%s.dat" % kind)
        with open(data, "w") as f:
            for point in sorted(points):
                f.write(" ".join("NaN" if v != v else "%g" % v for v in point) + "\n")
        for figure, ours, theirs in (("time", 2, 4), ("peak", 3, 5)):
            lines[figure].append("'%s' using 1:%d with linespoints lc %d title '%s, Vorn'" %
                                 (data, ours, colour, kind.upper()))
            lines[figure].append(
                "'%s' using 1:%d with linespoints lc %d dashtype 2 title '%s, f3d'" %
                (data, theirs, colour, kind.upper()))
    plot = os.path.join(build, "bench-growth.png")
    partial = plot + ".part"
    script = "\n".join([
        "set terminal pngcairo size 1200,500 font ',10'",
        "set output '%s'" % partial,
        "set multiplot layout 1,2",
        "set key top left",
        "set grid",
        "set xlabel 'million triangles'",
        "set ylabel 'seconds, model to picture'",
        "plot " + ", ".join(lines["time"]),
        "set ylabel 'peak memory, GB'",
        "plot " + ", ".join(lines["peak"]),
        "unset multiplot",
        "set output",
    ])
    if subprocess.run([gnuplot], input=script.encode()).returncode != 0:
        print("bench-report: gnuplot failed, so no plot of the growth")
        return None
    os.replace(partial, plot)
    return plot


IGNORED = {"family_index", "per_family_instance_index", "repetitions", "repetition_index",
           "threads", "iterations", "real_time", "cpu_time", "bytes_per_second",
           "items_per_second"}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench-report.py BUILD_DIR")
    build = sys.argv[1]
    binaries = sorted(glob.glob(os.path.join(build, "bench", "vorn_bench_*")))
    binaries = [b for b in binaries if os.access(b, os.X_OK) and not os.path.isdir(b)]
    if not binaries:
        sys.exit("bench-report: no benchmarks in %s/bench" % build)
    out_dir = os.path.join(build, "bench-results")
    os.makedirs(out_dir, exist_ok=True)
    rows, context, large = [], None, []
    for binary in binaries:
        result = run(binary, out_dir)
        context = context or result.get("context", {})
        for entry in result.get("benchmarks", []):
            if entry.get("error_occurred"):
                sys.exit("bench-report: %s: %s" % (entry["name"], entry.get("error_message")))
            if entry.get("run_type", "iteration") == "iteration":
                if entry["name"].startswith("LargeModelToPicture/"):
                    large.append(entry)
                for row in rows_of(entry):
                    rows.append((os.path.basename(binary),) + row)
    report = os.path.join(build, "bench-report.md")
    with open(report, "w") as f:
        f.write("# Vorn benchmarks\n\n")
        f.write("%s, %d CPUs at %s MHz, load average %s.\n\n" % (
            platform.node() or "this machine", context.get("num_cpus", 0),
            context.get("mhz_per_cpu", "?"),
            ", ".join("%.2f" % x for x in context.get("load_avg", [])) or "?"))
        f.write("Each ratio divides our figure by its reference, measured in the same binary on "
                "the same data. For times, above 1 means we take longer than the reference; for "
                "rates (GB/s), it is the share of the reference's rate that we reach.\n\n")
        f.write("| Binary | Benchmark | Figure | Reference | Ratio | Target | Met |\n")
        f.write("|---|---|---|---|---|---|---|\n")
        for row in rows:
            f.write("| " + " | ".join(cell.replace("|", "\\|") for cell in row) + " |\n")
    plot = growth_plot(build, large)
    with open(report, "a") as f:
        if plot:
            f.write("\n![Time and peak memory against triangles](%s)\n" % os.path.basename(plot))
    print(open(report).read())
    print("bench-report: written to " + report + (" and " + plot if plot else ""))


if __name__ == "__main__":
    main()
