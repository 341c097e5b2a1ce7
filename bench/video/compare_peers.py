#!/usr/bin/python3
"""Runs the frame conversion benchmarks (ours, libv4lconvert, libjpeg-turbo into a preallocated buffer) in one
run, interleaved round after round, and prints the ratios of the median CPU times per frame.

    bench/video/compare_peers.py [--bench build/bin/video_bench] [--rounds 9]

Goals: YUYV at most 0.5 x libv4lconvert; MJPEG within 1.1 x libjpeg-turbo.
"""
import argparse
import json
import os
import statistics
import subprocess


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", default=os.path.join(root, "build", "bin", "video_bench"))
    parser.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()

    report = subprocess.run(
        [args.bench, "--benchmark_format=json", f"--benchmark_repetitions={args.rounds}",
         "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.2"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for run in json.loads(report)["benchmarks"]:
        if run.get("run_type") == "iteration":
            times.setdefault(run["run_name"], []).append(run["cpu_time"])
    median = {name: statistics.median(values) for name, values in times.items()}

    rows = [
        ("YUYV 720x576", "Ours/0", "V4lconvert/0", 0.5),
        ("YUYV 1920x1080", "Ours/1", "V4lconvert/1", 0.5),
        ("MJPEG 1920x1080", "Ours/2", "Libjpeg", 1.1),
        ("MJPEG 1920x1080 (libv4lconvert)", "Ours/2", "V4lconvert/2", None),
    ]
    print(f"{'frame':34} {'ours us':>9} {'peer us':>9} {'ratio':>7}  goal")
    failed = False
    for label, ours, peer, goal in rows:
        ratio = median[ours] / median[peer]
        verdict = "" if goal is None else ("ok" if ratio <= goal else "MISSED")
        failed |= verdict == "MISSED"
        print(f"{label:34} {median[ours]:9.0f} {median[peer]:9.0f} {ratio:7.2f}  {'' if goal is None else '<= %.1f ' % goal}{verdict}")
    return 1 if failed else 0


if __name__ == "__main__":
    raise SystemExit(main())
