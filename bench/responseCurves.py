#!/usr/bin/python3
"""Green response curves of the six-frame tripod bracket (2 EV apart) from the profiling
program and from independent calibrations, compared pairwise over levels 16-240 with the
mean log2 difference removed: the largest and the rms difference in EV. The program runs
on the frames in both orders: from the most exposed down, and from the least exposed up as
the application's profiling run passes them; the two files must be the same, and the curve
must rise at every level 16-240, and lie within 0.10 EV largest and 0.045 EV rms of
pfshdrcalibrate's.

Usage: responseCurves.py ORXPROFILER TESTDATA_DIR

pfstools (pfsinhdrgen, pfshdrcalibrate) and OpenCV's Python module are used when
installed; each missing one is named and left out.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

FRAMES = ["window_ev+4.jpg", "window_ev+2.jpg", "window_ev0.jpg",
          "window_ev-2.jpg", "window_ev-4.jpg", "window_ev-6.jpg"]  # most exposed first
LEVELS = range(16, 241)
# How close an independent calibration of the same frames comes to pfshdrcalibrate's.
WORST, RMS = 0.10, 0.045


def read_trc(path):
    """Level -> linear response of a .trc file (records of 8 bytes, each xor 0xA5, a
    little-endian double holding the fraction of full scale); 8-bit level s is entry 256 s."""
    data = open(path, "rb").read()
    curve = []
    for s in range(256):
        record = bytes(b ^ 0xA5 for b in data[8 * 256 * s:8 * 256 * s + 8])
        curve.append(struct.unpack("<d", record)[0])
    return curve


def ours(program, frames, folder, name):
    out = os.path.join(folder, name + ".trc")
    subprocess.run([program, "-infmt", "JPEG", "-ev", "2", "-outfile", out] + frames,
                   check=True, stdout=subprocess.DEVNULL)
    return out


def pfs(frames, folder):
    if not (shutil.which("pfsinhdrgen") and shutil.which("pfshdrcalibrate")):
        print("pfstools is not installed: left out")
        return None
    script = os.path.join(folder, "window.hdrgen")
    with open(script, "w") as f:
        for j, frame in enumerate(frames):
            f.write("%s %d 1 100 0\n" % (frame, 4 ** j))  # 1/time; most exposed 1 s
    stream = os.path.join(folder, "window.pfs")
    saved = os.path.join(folder, "response.m")
    with open(stream, "wb") as out:
        subprocess.run(["pfsinhdrgen", script], check=True, stdout=out)
    with open(stream, "rb") as stdin:
        subprocess.run(["pfshdrcalibrate", "-s", saved], check=True, stdin=stdin,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    curve, green = [], False
    for line in open(saved):
        if line.startswith("# name:"):
            green = line.strip() == "# name: IG"
        if line.startswith("#") or not green or len(curve) == 256:
            continue
        fields = line.split()
        if len(fields) == 3:
            curve.append(float(fields[2]))
    return curve


def opencv(frames):
    try:
        import cv2
        import numpy
    except ImportError:
        print("OpenCV's Python module is not installed: left out")
        return {}
    images = [cv2.imread(f) for f in frames]  # blue, green, red
    times = numpy.array([1.0 / 4 ** j for j in range(len(frames))], dtype=numpy.float32)
    curves = {}
    for name, method in (("OpenCV Debevec", cv2.createCalibrateDebevec()),
                         ("OpenCV Robertson", cv2.createCalibrateRobertson())):
        response = method.process(images, times)
        curves[name] = [float(response[s][0][1]) for s in range(256)]
    return curves


def compare(a, b):
    d = [math.log2(a[s] / b[s]) for s in LEVELS]
    mean = sum(d) / len(d)
    worst = max(abs(v - mean) for v in d)
    rms = math.sqrt(sum((v - mean) ** 2 for v in d) / len(d))
    return worst, rms


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, testdata = sys.argv[1], sys.argv[2]
    frames = [os.path.join(testdata, "bracketed-window-tripod", f) for f in FRAMES]
    folder = tempfile.mkdtemp()
    try:
        down = ours(program, frames, folder, "down")
        up = ours(program, frames[::-1], folder, "up")
        same = open(down, "rb").read() == open(up, "rb").read()
        curves = {"orxprofiler": read_trc(down), "orxprofiler (up)": read_trc(up)}
        pfs_curve = pfs(frames, folder)
        if pfs_curve:
            curves["pfshdrcalibrate"] = pfs_curve
        curves.update(opencv(frames))
    finally:
        shutil.rmtree(folder)
    rising = all(curves["orxprofiler"][s + 1] > curves["orxprofiler"][s] for s in LEVELS[:-1])
    print("orxprofiler: the two orders give %s; the curve %s at every level 16-240"
          % ("the same file" if same else "DIFFERENT files",
             "rises" if rising else "does NOT rise"))
    names = list(curves)
    print("green curves, levels 16-240, mean log2 difference removed (largest / rms EV):")
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            worst, rms = compare(curves[a], curves[b])
            print("  %-16s vs %-16s %.3f / %.3f" % (a, b, worst, rms))
    if "pfshdrcalibrate" in curves:
        worst, rms = compare(curves["orxprofiler"], curves["pfshdrcalibrate"])
        close = worst <= WORST and rms <= RMS
        print("orxprofiler against pfshdrcalibrate: %s %.2f EV largest and %.3f EV rms"
              % ("within" if close else "NOT within", WORST, RMS))


if __name__ == "__main__":
    main()
