#!/usr/bin/env python3
"""Benchmark of the PDF-to-multi-page-TIFF job at 300 dpi, run by hand.

Builds the benchmark programs, generates four kinds of PDF (1-bit scans,
gray scans, colour scans, born-digital text) or, with --kinds, A4 1-bit scans
in one coding each (g4, g4-blackis1, g4-decode, g3-1d, g3-2d, flate, plain,
jbig2, jbig2-mmr, jbig2-globals, mask; "codings" for all of them) and times, in the same run,
the converter (render + SaveTiff) against what a user would take instead:
  pdftoppm -r 300 -tiff [-mono] + tiffcp -c g4|lzw into one file
  Ghostscript tiffg4 / tiff24nc (LZW)
For each it prints pages per second, the ratio to the fastest peer and to
Ghostscript, the peak
memory (largest resident set of the processes of the job) and the CPU time
per page (user + system), which shows what the tools cost when the two
cores are shared with other work.

  python3 bench/converter/run-bench.py [--pages 20] [--memory-pages 300]
  python3 bench/converter/run-bench.py --kinds codings --memory-pages 20 --repeat 5
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.join(ROOT, "build")
BIN = os.path.join(BUILD, "bin")


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                    "-DSCANDOR_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j2", "--target", "converter_bench_pdf",
                    "converter_bench_run"], check=True, stdout=subprocess.DEVNULL)


CPU = {}  # CPU seconds of the last measure()

CODINGS = ["g4", "g4-blackis1", "g4-decode", "g3-1d", "g3-2d", "flate", "plain", "jbig2",
           "jbig2-mmr", "jbig2-globals", "mask"]
BILEVEL = ["bilevel"] + CODINGS


def measure(steps):
    """Runs the commands one after the other; (seconds, peak MiB). The CPU
    seconds they took (user + system) are left in CPU["last"]."""
    start = time.monotonic()
    peak = 0
    cpu = 0.0
    for cmd in steps:
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        err = proc.stderr.read().decode(errors="replace")
        proc.stderr.close()
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise RuntimeError(f"{cmd[0]} failed ({proc.returncode}): {err.strip()}")
        peak = max(peak, usage.ru_maxrss / 1024)
        cpu += usage.ru_utime + usage.ru_stime
    CPU["last"] = cpu
    return time.monotonic() - start, peak


def ours(pdf, out, threads=None):
    # The converter creates its TIFF new, as the runner's fresh cache names
    # let it; an older result of a peer would be refused.
    if os.path.lexists(out):
        os.remove(out)
    cmd = [os.path.join(BIN, "converter_bench_run"), pdf, out]
    if threads:
        cmd.append(str(threads))
    return measure([cmd])


def poppler(pdf, out, work, mono):
    prefix = os.path.join(work, "pp")
    for f in glob.glob(prefix + "*"):
        os.remove(f)
    render = ["pdftoppm", "-r", "300", "-tiff"] + (["-mono"] if mono else []) + [pdf, prefix]
    seconds, peak = measure([render])
    cpu = CPU["last"]
    pages = sorted(glob.glob(prefix + "*.tif"))
    s2, p2 = measure([["tiffcp", "-c", "g4" if mono else "lzw"] + pages + [out]])
    CPU["last"] += cpu
    for f in pages:
        os.remove(f)
    return seconds + s2, max(peak, p2)


def ghostscript(pdf, out, mono):
    device = ["-sDEVICE=tiffg4"] if mono else ["-sDEVICE=tiff24nc", "-sCompression=lzw"]
    return measure([["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r300"] + device +
                    ["-o", out, pdf]])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=20, help="pages of the speed documents")
    parser.add_argument("--memory-pages", type=int, default=300,
                        help="pages of the second document for the memory figures")
    parser.add_argument("--kinds", default="bilevel,gray,colour,text")
    parser.add_argument("--repeat", type=int, default=1,
                        help="runs of each tool on a document; the fastest counts")
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    for tool in ("pdftoppm", "tiffcp", "gs"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (scripts/install-deps.sh installs it)")
    if not args.no_build:
        build()

    work = tempfile.mkdtemp(prefix="scandor-bench-")
    rows = []
    try:
        kinds = [k for name in args.kinds.split(",")
                 for k in (CODINGS if name == "codings" else [name])]
        for kind in kinds:
            mono = kind in BILEVEL
            docs = {}
            for n in sorted({args.pages, args.memory_pages}):
                docs[n] = os.path.join(work, f"{kind}-{n}.pdf")
                subprocess.run([os.path.join(BIN, "converter_bench_pdf"), kind, str(n), docs[n]],
                               check=True)
            pdf, n = docs[args.pages], args.pages
            out = os.path.join(work, "out.tif")
            results = {}
            tools = (("ours", lambda: ours(pdf, out)),
                     ("ours 1 thread", lambda: ours(pdf, out, 1)),
                     ("pdftoppm+tiffcp", lambda: poppler(pdf, out, work, mono)),
                     ("gs " + ("tiffg4" if mono else "tiff24nc"),
                      lambda: ghostscript(pdf, out, mono)))
            # Rounds in turn, so that a burst of other work on the machine
            # falls on every tool alike; each keeps its fastest run.
            for _ in range(args.repeat):
                for name, run in tools:
                    seconds, peak = run()
                    if name not in results or seconds < results[name][0]:
                        results[name] = (seconds, peak, CPU["last"])
            peers = {k: v for k, v in results.items() if not k.startswith("ours")}
            fastest = min(peers.values(), key=lambda r: r[0])
            gs = [v for k, v in peers.items() if k.startswith("gs")][0]
            for name, (seconds, peak, cpu) in results.items():
                rows.append((kind, n, name, n / seconds, fastest[0] / seconds, gs[0] / seconds,
                             peak, 1000 * cpu / n))
            if args.memory_pages != args.pages:
                m = args.memory_pages
                seconds, peak = ours(docs[m], out)
                rows.append((kind, m, "ours", m / seconds, None, None, peak,
                             1000 * CPU["last"] / m))
                small = [r for r in rows if r[0] == kind and r[1] == n and r[2] == "ours"][0]
                rows.append((kind, m, f"ours peak {m}/{n} pages", None, None, None,
                             peak / small[6], None))
            print_rows(rows[-len(results) - 2 if args.memory_pages != args.pages else -len(results):])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\nAll results")
    print_rows(rows)


def print_rows(rows):
    print(f"{'kind':13} {'pages':>5}  {'tool':28} {'pages/s':>8} {'vs fastest peer':>16} "
          f"{'vs gs':>7} {'peak MiB':>9} {'CPU ms/page':>12}")
    for kind, n, name, rate, ratio, vs_gs, peak, cpu in rows:
        rate_s = f"{rate:8.2f}" if rate is not None else " " * 8
        ratio_s = f"{ratio:15.2f}x" if ratio is not None else " " * 16
        gs_s = f"{vs_gs:6.2f}x" if vs_gs is not None else " " * 7
        peak_s = f"{peak:9.1f}" if "/" not in name else f"{peak:8.2f}x"
        cpu_s = f"{cpu:12.0f}" if cpu is not None else ""
        print(f"{kind:13} {n:5}  {name:28} {rate_s} {ratio_s} {gs_s} {peak_s} {cpu_s}",
              flush=True)


if __name__ == "__main__":
    main()
