#!/usr/bin/env python3
"""CPU the client takes while it sits at the main menu, untouched: user plus system time of
the process (every thread, the software rasteriser's included) over a stretch of wall time,
in percent of one core. Starts the client from a fresh copy of the game folder on a display
of its own (Xvfb) and ends it afterwards. A measurement, never a test: machines differ.

Usage: menu_cpu.py --game-dir build/game [--seconds 10] [--size 1024x768] [--runs 3]"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from desktop import PrivateDisplay, Program, game_folder, remove_folder  # noqa: E402

CLIENT_ENV = {"ALSOFT_DRIVERS": "null", "LIBGL_ALWAYS_SOFTWARE": "1", "VANTREL_LAN_QUERY": "127.0.0.1",
              "VANTREL_REPORT_STARTUP": "1"}  # it says when the main menu is first drawn


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime, stime


def measure(game_dir, size, seconds, settle):
    folder = game_folder(game_dir, f"window_mode=1\nvideo_mode={size}\nmaster_volume=1.000000\n")
    client = Program(["./vantrel-moba"], folder, CLIENT_ENV, name="client")
    try:
        client.wait_for_line("First main menu frame", timeout=60, stream="err")
        time.sleep(settle)
        pid = client.process.pid
        start_cpu, start = cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        used, wall = cpu_seconds(pid) - start_cpu, time.monotonic() - start
        return 100.0 * used / wall
    finally:
        client.stop()
        remove_folder(folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=2.0, help="seconds after the first menu frame")
    parser.add_argument("--size", default="1024x768")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    results = []
    with PrivateDisplay():
        for _ in range(args.runs):
            results.append(measure(os.path.abspath(args.game_dir), args.size, args.seconds, args.settle))
            print(f"main menu: {results[-1]:.1f} % of a core over {args.seconds:g} s", flush=True)
    print(f"median: {statistics.median(results):.1f} % of a core ({args.runs} runs, window {args.size})")


if __name__ == "__main__":
    main()
