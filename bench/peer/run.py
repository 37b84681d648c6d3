#!/usr/bin/env python3
"""The peer benchmark: each scene drawn by varn and by LÖVE 11 (Debian's
`love`), headless, 1136 x 640, a fixed step of 1/60 s; prints the medians of
wall time, main-thread CPU and process CPU per frame on each side and
varn ÷ LÖVE (above 1: varn is slower).

Both sides report in the same way: a line every 60 frames with the wall time
(CLOCK_MONOTONIC), the main thread's CPU time (CLOCK_THREAD_CPUTIME_ID) and
the process's CPU time (CLOCK_PROCESS_CPUTIME_ID: Mesa's rasteriser threads
too, which is what the fragment work costs here) per frame over those
frames, all read after glFinish (varn-run's --stats;
love/main.lua's loop, which is LÖVE's own without its 1 ms sleep). A run's
figure is the mean of its intervals after the first (warm-up); the table
shows the median of the runs, which alternate between the two sides.

    bench/peer/run.py [--build build/release] [--runs 5] [--frames 301] [SCENE ...]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys

SCENES = [
    ("sprites", "2,000 moving sprites of one texture, set from Lua every frame"),
    ("mixed", "mixed screen: 2,000 atlas sprites of 3 textures, 20 animated, 200 shapes, list of 30, 50 labels"),
    ("mixed500", "the same with 500 sprites"),
    ("shapes", "2,000 circles and rectangles drawn from Lua every frame"),
    ("labels_change", "500 labels whose text changes every frame"),
    ("labels_static", "1,000 static labels"),
    ("empty", "nothing but the cleared frame (the fixed cost of a frame)"),
]
LINE = re.compile(r"frame (\d+):.*?([\d.]+) ms per frame, ([\d.]+) ms main-thread CPU(?:, ([\d.]+) ms process CPU)?")


def intervals(output):
    """(wall, main-thread CPU, process CPU or None) per frame of a run."""
    found = [(float(m.group(2)), float(m.group(3)), float(m.group(4)) if m.group(4) else None)
             for m in LINE.finditer(output)]
    if len(found) < 2:
        raise RuntimeError("fewer than two timing lines in:\n" + output[-2000:])
    rest = found[1:]
    process = None if any(r[2] is None for r in rest) else statistics.mean(r[2] for r in rest)
    return (statistics.mean(r[0] for r in rest), statistics.mean(r[1] for r in rest), process)


def run_varn(build, scene, frames):
    env = dict(os.environ, VARN_PEER_SCENE=scene)
    cmd = [os.path.join(build, "runner", "varn-run"), os.path.join(build, "bench", "peer", "varn"), "--headless",
           "--size", "1136x640", "--fixed-dt", "0.0166666667", "--frames", str(frames), "--stats"]
    out = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        raise RuntimeError("varn-run failed (%d):\n%s%s" % (out.returncode, out.stdout[-2000:], out.stderr[-2000:]))
    return intervals(out.stdout)


def run_love(build, scene, frames):
    env = dict(os.environ, PEER_SCENE=scene, PEER_FRAMES=str(frames), SDL_VIDEODRIVER="offscreen",
               SDL_AUDIODRIVER="dummy")
    cmd = ["love", os.path.join(build, "bench", "peer", "love")]
    out = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        raise RuntimeError("love failed (%d):\n%s%s" % (out.returncode, out.stdout[-2000:], out.stderr[-2000:]))
    return intervals(out.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release", help="the release build directory")
    parser.add_argument("--runs", type=int, default=5, help="runs per side and scene (medians)")
    parser.add_argument("--frames", type=int, default=301, help="frames per run (60 per timing line)")
    parser.add_argument("scenes", nargs="*", help="scenes to run (default: all)")
    args = parser.parse_args()
    names = [n for n, _ in SCENES]
    chosen = args.scenes or names
    for s in chosen:
        if s not in names:
            sys.exit("unknown scene %s (scenes: %s)" % (s, ", ".join(names)))
    if not shutil.which("love"):
        sys.exit("love is not installed (Debian's package love, 11.x)")
    for path in (os.path.join(args.build, "runner", "varn-run"), os.path.join(args.build, "bench", "peer", "love")):
        if not os.path.exists(path):
            sys.exit("%s is missing: build the release preset first (cmake --build --preset release)" % path)
    print("%-14s %10s %10s %7s   %10s %10s %7s   %12s %12s %7s" % (
        "scene", "varn wall", "LÖVE wall", "ratio", "varn main", "LÖVE main", "ratio", "varn process",
        "LÖVE process", "ratio"))
    for scene in chosen:
        varn, love = [], []
        for _ in range(args.runs):
            varn.append(run_varn(args.build, scene, args.frames))
            love.append(run_love(args.build, scene, args.frames))
        columns = []
        for k in range(3):
            if any(r[k] is None for r in varn + love):
                columns.append("%12s %12s %7s" % ("-", "-", "-"))
                continue
            v, l = statistics.median(r[k] for r in varn), statistics.median(r[k] for r in love)
            width = 8 if k < 2 else 10
            columns.append("%*.2fms %*.2fms %6.2fx" % (width, v, width, l, v / l))
        print("%-14s %s" % (scene, "   ".join(columns)), flush=True)


if __name__ == "__main__":
    main()
