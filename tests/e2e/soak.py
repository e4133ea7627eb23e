"""A long match against the bots, played by a restless player, for the sanitizer builds.

Usage: soak.py --game-dir DIR --xclose PATH [--minutes N]
The player readies in the lobby (the server skips character select) and then, for N minutes of
match, moves, attacks and casts every few seconds while the bots fight. Then Escape, Quit, and the
server is stopped: both must end without a sanitizer or leak report. The client's resident memory
is sampled every 30 s and printed, so a steady growth shows."""
import argparse
import random
import sys
import time

from desktop import Failure, wait_for
from play import Road, check, server_lines


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def soak(road, minutes):
    server = road.start_server("--skip-select")
    client = road.start_client("-connect", "127.0.0.1")
    window = road.window(client)
    server.wait_for_line("took slot 0", timeout=120)
    window.settle()  # the lobby has just opened
    window.click(250, 660)  # Ready starts the match at once
    server.wait_for_line("match started", timeout=60)
    client_id = server_lines(server, "player ")[0].split()[1]

    width, height = window.size()
    rng = random.Random(1)
    samples = []
    start = time.monotonic()
    next_sample = start
    while time.monotonic() - start < minutes * 60:
        check(client.process.poll() is None, "the client ended during the match:\n" + client.err()[-3000:])
        check(server.process.poll() is None, "the server ended during the match:\n" + server.err()[-3000:])
        if time.monotonic() >= next_sample:
            samples.append((time.monotonic() - start, resident_mb(client.process.pid)))
            print(f"soak: {samples[-1][0] / 60:5.1f} min, client {samples[-1][1]:.0f} MB", flush=True)
            next_sample += 30
        # Somewhere inside, away from the edges that pan the camera.
        window.move_to(rng.randrange(150, width - 150), rng.randrange(150, height - 150))
        action = rng.random()
        if action < 0.5:
            window.hold(2, 0.3)  # move there, or attack the enemy under the cursor
        elif action < 0.9:
            window.hold_key(rng.choice("qewr"), 0.2)
        else:
            window.hold_key("space", 0.5)  # back to the champion
        time.sleep(rng.uniform(1.0, 4.0))

    commands = server_lines(server, f"command from player {client_id}:")
    check(commands, "the server saw no command from the player")
    window.hold_key("Escape", 0.3)
    wait_for(lambda: road.shot(window, "menu").lit(640, 658), "the main menu after Escape", timeout=60)
    window.click(774, 660)  # Quit
    check(client.wait_exit(timeout=120) == 0, "the client did not exit with 0")
    server.stop()
    ended = "match ended" in server.out()
    print(f"soak: {minutes} min of match, {len(commands)} commands from the player, "
          f"match {'ended' if ended else 'still running'}; client memory "
          f"{samples[0][1]:.0f} MB at the start, {min(s for _, s in samples):.0f}-{max(s for _, s in samples):.0f} MB, "
          f"{samples[-1][1]:.0f} MB at the end")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--xclose", required=True)
    parser.add_argument("--minutes", type=float, default=10)
    args = parser.parse_args()
    road = Road(args)
    ok = False
    try:
        soak(road, args.minutes)
        for program in road.programs:
            program.stop()
        reports = road.sanitizer_reports()
        check(not reports, "sanitizer reports:\n" + "\n".join(reports[:40]))
        ok = True
    except Failure as failure:
        print("FAILED:", failure)
    finally:
        road.finish(ok)
    print("soak passed" if ok else "soak failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
