#!/usr/bin/python3
"""TIN build against qdelaunay and the scipy + matplotlib pipeline, in one run.

Makes the synthetic survey (east 512000 + U(0, 2000), north 6123000 + U(0, 2000), height
100 + 20 sin(e/150) cos(n/170) + U(0, 1)) once per size, then per run and size times:

  tin_bench   the editor's build from a points file ("total": handler start to the stored
              command, without reading the file), with its own split of the time;
  qdelaunay   "qdelaunay QJ" on the same coordinates relative to the minimum east and
              north, wall time of the process (reading its input included);
  scipy+mpl   scipy.spatial.Delaunay on the same relative coordinates, then
              matplotlib.tri.Triangulation and tricontour at the same levels (interval 1,
              every 5th thick), in a fresh interpreter, timed from the loaded arrays to the
              contour paths.

Each tool's peak resident memory is that of its own process (GNU time's %M). Prints one JSON line per
tool and run (with the 1-minute load average when it started), then one summary line per
size.

  bench/compare_tin.py --tin-bench build/bench/tin_bench [--tin-bench NAME=PATH ...]
                       [--points 500000,1000000] [--runs 3] [--seed 1] [--work DIR]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

PIPELINE = r"""
import sys, time
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import matplotlib.tri as mtri
from scipy.spatial import Delaunay

data = np.load(sys.argv[1])
x, y, z = data["x"], data["y"], data["z"]
levels = np.arange(np.floor(z.min()), z.max() + 1e-9, 1.0)
widths = [1.5 if abs(l % 5.0) < 1e-6 or abs(l % 5.0 - 5.0) < 1e-6 else 0.5 for l in levels]
fig, ax = plt.subplots()
start = time.perf_counter()
delaunay = Delaunay(np.column_stack([x, y]))
triangulation = mtri.Triangulation(x, y, delaunay.simplices)
lines = ax.tricontour(triangulation, z, levels=levels, linewidths=widths)
vertices = sum(len(seg) for segs in lines.allsegs for seg in segs)
ms = (time.perf_counter() - start) * 1000.0
print('{"triangles": %d, "levels": %d, "contour_vertices": %d, "ms": %.1f}'
      % (len(delaunay.simplices), len(levels), vertices, ms))
"""


def load_average():
    with open("/proc/loadavg") as f:
        return [float(v) for v in f.read().split()[:3]]


def run(command, stdin=None):
    """Runs a command; returns (stdout, wall ms, peak RSS in MB of that process).

    The peak is taken by GNU time around the command: a child forked from this interpreter
    would start from the interpreter's own high-water mark."""
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        start = time.perf_counter()
        process = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss.name] + command, stdin=stdin,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        wall = (time.perf_counter() - start) * 1000.0
        if process.returncode != 0:
            sys.exit("%s failed with %d" % (command[0], process.returncode))
        return process.stdout.decode(), wall, float(rss.read().split()[-1]) / 1024.0


def make_survey(n, seed, folder):
    rng = np.random.default_rng(seed)
    east = 512000.0 + rng.uniform(0.0, 2000.0, n)
    north = 6123000.0 + rng.uniform(0.0, 2000.0, n)
    height = 100.0 + 20.0 * np.sin(east / 150.0) * np.cos(north / 170.0) + rng.uniform(0.0, 1.0, n)
    points = os.path.join(folder, "survey_%d.txt" % n)
    with open(points, "w") as f:
        for i in range(n):
            f.write("%d %r %r %r\n" % (i + 1, float(north[i]), float(east[i]), float(height[i])))
    x, y = east - east.min(), north - north.min()
    relative = os.path.join(folder, "relative_%d.txt" % n)
    with open(relative, "w") as f:
        f.write("2\n%d\n" % n)
        for i in range(n):
            f.write("%r %r\n" % (float(x[i]), float(y[i])))
    arrays = os.path.join(folder, "relative_%d.npz" % n)
    np.savez(arrays, x=x, y=y, z=height)
    return points, relative, arrays


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tin-bench", action="append", required=True,
                        help="PATH or NAME=PATH of a tin_bench build; may be repeated")
    parser.add_argument("--points", default="500000,1000000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", help="folder for the generated files (kept); a temporary one otherwise")
    args = parser.parse_args()

    builds = []
    for item in args.tin_bench:
        name, _, path = item.rpartition("=")
        builds.append((name or "tin_bench", path))
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("/usr/bin/time not found (Debian package time)")
    if not shutil.which("qdelaunay"):
        sys.exit("qdelaunay not found (Debian package qhull-bin)")
    sizes = [int(v) for v in args.points.split(",")]
    folder = args.work or tempfile.mkdtemp(prefix="compare_tin_")
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, "pipeline.py")
    with open(script, "w") as f:
        f.write(PIPELINE)

    print(json.dumps({"load_average_before": load_average()}), flush=True)
    results = {}
    for n in sizes:
        points, relative, arrays = make_survey(n, args.seed, folder)
        for r in range(args.runs):
            for name, path in builds:
                load = load_average()[0]
                out, _, rss = run([path, points, "--interval", "1", "--step", "5"])
                build = json.loads(out.strip().splitlines()[-1])
                line = {"tool": name, "points": n, "run": r + 1, "ms": build["ms"], "peak_rss_mb": round(rss, 1),
                        "load": load}
                results.setdefault((n, name), []).append(build["ms"]["total"])
                print(json.dumps(line), flush=True)
            load = load_average()[0]
            with open(relative) as stdin:
                _, wall, rss = run(["qdelaunay", "QJ"], stdin=stdin)
            results.setdefault((n, "qdelaunay"), []).append(wall)
            print(json.dumps({"tool": "qdelaunay QJ", "points": n, "run": r + 1, "ms": round(wall, 1),
                              "peak_rss_mb": round(rss, 1), "load": load}), flush=True)
            load = load_average()[0]
            out, _, rss = run(["/usr/bin/python3", script, arrays])
            pipeline = json.loads(out.strip().splitlines()[-1])
            results.setdefault((n, "scipy+mpl"), []).append(pipeline["ms"])
            print(json.dumps({"tool": "scipy+matplotlib", "points": n, "run": r + 1, "ms": pipeline["ms"],
                              "triangles": pipeline["triangles"], "levels": pipeline["levels"],
                              "contour_vertices": pipeline["contour_vertices"], "peak_rss_mb": round(rss, 1),
                              "load": load}),
                  flush=True)
        for name, _ in builds:
            build = statistics.median(results[(n, name)])
            print(json.dumps({"summary": name, "points": n,
                              "median_total_ms": round(build, 1),
                              "median_qdelaunay_ms": round(statistics.median(results[(n, "qdelaunay")]), 1),
                              "median_scipy_mpl_ms": round(statistics.median(results[(n, "scipy+mpl")]), 1),
                              "build_over_qdelaunay": round(build / statistics.median(results[(n, "qdelaunay")]), 3),
                              "scipy_mpl_over_build": round(statistics.median(results[(n, "scipy+mpl")]) / build, 3)}),
                  flush=True)
    print(json.dumps({"load_average_after": load_average()}), flush=True)
    if not args.work:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
