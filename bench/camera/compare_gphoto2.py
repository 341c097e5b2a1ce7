#!/usr/bin/env python3
"""lumivo-cli capture --camera gphoto2 against gphoto2 --capture-image-and-download on libgphoto2's virtual
PTP camera (build/vcamera, made by scripts/build-vcamera), whole processes, interleaved; then a series of
captures in one lumivo-cli run against a short one, for the time per capture and the peak memory.

usage: bench/camera/compare_gphoto2.py [BUILD_DIR] [ROUNDS] [SERIES]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
series = int(sys.argv[3]) if len(sys.argv) > 3 else 10
root = os.path.join(build, "vcamera")
if not os.path.exists(os.path.join(root, "READY")):
    sys.exit("the virtual PTP camera is not built: run scripts/build-vcamera")
cli = os.path.join(build, "bin", "lumivo-cli")
port, model = "vusb:>rec", "Nikon DSC D750"
card = open(os.path.join(root, "READY")).read().strip()
expected = open(card, "rb").read()


def run(argv, folder):
    """Runs one process in a folder holding the camera's USB IDs; returns (seconds, peak RSS in KB)."""
    with open(os.path.join(folder, ">rec"), "wb") as ids:
        ids.write(b"\xb0\x04\x37\x04")
    env = dict(os.environ, HOME=folder, IOLIBS=os.path.join(root, "iolibs"), LUMIVO_HOME=folder,
               QT_QPA_PLATFORM="offscreen")
    start = time.perf_counter()
    proc = subprocess.Popen(["/usr/bin/time", "-f", "MAXRSS %M"] + argv, cwd=folder, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, err = proc.communicate()
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{argv[0]} failed: {err.decode(errors='replace')}")
    run.peak_kb = int(err.decode().strip().splitlines()[-1].split()[-1])
    return seconds


def ours(folder, out, count=1):
    argv = [cli, "capture", out, "--camera", "gphoto2", "--camera-port", port, "--camera-model", model]
    if count > 1:
        argv += ["--count", str(count), "--interval", "0"]
    return run(argv, folder)


def peer(folder, out):
    return run(["gphoto2", "--port", port, "--camera", model, "--capture-image-and-download", "--filename", out,
                "--force-overwrite"], folder)


times = {"lumivo-cli": [], "gphoto2": []}
for _ in range(rounds):
    for name, fn in (("lumivo-cli", ours), ("gphoto2", peer)):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "shot.jpg")
            times[name].append(fn(folder, out))
            if open(out, "rb").read() != expected:
                sys.exit(f"{name} did not write the camera's file unchanged")
med = {k: statistics.median(v) for k, v in times.items()}
print(f"one capture, whole process, median of {rounds}: lumivo-cli {med['lumivo-cli']:.3f} s, "
      f"gphoto2 {med['gphoto2']:.3f} s, ratio {med['lumivo-cli'] / med['gphoto2']:.2f}")


def peak(count):
    with tempfile.TemporaryDirectory() as folder:
        seconds = ours(folder, os.path.join(folder, "series.jpg"), count)
        return seconds, run.peak_kb


# The virtual camera's card holds only a dozen or so pictures: longer series need a real camera.
short_s, short_rss = peak(2)
long_s, long_rss = peak(series)
print(f"series: 2 captures {short_s:.2f} s ({short_s / 2:.3f} s each, peak {short_rss} KB), {series} captures "
      f"{long_s:.2f} s ({long_s / series:.3f} s each, peak {long_rss} KB)")
