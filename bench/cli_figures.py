#!/usr/bin/env python3
"""The command-line render's figures for the benchmark songs.

  bench/cli_figures.py BUILD_DIR [--runs 3] [--seconds 300] [--callgrind-seconds 20]

For each song that make_bench_songs wrote into BUILD_DIR/bench/songs (heavy, plain, samples,
mixed): the CPU time (user + system) of `sonimox-cli render SONG -s SECONDS` as the median of RUNS runs,
given as a realtime factor (audio seconds per CPU second); and, when valgrind is installed, the
instructions callgrind counts for a render of CALLGRIND_SECONDS, per audio second. Each render
writes a new file in a temporary directory, removed afterwards, so no run pays for replacing the
file of the one before.

In the same run, for comparison, the same CPU time of openmpt123 and xmp rendering SECONDS of the
4-channel module that bench/make_module.py writes (44100 Hz, 16-bit stereo WAV, the module
repeated), where they are installed.
"""
import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

SONGS = ["heavy", "plain", "samples", "mixed"]
HERE = os.path.dirname(os.path.abspath(__file__))


def cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def instructions(cli, song, seconds, work):
    out = os.path.join(work, "callgrind.out")
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, cli, "render", song,
                             "-o", os.path.join(work, "callgrind.wav"), "-s", str(seconds), "-f"],
                            check=True, capture_output=True, text=True)
    match = re.search(r"Collected : (\d+)", result.stderr)
    return int(match.group(1)) if match else None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=300)
    parser.add_argument("--callgrind-seconds", type=int, default=20)
    args = parser.parse_args()
    cli = os.path.join(args.build, "src", "cli", "sonimox-cli")
    songs = os.path.join(args.build, "bench", "songs")
    if not os.path.exists(cli) or not os.path.isdir(songs):
        sys.exit("build sonimox-cli and bench_songs first (cmake --build BUILD --target sonimox-cli bench_songs)")
    with tempfile.TemporaryDirectory() as work:
        print(f"{'song':8}  {'CPU s (median of ' + str(args.runs) + ')':>22}  {'realtime':>9}  {'instructions per audio s':>24}")
        for name in SONGS:
            song = os.path.join(songs, name + ".sms")
            times = []
            for run in range(args.runs):
                wav = os.path.join(work, f"{name}{run}.wav")
                times.append(cpu_seconds([cli, "render", song, "-o", wav, "-s", str(args.seconds)]))
                os.remove(wav)
            median = statistics.median(times)
            per_second = "-"
            if shutil.which("valgrind") and args.callgrind_seconds > 0:
                count = instructions(cli, song, args.callgrind_seconds, work)
                if count is not None:
                    per_second = f"{count / args.callgrind_seconds / 1e6:.1f} M"
            print(f"{name:8}  {median:22.3f}  {args.seconds / median:8.0f}x  {per_second:>24}")
        module = os.path.join(work, "bench.mod")
        subprocess.run([sys.executable, os.path.join(HERE, "make_module.py"), module], check=True)
        others = {
            "openmpt123": lambda wav: ["openmpt123", "-q", "--batch", "-o", wav, "--force", "--samplerate", "44100",
                                       "--no-float", "--repeat", "-1", "--end-time", str(args.seconds), module],
            "xmp": lambda wav: ["xmp", "--nocmd", "-q", "-l", "-t", str(args.seconds), "-f", "44100", "-o", wav,
                                module],
        }
        for name, command in others.items():
            if not shutil.which(name):
                continue
            times = []
            for run in range(args.runs):
                wav = os.path.join(work, f"{name}{run}.wav")
                times.append(cpu_seconds(command(wav)))
                os.remove(wav)
            median = statistics.median(times)
            print(f"{name:10}{median:22.3f}  {args.seconds / median:8.0f}x  {'(4-channel MOD)':>24}")


if __name__ == "__main__":
    main()
