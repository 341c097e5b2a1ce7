#!/usr/bin/python3
"""Runs our picture-file code and its peers interleaved, round after round, and prints the ratios of
the medians. Figures are CPU time (user + system) of the work, so that other load on the machine
slows every peer alike; wall time of the C++ peers is printed beside it.

    bench/formats/compare_peers.py [--bench build/bin/formats_bench] [--rounds 7]

Peers: libtiff reading the strips into a preallocated buffer, libjpeg-turbo's API, cjpeg/djpeg
(libjpeg-turbo-progs) and Pillow (python3-pil), all on the same files and pixels.
"""
import argparse
import io
import json
import os
import resource
import statistics
import subprocess
import sys
import time

from PIL import Image


def child_cpu(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def in_process_cpu(work, repeat=2):
    best = []
    for _ in range(repeat):
        start = time.process_time()
        work()
        best.append(time.process_time() - start)
    return min(best)


def main():
    parser = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--bench", default=os.path.join(root, "build", "bin", "formats_bench"))
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()

    folder = subprocess.run([args.bench, "--prepare-only"], check=True, capture_output=True, text=True).stdout.strip()
    path = lambda name: os.path.join(folder, name)

    cjpeg_out = path("cjpeg_q95.jpg")
    subprocess.run(["cjpeg", "-quality", "95", "-baseline", "-outfile", cjpeg_out, path("picture.ppm")], check=True)
    ours = open(path("picture_lumivo_q95.jpg"), "rb").read()
    same_cjpeg = open(cjpeg_out, "rb").read() == ours
    same_api = open(path("picture_libjpeg_q95.jpg"), "rb").read() == ours
    print(f"JPEG q95 bytes identical: cjpeg -baseline {same_cjpeg}, libjpeg-turbo API {same_api} ({len(ours)} bytes)")

    pillow_rgb = Image.open(path("picture.ppm"))
    pillow_rgb.load()

    samples = {}

    def add(name, seconds):
        samples.setdefault(name, []).append(seconds * 1000.0)

    for round_no in range(args.rounds):
        result = subprocess.run([args.bench, "--benchmark_format=json", "--benchmark_min_time=0.3"],
                                check=True, capture_output=True, text=True)
        for b in json.loads(result.stdout)["benchmarks"]:
            name = b["name"].replace("/real_time", "")
            add(name, b["cpu_time"] / 1000.0)
            add(name + " (wall)", b["real_time"] / 1000.0)
        add("cjpeg -quality 95 -baseline", child_cpu(["cjpeg", "-quality", "95", "-baseline", "-outfile", cjpeg_out,
                                                       path("picture.ppm")]))
        add("djpeg", child_cpu(["djpeg", "-outfile", os.devnull, path("picture_lumivo_q95.jpg")]))
        for label, name in (("0", "rgb_none.tif"), ("1", "rgb_packbits.tif")):
            add(f"Pillow TIFF/{label}", in_process_cpu(lambda: Image.open(path(name)).load()))
        add("Pillow JPEG decode", in_process_cpu(lambda: Image.open(path("picture_lumivo_q95.jpg")).load()))
        add("Pillow JPEG encode", in_process_cpu(lambda: pillow_rgb.save(io.BytesIO(), "JPEG", quality=95)))
        print(f"round {round_no + 1}/{args.rounds} done", file=sys.stderr)

    med = {k: statistics.median(v) for k, v in samples.items()}
    print("\nMedians over %d rounds (ms):" % args.rounds)
    for k in sorted(med):
        print(f"  {k:42s} {med[k]:9.1f}")

    comparisons = [
        ("TIFF uncompressed: ours / libtiff", "BM_TiffRead_Lumivo/0", "BM_TiffRead_Libtiff/0", 1.5),
        ("TIFF PackBits:     ours / libtiff", "BM_TiffRead_Lumivo/1", "BM_TiffRead_Libtiff/1", 1.5),
        ("TIFF uncompressed: ours / Pillow", "BM_TiffRead_Lumivo/0", "Pillow TIFF/0", 1.0),
        ("TIFF PackBits:     ours / Pillow", "BM_TiffRead_Lumivo/1", "Pillow TIFF/1", 1.0),
        ("JPEG encode q95:   ours / libjpeg-turbo API", "BM_JpegEncode_Lumivo", "BM_JpegEncode_Libjpeg", 1.1),
        ("JPEG encode q95:   ours / cjpeg", "BM_JpegEncode_Lumivo", "cjpeg -quality 95 -baseline", 1.1),
        ("JPEG decode:       ours / libjpeg-turbo API", "BM_JpegDecode_Lumivo", "BM_JpegDecode_Libjpeg", 1.2),
        ("JPEG decode:       ours / djpeg", "BM_JpegDecode_Lumivo", "djpeg", 1.2),
        ("JPEG decode:       ours / Pillow", "BM_JpegDecode_Lumivo", "Pillow JPEG decode", 1.0),
    ]
    print("\nRatios of medians (CPU time; below the target is good):")
    for label, a, b, target in comparisons:
        ratio = med[a] / med[b]
        print(f"  {label:46s} {ratio:5.2f}   target {target:.1f}   {'ok' if ratio <= target else 'MISSED'}")


if __name__ == "__main__":
    main()
