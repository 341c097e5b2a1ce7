#!/usr/bin/python3
"""Runs the imaging benchmarks next to Pillow, libvips and ImageMagick on the same 6000 x 4000 picture,
interleaved round by round so that all of them see the same machine load, and prints medians and ratios.

Ours (two kernel threads), Pillow and libvips (through its GObject binding, two threads, operation cache off)
are timed in-process around the operation with its result computed into a fresh buffer. lumivo-cli convert
and the vips command are timed as whole processes, with their peak memory. ImageMagick runs as a command: its time is
the command's wall time less that of the same command copying the picture without the operation (load and
save), measured in the same round, so it is the roughest of the four.

usage: compare_peers.py BENCH_BINARY [--rounds N]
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

import gi
gi.require_version("Vips", "8.0")
from gi.repository import GObject, Vips  # noqa: E402
from PIL import Image  # noqa: E402

CONVERT = "/usr/bin/convert-im6.q16"

# operation: (our benchmark, Pillow call, vips arguments, ImageMagick arguments, source picture)
OPERATIONS = {
    "lanczos3 6000x4000->3000x2000": (
        "BM_Lanczos3Halve/progress:1/threads:2/real_time",
        lambda im: im.resize((3000, 2000), Image.LANCZOS),
        ("reduce", {"hshrink": 2.0, "vshrink": 2.0, "kernel": Vips.Kernel.LANCZOS3}),
        ["-filter", "Lanczos", "-resize", "3000x2000!"],
        "big"),
    "lanczos3 3000x2000->6000x4000": (
        "BM_Lanczos3Double/progress:1/threads:2/real_time",
        lambda im: im.resize((6000, 4000), Image.LANCZOS),
        None, None, "small"),
    "rotate 90": (
        "BM_Rotate90/progress:1/threads:2/fresh:0/real_time",
        lambda im: im.transpose(Image.ROTATE_90),
        ("rot", {"angle": Vips.Angle.D90}), ["-rotate", "90"], "big"),
    "flip": (
        "BM_FlipReverse/flip:1/mirror:0/threads:2/fresh:0/real_time",
        lambda im: im.transpose(Image.FLIP_TOP_BOTTOM),
        ("flip", {"direction": Vips.Direction.VERTICAL}), ["-flip"], "big"),
    "mirror": (
        "BM_FlipReverse/flip:0/mirror:1/threads:2/fresh:0/real_time",
        lambda im: im.transpose(Image.FLIP_LEFT_RIGHT),
        ("flip", {"direction": Vips.Direction.HORIZONTAL}), ["-flop"], "big"),
    "adjustment": (
        "BM_Adjust/threads:2/real_time",
        lambda im: im.point(list(range(256)) * 3),
        None, None, "big"),
}
REFERENCES = {"memcpy into fresh buffer": "BM_MemcpyFresh/real_time",
              "plain one-pass table loop": "BM_PlainTableLoop/real_time",
              "halving without progress": "BM_Lanczos3Halve/progress:0/threads:2/real_time",
              "doubling without progress": "BM_Lanczos3Double/progress:0/threads:2/real_time",
              "rotate 90 without progress": "BM_Rotate90/progress:0/threads:2/fresh:0/real_time",
              "rotate 90 into a fresh buffer": "BM_Rotate90/progress:1/threads:2/fresh:1/real_time",
              "flip into a fresh buffer": "BM_FlipReverse/flip:1/mirror:0/threads:2/fresh:1/real_time",
              "mirror into a fresh buffer": "BM_FlipReverse/flip:0/mirror:1/threads:2/fresh:1/real_time",
              "halving on one thread": "BM_Lanczos3Halve/progress:1/threads:1/real_time"}

# the whole command against the vips command doing the same resize and save
CONVERT_OURS = ["convert", "{src}", "{out}.jpg", "--resize", "3000x2000", "--quality", "95"]
CONVERT_VIPS = ["vips", "resize", "{src}", "{out}.v.jpg[Q=95]", "0.5", "--kernel", "lanczos3"]


def make_pictures(folder):
    paths = {}
    for name, (w, h) in {"big": (6000, 4000), "small": (3000, 2000)}.items():
        gradient = Image.linear_gradient("L").resize((w, h))
        noise = Image.effect_noise((w, h), 40)
        im = Image.merge("RGB", (gradient, noise, gradient.transpose(Image.ROTATE_180)))
        ppm = os.path.join(folder, name + ".ppm")
        im.save(ppm)
        vim = Vips.Image.new_from_memory_copy(im.tobytes(), w, h, 3, Vips.BandFormat.UCHAR)
        paths[name] = (im, ppm, vim)
    return paths


def vips_call(name, image, props):
    op = Vips.Operation.new(name)
    GObject.Object.set_property(op, "in", image)
    for key, value in props.items():
        GObject.Object.set_property(op, key, value)
    start = time.perf_counter()
    op = Vips.cache_operation_build(op)
    out = GObject.Object.get_property(op, "out")
    op.unref_outputs()
    out.copy_memory()  # computes every pixel into a fresh buffer
    return (time.perf_counter() - start) * 1000.0


def wall(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000.0


def process(command):
    """Wall milliseconds and peak resident MB of one run of a command. The peak comes from GNU time, a small
    parent: a child forked from this (large) script would report this script's size as its own peak."""
    start = time.perf_counter()
    run = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    elapsed = (time.perf_counter() - start) * 1000.0
    if run.returncode != 0:
        raise SystemExit("failed: " + " ".join(command) + "\n" + run.stderr)
    return elapsed, int(run.stderr.strip().splitlines()[-1]) / 1024.0


def ours(binary, name):
    out = subprocess.run([binary, "--benchmark_filter=^" + name.split("/real_time")[0].replace("/", "/") + "/real_time$",
                          "--benchmark_repetitions=1", "--benchmark_min_time=0.5", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    for b in json.loads(out)["benchmarks"]:
        if b["name"] == name:
            return b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1e6
    raise SystemExit("benchmark not found: " + name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    Vips.init(sys.argv[0])
    Vips.cache_set_max(0)
    Vips.concurrency_set(2)
    os.environ["VIPS_CONCURRENCY"] = "2"  # the vips command too
    cli = os.path.join(os.path.dirname(os.path.abspath(args.binary)), "lumivo-cli")
    folder = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        pictures = make_pictures(folder)
        out_ppm = os.path.join(folder, "out.ppm")
        big_jpg = os.path.join(folder, "big.jpg")
        pictures["big"][0].save(big_jpg, quality=92)
        fill = lambda cmd: [a.format(src=big_jpg, out=os.path.join(folder, "conv")) for a in cmd]
        times = {}

        def record(key, value):
            times.setdefault(key, []).append(value)

        for _ in range(args.rounds):
            for ref, bench in REFERENCES.items():
                record(("ours", ref), ours(args.binary, bench))
            for op, (bench, pil, vips, magick, source) in OPERATIONS.items():
                im, ppm, vim = pictures[source]
                record(("ours", op), ours(args.binary, bench))
                start = time.perf_counter()
                pil(im).load()
                record(("Pillow", op), (time.perf_counter() - start) * 1000.0)
                if vips:
                    record(("libvips", op), vips_call(vips[0], vim, vips[1]))
                if magick:
                    base = wall([CONVERT, ppm, out_ppm])
                    run = wall([CONVERT, ppm] + magick + [out_ppm])
                    record(("ImageMagick", op), run - base)
            if os.path.exists(cli):
                ms, mb = process([cli] + fill(CONVERT_OURS))
                record(("cli", "wall"), ms)
                record(("cli", "peak"), mb)
                ms, mb = process(fill(CONVERT_VIPS))
                record(("vips cli", "wall"), ms)
                record(("vips cli", "peak"), mb)

        med = {k: statistics.median(v) for k, v in times.items()}
        print(f"medians of {args.rounds} interleaved rounds, milliseconds (ours and peers: two threads)")
        for op in list(OPERATIONS) + list(REFERENCES):
            line = f"{op:32s} ours {med[('ours', op)]:8.1f}"
            for peer in ("libvips", "Pillow", "ImageMagick"):
                if (peer, op) in med:
                    m = med[(peer, op)]
                    line += f" | {peer} {m:8.1f} (x{m / med[('ours', op)]:.2f})"
            print(line)
        ratio = lambda a, b: med[("ours", a)] / med[("ours", b)]
        peer = lambda op, who: med[("ours", op)] / med[(who, op)]
        print("goals (ours / other, medians):")
        print(f"  lanczos3 halving / libvips, two threads each:  {peer('lanczos3 6000x4000->3000x2000', 'libvips'):.2f}  (goal 0.40)")
        print(f"  lanczos3 doubling / Pillow:                    {peer('lanczos3 3000x2000->6000x4000', 'Pillow'):.2f}  (goal 0.20)")
        # The editor's result lands on the buffer the picture it replaces leaves (steady state); the first edit
        # of a picture on a fresh one, shown beside it.
        for op in ("flip", "mirror", "rotate 90"):
            print(f"  {op:9s} / one-thread memcpy into fresh buffer: {ratio(op, 'memcpy into fresh buffer'):.2f}  "
                  f"(goal 0.60; into a fresh buffer itself: {ratio(op + ' into a fresh buffer', 'memcpy into fresh buffer'):.2f})")
        for op, ref in (("lanczos3 6000x4000->3000x2000", "halving without progress"),
                        ("lanczos3 3000x2000->6000x4000", "doubling without progress"),
                        ("rotate 90", "rotate 90 without progress")):
            print(f"  progress messages of {op}, separate runs: {100.0 * (ratio(op, ref) - 1.0):+.1f} %")
        if ("cli", "wall") in med:
            sizes = (6000 * 4000 * 3 + 3000 * 2000 * 3 + os.path.getsize(big_jpg)) / 1048576.0
            print(f"  lumivo-cli convert / vips resize, whole process wall: "
                  f"{med[('cli', 'wall')] / med[('vips cli', 'wall')]:.2f}  (goal 0.60; "
                  f"{med[('cli', 'wall')]:.0f} ms against {med[('vips cli', 'wall')]:.0f} ms)")
            print(f"  lumivo-cli convert peak memory / (decoded source + result + file): "
                  f"{med[('cli', 'peak')] / sizes:.2f}  (goal 1.20; {med[('cli', 'peak')]:.0f} MB against "
                  f"{sizes:.0f} MB; vips {med[('vips cli', 'peak')]:.0f} MB)")
        print(f"  adjustment / plain one-pass table loop: {ratio('adjustment', 'plain one-pass table loop'):.2f}")
        progress = os.path.join(os.path.dirname(os.path.abspath(args.binary)), "workspace_progress_bench")
        if os.path.exists(progress):
            print("progress messages to the main window, runs with and without paired and interleaved "
                  "(goal at most +2 % each):")
            out = subprocess.run([progress, "--benchmark_filter=ProgressShare", "--benchmark_format=json"],
                                 check=True, capture_output=True, text=True).stdout
            for b in json.loads(out)["benchmarks"]:
                name = b["name"].split("/")[0].replace("BM_ProgressShare_", "")
                print(f"  {name:16s} {b['share_pct']:+5.1f} % (quartiles {b['q1_pct']:+.1f} .. {b['q3_pct']:+.1f}; "
                      f"{b['steps']:.0f} steps of {b['step_ns']:.1f} ns = {b['step_share_pct']:.2f} % of "
                      f"{b['without_ms']:.1f} ms)")
        print(f"  lanczos3 halving, one thread / two threads: "
              f"{ratio('halving on one thread', 'lanczos3 6000x4000->3000x2000'):.2f}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
