#!/usr/bin/env python3
"""lumivo-cli capture --camera gphoto2 against gphoto2 --capture-image-and-download on libgphoto2's virtual
PTP camera (build/vcamera, made by scripts/build-vcamera), whole processes, interleaved; then a series of
captures in one lumivo-cli run (time per capture at its start and its end, memory after the tenth and the last
picture); then a picture's download, ours against libgphoto2's gp_camera_file_get (camera_download_bench,
interleaved repetitions), as the ratio of the medians.

usage: bench/camera/compare_gphoto2.py [BUILD_DIR] [ROUNDS] [SERIES]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
series = int(sys.argv[3]) if len(sys.argv) > 3 else 50
if series < 20:
    sys.exit("a series needs at least 20 pictures: the first ten are compared with the last ten")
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


def ours(folder, out):
    return run([cli, "capture", out, "--camera", "gphoto2", "--camera-port", port, "--camera-model", model], folder)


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


def series_run(count):
    """One lumivo-cli run taking count pictures; returns the seconds from the start to each saved picture, the
    resident memory in KB after each, and its peak after the last."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, ">rec"), "wb") as ids:
            ids.write(b"\xb0\x04\x37\x04")
        env = dict(os.environ, HOME=folder, IOLIBS=os.path.join(root, "iolibs"), LUMIVO_HOME=folder,
                   QT_QPA_PLATFORM="offscreen")
        argv = [cli, "capture", os.path.join(folder, "series.jpg"), "--camera", "gphoto2", "--camera-port", port,
                "--camera-model", model, "--count", str(count), "--interval", "0"]
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        stamps, rss, peak = [], [], 0
        for _ in proc.stdout:  # one line per saved picture, written as soon as it is saved
            stamps.append(time.perf_counter() - start)
            with open(f"/proc/{proc.pid}/status") as status:
                fields = dict(line.split(":", 1) for line in status)
            rss.append(int(fields["VmRSS"].split()[0]))
            peak = int(fields["VmHWM"].split()[0])
        err = proc.stderr.read()
        code = proc.wait()
        if code != 0 or len(stamps) != count:
            sys.exit(f"the series stopped after {len(stamps)} of {count} pictures: {err.decode(errors='replace')}")
        return stamps, rss, peak


stamps, rss, peak_kb = series_run(series)
each = [b - a for a, b in zip(stamps, stamps[1:])]  # pictures 2..N; the first also connects and applies the profile
head, tail = each[:9], each[-10:]
print(f"series of {series} in one process: first picture {stamps[0]:.3f} s after the start (connecting, profile), "
      f"pictures 2-10 median {statistics.median(head):.3f} s, pictures {series - 9}-{series} median "
      f"{statistics.median(tail):.3f} s (ratio {statistics.median(tail) / statistics.median(head):.2f}); "
      f"resident memory after picture 10 {rss[9]} KB, after picture {series} {rss[-1]} KB, peak {peak_kb} KB")

bench = os.path.join(build, "bin", "camera_download_bench")
report = subprocess.run([bench, "--benchmark_format=json", f"--benchmark_repetitions={max(rounds, 5)}",
                         "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.3"],
                        check=True, capture_output=True, text=True, cwd=tempfile.gettempdir()).stdout
runs = {}
for entry in json.loads(report)["benchmarks"]:
    if entry.get("run_type") == "iteration" and not entry.get("error_occurred"):
        runs.setdefault(entry["run_name"], []).append(entry)
for camera, unit in (("DirectoryBrowse", "ms"), ("VirtualPtp", "us")):
    ours, peer = runs.get(f"Ours/{camera}/real_time"), runs.get(f"Library/{camera}/real_time")
    if not ours or not peer:
        print(f"download, {camera}: not measured")
        continue
    line = [f"download, {camera} ({int(ours[0]['file_bytes'])} bytes), median of {len(ours)}:"]
    for key in ("real_time", "cpu_time"):
        mo, mp = statistics.median(r[key] for r in ours), statistics.median(r[key] for r in peer)
        line.append(f"{key.replace('_', ' ')} ours {mo:.3f} {unit}, gp_camera_file_get {mp:.3f} {unit}, "
                    f"ratio {mo / mp:.3f};")
    print(" ".join(line) + " goal: within 1.05")
