"""End-to-end roads through the game, played with the mouse and keyboard under X.

Usage: play.py ROAD --game-dir DIR --xclose PATH [--netsim PATH]
Each road starts what it needs in a fresh game folder and ends everything it started."""
import argparse
import math
import os
import re
import signal
import subprocess
import sys
import time

from desktop import Failure, GameWindow, PrivateDisplay, Program, Screenshot, game_folder, remove_folder, wait_for

CLIENT = "./vantrel-moba"
DEFAULT_SETTINGS = "window_mode=1\nvideo_mode=1024x768\nmaster_volume=1.000000\n"
# A LAN search from the server browser asks only loopback, never the network's broadcast address.
CLIENT_ENV = {"ALSOFT_DRIVERS": "null", "LIBGL_ALWAYS_SOFTWARE": "1", "VANTREL_LAN_QUERY": "127.0.0.1"}


def check(condition, message):
    if not condition:
        raise Failure(message)


class Road:
    def __init__(self, args):
        self.args = args
        self.folder = game_folder(args.game_dir, DEFAULT_SETTINGS)
        self.programs = []
        self.shots = 0
        self.extra_folders = []  # of further clients, removed with the road's

    def start_client(self, *options):
        client = Program([CLIENT, *options], self.folder, CLIENT_ENV, name="client")
        self.programs.append(client)
        return client

    def start_server(self, *options, address="127.0.0.1"):
        server = Program(["./vantrel-server", "--bind", address, *options], self.folder, name="server")
        self.programs.insert(0, server)  # stopped last, after the client
        server.wait_for_line("listening on port")
        return server

    def start_netsim(self, listen, target, *options):
        """The lossy relay, bounded to a little less than the road's time limit."""
        relay = Program([self.args.netsim, "--listen", listen, "--server", target, "--seconds", "170",
                         *map(str, options)], self.folder, name="netsim")
        self.programs.append(relay)
        relay.wait_for_line("netsim: relaying")
        return relay

    def window(self, client):
        client.wait_for_line("Starting main game loop")
        return GameWindow(client.process.pid, self.args.xclose)

    def shot(self, window, label):
        self.shots += 1
        path = os.path.join(self.folder, f"{self.shots:02d}-{label}.png")
        return Screenshot(window, path)

    def settings(self):
        with open(os.path.join(self.folder, "settings.cfg")) as f:
            return f.read()

    def sanitizer_reports(self):
        """Lines of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer reports."""
        reports = []
        for program in self.programs:
            for line in program.err().splitlines():
                if "Sanitizer" in line or "runtime error:" in line:
                    reports.append(f"{program.name}: {line}")
        return reports

    def finish(self, ok):
        for program in reversed(self.programs):
            program.stop()
        if ok and not os.environ.get("VANTREL_E2E_KEEP"):
            remove_folder(self.folder)
            for folder in self.extra_folders:
                remove_folder(folder)
        else:
            print("kept for inspection:", self.folder)


def road_menus(road):
    """Main menu, settings (window mode and resolution), server browser, quit."""
    client = road.start_client()
    window = road.window(client)
    # The main menu's Quit button (624, 618, 300 x 80) shows once loading has finished: its left
    # stud lies 16 pixels in, at half height.
    wait_for(lambda: road.shot(window, "menu").lit(640, 658), "the main menu")

    window.click(774, 220)  # Settings
    # The window-mode selector's white frame at (140, 60), 200 x 30.
    def settings_shown():
        shot = road.shot(window, "settings")
        return shot.lit(140, 75) and not shot.lit(141, 75)
    wait_for(settings_shown, "the settings menu")
    window.click(150, 75)  # left half: Borderless -> Windowed
    window.click(180, 45)  # opens the resolution list
    shot = road.shot(window, "settings-list")
    check(shot.pixel(135, 65) != (0, 0, 0), "the resolution list did not open")
    window.click(180, 70)  # the first display mode
    client.wait_for_line("[DIRECT3D]: new dimension ")
    width, height = wait_for(lambda: window.size() if window.size() != (1024, 768) else None, "the resize")
    # Back follows the new size.
    window.click(width - 250, height - 110)
    wait_for(lambda: road.shot(window, "menu-resized").lit(width - 384, height - 110), "the main menu again")

    window.click(width - 250, 90)  # Server Browser
    wait_for(lambda: not road.shot(window, "browser").lit(width - 384, 220), "the server browser")
    window.click(200, 90)  # Refresh
    window.click(380, 60)  # the Lan servers checkbox
    shot = road.shot(window, "browser-clicked")
    check(shot.lit(380, 60), "the checkbox did not tick")
    window.click(width - 250, height - 110)  # Back
    wait_for(lambda: road.shot(window, "menu-last").lit(width - 384, 220), "the main menu after the browser")

    # Quit sits where Back was: a deliberate click without moving the pointer must reach it.
    window.settle()
    window.click_here()
    check(client.wait_exit() == 0, "the client did not exit with 0")
    out = client.out()
    check("Game loop has been stopped." in out, "no 'Game loop has been stopped.'")
    check(out.rstrip().endswith("Stopping Vantrel's MOBA Game."), "no closing line")
    settings = road.settings()
    check("window_mode=0\n" in settings, "window mode not saved: " + settings)
    check(f"video_mode={width}x{height}\n" in settings, "video mode not saved: " + settings)


def road_no_server(road):
    """-connect to a port where nothing listens: the connecting screen stays until the window closes."""
    client = road.start_client("-connect", "127.0.0.1")
    window = road.window(client)
    time.sleep(2)
    shot = road.shot(window, "connecting")
    # "Connecting to 127.0.0.1..." is centred in the 200 x 200 box at (412, 284).
    check(any(shot.lit(x, y) for y in range(368, 402, 2) for x in range(420, 610, 3)), "no connecting text")
    check(client.process.poll() is None, "the client ended")
    window.close()
    check(client.wait_exit() == 0, "the client did not exit with 0")
    check("Game loop has been stopped." in client.out(), "no 'Game loop has been stopped.'")


def road_missing_archive(road):
    """A game folder without Maps/Map1.pak ends with the archive's error and exit code 0."""
    os.unlink(os.path.join(road.folder, "Maps"))
    client = road.start_client()
    check(client.wait_exit() == 0, "the client did not exit with 0")
    check("error :(: Could not load content of file <Maps/Map1.pak>" in client.err(),
          "unexpected error output: " + client.err())


def ground_point(px, py, width, height, camera):
    """Where the mouse ray through pixel (px, py) meets the ground, for the game camera
    (pitch -60 degrees, vertical field of view 59 degrees) at the given position."""
    half = math.tan(math.radians(59) / 2)
    x = (2 * px / width - 1) * half * width / height
    y = (1 - 2 * py / height) * half
    a = math.radians(-60)
    dx, dy, dz = x, y * math.cos(a) + math.sin(a), y * math.sin(a) - math.cos(a)
    t = -camera[1] / dy
    return camera[0] + t * dx, camera[2] + t * dz


def server_lines(server, prefix):
    return [line for line in server.out().splitlines() if line.startswith(prefix)]


# The champions' cards in a 1024 x 768 window: 157 wide, 172.8 apart from x 317, from y 115
# to 352; their centres, in the order of the roster.
CARD_CENTRES = {"Knight": (396, 233), "Archer": (569, 233), "Mage": (742, 233), "Brute": (915, 233)}


def pick_champion(road, server, window):
    """Clicks a champion other than the first (the Mage unless a bot of the player's team, slot
    3's, has it) and waits for the server's line of that pick."""
    for attempt in range(6):
        taken = {line.split()[-1] for line in server.out().splitlines()
                 if line.startswith("bot of slot ") and int(line.split()[3]) % 2 == 1}
        choice = next(name for name in ("Mage", "Archer", "Brute") if name not in taken)
        window.click(*CARD_CENTRES[choice])
        try:
            server.wait_for_line(f"picked {choice} in slot 3", timeout=2)
            road.shot(window, "select-picked")
            return choice
        except Failure:
            if attempt == 5:
                raise


def start_quick_match(road, *server_options):
    """A server without character select and a client that takes slot 0 and readies, which starts
    the match at once against nine bots. Returns the server, the client and its window."""
    server = road.start_server("--skip-select", *server_options)
    client = road.start_client("-connect", "127.0.0.1")
    window = road.window(client)
    server.wait_for_line("took slot 0")
    window.settle()  # the lobby has just opened
    window.click(250, 660)  # Ready starts the match at once
    server.wait_for_line("match started")
    return server, client, window


def enter_match(road, server, window):
    """Lobby (take slot 3, ready) and character select (lock in) into the match; returns the
    player's id in the server's log."""
    server.wait_for_line("took slot 0")
    # 1024 x 768: slots 437 x 65, columns at x 50 and 537, rows every 75 from y 50.
    wait_for(lambda: road.shot(window, "lobby").pixel(100, 80)[0] > 200, "the player's red slot")
    window.click(700, 160)  # slot 3
    server.wait_for_line("took slot 3")
    wait_for(lambda: road.shot(window, "lobby-moved").pixel(600, 140)[0] > 200, "the player in slot 3")
    check(road.shot(window, "lobby-moved").pixel(100, 80) == road.shot(window, "again").pixel(100, 80),
          "unexpected lobby flicker")
    window.click(250, 660)  # Ready
    server.wait_for_line(" ready")
    server.wait_for_line("character select started")
    pick_champion(road, server, window)
    # Lock In at (362, 618), 300 x 80; again if the screen had not switched yet (a slow or
    # lossy link). The roads give character select 10 s: a lock-in starts the match at once.
    for attempt in range(3):
        window.click(512, 660)
        try:
            server.wait_for_line("locked in", timeout=3)
            break
        except Failure:
            if attempt == 2:
                raise
    server.wait_for_line("match started")
    return server_lines(server, "player ")[0].split()[1]


def moves_and_casts(road, server, window, client_id):
    """Moves to two ground points, casts Q and E, stops: the server logs each command."""
    # Moves: two ground points 200 pixels apart lie as far apart on the ground as the camera says.
    width, height = window.size()
    for px in (400, 600):
        window.move_to(px, 400)
        window.hold(2, 0.4)
    def move_targets():
        moves = server_lines(server, f"command from player {client_id}: move")
        return sorted({tuple(float(v) for v in line.split()[-2:]) for line in moves})

    # On a lossy link the second order may still be on its way when the first is logged.
    try:
        targets = wait_for(lambda: len(move_targets()) >= 2 and move_targets(), "moves to two points")
    except Failure:
        targets = move_targets()
    check(len(targets) >= 2, "expected moves to two points: " + repr(targets))
    camera = (0.0, 1500.0, 0.0)
    expected = ground_point(600, 400, width, height, camera)[0] - ground_point(400, 400, width, height, camera)[0]
    measured = targets[-1][0] - targets[0][0]
    check(abs(measured - expected) < 5 and abs(targets[-1][1] - targets[0][1]) < 5,
          f"move targets {targets} do not lie {expected:.1f} apart along x")

    window.move_to(700, 450)
    for key in ("q", "e", "s"):  # the match reads held keys in its update
        window.hold_key(key, 0.3)
    server.wait_for_line(f"command from player {client_id}: cast 0 at")
    server.wait_for_line(f"command from player {client_id}: cast 2 at")
    server.wait_for_line(f"command from player {client_id}: stop")
    road.shot(window, "casts")


def minimap_clicks(road, server, window, client_id):
    """The minimap in the bottom-right corner: the middle button on its middle orders moves to the
    map's middle (the navigation mesh spans x 0..6000, z -6000..0), not to the ground under it;
    a left click on its far-left corner turns the view to that corner of the map."""
    width, height = window.size()
    size = round(200 * height / 768)
    left, top = width - size, height - size

    def moves():
        return [tuple(float(v) for v in line.split()[-2:])
                for line in server_lines(server, f"command from player {client_id}: move")]
    before = len(moves())
    window.move_to(left + size // 2, top + size // 2)
    window.hold(2, 0.3)
    wait_for(lambda: len(moves()) > before, "a move ordered on the minimap")
    for x, z in moves()[before:]:
        check(abs(x - 3000) < 60 and abs(z + 3000) < 60, f"the minimap's middle ordered a move to {x} {z}")

    # The champion (slot 3, the right team) stands near its base, at the minimap's bottom right.
    spots = [(x, y) for x in range(100, 900, 200) for y in range(120, 480, 120)]
    window.move_to(512, 300)
    shot = road.shot(window, "minimap-before")
    seen = [shot.pixel(x, y) for x, y in spots]
    window.click(left + 10, top + 10)
    window.move_to(512, 300)
    time.sleep(0.3)
    shot = road.shot(window, "minimap-clicked")
    changed = sum(1 for (x, y), old in zip(spots, seen) if max(abs(a - b) for a, b in zip(shot.pixel(x, y), old)) > 30)
    check(changed >= len(spots) // 2, f"the view hardly changed after a click on the minimap ({changed} of {len(spots)})")


def buy_item(road, server, window, client_id):
    """P opens the shop (the champion stands on its fountain); a click on the Long Sword, the first
    basic item, buys it: the server logs the command and the purchase; P closes the shop."""
    unit = next(line.split()[4].rstrip(",") for line in server_lines(server, f"player {client_id} controls unit"))
    window.move_to(512, 300)
    window.hold_key("p", 0.3)
    road.shot(window, "shop")
    # 1024 x 768: the shop's first basic item row, name and price, around (350, 225).
    for attempt in range(3):
        window.click(350, 225)
        try:
            server.wait_for_line(f"command from player {client_id}: buy item 0", timeout=3)
            break
        except Failure:
            if attempt == 2:
                raise
    server.wait_for_line(f"champion {unit} bought Long Sword")
    road.shot(window, "bought")
    window.hold_key("p", 0.3)


def leave_and_quit(road, window, client):
    """Escape back to the main menu, then Quit: the client exits with 0."""
    window.hold_key("Escape", 0.3)
    wait_for(lambda: road.shot(window, "menu").lit(640, 658), "the main menu after Escape")
    window.click(774, 660)  # Quit
    check(client.wait_exit() == 0, "the client did not exit with 0")
    check("Game loop has been stopped." in client.out(), "no 'Game loop has been stopped.'")


def road_match(road):
    """-connect, lobby (take a slot, ready), character select (pick a champion other than the
    first, lock in), the match: an item bought in the shop, moves, casts, stop, camera, the
    minimap's clicks, Escape back to the main menu, Quit."""
    server = road.start_server("--select-ms", "10000")
    client = road.start_client("-connect", "127.0.0.1")
    window = road.window(client)
    client.wait_for_line("connected to server")
    client_id = enter_match(road, server, window)

    # The clock runs at the top centre.
    time.sleep(2)
    window.move_to(512, 300)  # the cursor inside, away from the edges
    window.hold_key("space", 0.5)  # centre the camera on the champion
    shot = road.shot(window, "match")
    check(any(shot.lit(x, 20) for x in range(480, 545, 2)), "no clock")

    buy_item(road, server, window, client_id)
    moves_and_casts(road, server, window, client_id)
    minimap_clicks(road, server, window, client_id)
    leave_and_quit(road, window, client)


# The lossy roads: (loss, delay ms, jitter ms, stalls) each way through netsim, and the share of
# client frames with nothing new to show that each may have at most. A stall stops the client
# for STALL_SECONDS (SIGSTOP), as a machine under load does: the server waits, the client catches up.
LOSSY_LINKS = {"0": (0.0, 0, 0, 0), "2": (0.02, 80, 20, 0), "5": (0.05, 80, 20, 0), "stall": (0.02, 80, 20, 2)}
LOSSY_EMPTY_SHARE = {"0": 0.003, "2": 0.003, "5": 0.01, "stall": 0.01}
LOSSY_MATCH_SECONDS = 45  # in the match after the casts, playback measured throughout
STALL_SECONDS = 4
UNKNOWN_UNIT = re.compile(r"for object that does not exist|unknown object")


def road_match_lossy(road, link):
    """The match road through netsim: the client joins 127.0.0.2, which relays to the server on
    127.0.0.3 with losses, delays and duplicates each way. Every command reaches the server; then
    the player stays in the match, and the client's playback line gives the share of its frames
    that had no new state to show, judged against the link's limit. Not one line may speak of a
    unit the client does not have, and the connection holds through the stalls."""
    loss, delay, jitter, stalls = LOSSY_LINKS[link]
    server = road.start_server("--select-ms", "10000", address="127.0.0.3")
    relay = road.start_netsim("127.0.0.2:23119", "127.0.0.3:23119", "--loss", loss, "--delay", delay,
                              "--jitter", jitter, "--duplicate", 0.01 if loss else 0, "--seed", 1)
    client = road.start_client("-connect", "127.0.0.2")
    window = road.window(client)
    client.wait_for_line("connected to server", timeout=60)
    client_id = enter_match(road, server, window)
    time.sleep(2)
    window.move_to(512, 300)
    window.hold_key("space", 0.5)
    moves_and_casts(road, server, window, client_id)

    window.move_to(512, 300)
    quiet = LOSSY_MATCH_SECONDS - stalls * STALL_SECONDS
    for _ in range(stalls):
        time.sleep(quiet / (stalls + 1))
        client.process.send_signal(signal.SIGSTOP)
        time.sleep(STALL_SECONDS)
        client.process.send_signal(signal.SIGCONT)
    time.sleep(quiet / (stalls + 1))
    check(client.process.poll() is None and "disconnected" not in client.out(), "the client lost the server")
    check(not re.search(r"player \d+ left", server.out().split("match started", 1)[-1]), "the server let the client go")
    leave_and_quit(road, window, client)

    line = wait_for(lambda: [l for l in client.out().splitlines() if l.startswith("Playback: ")], "the playback line")[0]
    numbers = re.match(r"Playback: (\d+) of (\d+) frames empty in ([\d.]+) s of match, (\d+) server frames played", line)
    check(numbers, "unexpected playback line: " + line)
    empty, frames, seconds, played = (float(v) for v in numbers.groups())
    relay.stop()
    counts = [l for l in relay.out().splitlines() if l.startswith("netsim: client->server")]
    traffic = [l for l in client.out().splitlines() if l.startswith("Traffic: ")]
    print(f"link {link}: loss {loss * 100:.0f} %, delay {delay} +- {jitter} ms, {stalls} stalls: "
          f"{empty / max(frames, 1) * 100:.2f} % of client frames empty, {frames / seconds:.0f} client frames a second")
    print(line)
    print(traffic[0] if traffic else "no traffic line")
    print(counts[0] if counts else "netsim printed no counts")
    unknown = [l for l in client.out().splitlines() + client.err().splitlines() if UNKNOWN_UNIT.search(l)]
    check(not unknown, f"{len(unknown)} lines about units the client does not have, the first: {unknown[:1]}")
    # Frames kept arriving: the server runs 60 frames a second; half of them is plenty of margin.
    check(seconds >= LOSSY_MATCH_SECONDS and played >= 30 * seconds, "frames stopped arriving: " + line)
    check(empty <= LOSSY_EMPTY_SHARE[link] * frames,
          f"{empty:.0f} of {frames:.0f} client frames empty, more than {LOSSY_EMPTY_SHARE[link] * 100:.1f} %")


# Features without the state stream and rejoining: the roster, names and chat, the fog.
ORIGINAL_STREAM_FEATURES = "7"


def road_original_peers(road):
    """A match each way between our side and one that knows only the original state messages:
    our client against a server that never offers the stream, then a client that never asks for
    it against our server. Each plays a match (moves, casts, a while of playback) with nothing
    said of a unit it does not have."""
    for server_options, client_options in ((["--features", ORIGINAL_STREAM_FEATURES], []),
                                           ([], ["-features", ORIGINAL_STREAM_FEATURES])):
        server = road.start_server("--select-ms", "10000", *server_options)
        client = road.start_client("-connect", "127.0.0.1", *client_options)
        window = road.window(client)
        client.wait_for_line("connected to server")
        client_id = enter_match(road, server, window)
        check(f"player {client_id} knows features {ORIGINAL_STREAM_FEATURES}" in server.out(),
              "the Hello did not settle on the original state messages")
        time.sleep(2)
        window.move_to(512, 300)
        window.hold_key("space", 0.5)
        moves_and_casts(road, server, window, client_id)
        window.move_to(512, 300)
        time.sleep(10)
        leave_and_quit(road, window, client)
        check(any(l.startswith("Playback: ") for l in client.out().splitlines()), "no playback line")
        unknown = [l for l in client.out().splitlines() + client.err().splitlines() if UNKNOWN_UNIT.search(l)]
        check(not unknown, f"{len(unknown)} lines about units the client does not have, the first: {unknown[:1]}")
        server.stop()  # the port is free for the next server


def road_match_end(road):
    """The player idles while the bots play with buildings at 1 % health: the match ends by itself,
    the banner shows, and Continue returns to the main menu. No unit is ever unknown."""
    server, client, window = start_quick_match(road, "--building-health", "1")
    window.move_to(512, 300)  # inside, away from the edges
    server.wait_for_line("match ended: team", timeout=330)
    # The banner's black box (312, 274, 400 x 80) with the Continue button (362, 384, 300 x 80)
    # under it: the box's corners and the button's left stud, 16 pixels in.
    def banner_shown():
        shot = road.shot(window, "banner")
        return shot.pixel(316, 278) == (0, 0, 0) and shot.pixel(708, 350) == (0, 0, 0) and shot.lit(378, 424)
    wait_for(banner_shown, "the Victory or Defeat banner")
    check_scores(road, server, client, window)
    window.click(512, 424)  # Continue
    wait_for(lambda: road.shot(window, "menu").lit(640, 658), "the main menu after Continue")
    window.click(774, 660)  # Quit
    check(client.wait_exit() == 0, "the client did not exit with 0")
    unknown = [l for l in (client.err() + client.out()).splitlines() if "does not exist" in l or "unknown object" in l]
    check(not unknown, f"{len(unknown)} lines about unknown units, the first: {unknown[:1]}")


def score_of(line):
    """(slot, "K/D/A", minions) of a server's "score:" or a client's "scoreboard:" line."""
    words = line.split()
    return int(words[2]), words[-3], int(words[-1])


def check_scores(road, server, client, window):
    """The kill feed showed a line for each kill the server logged, and the scoreboard (Tab held)
    agrees with the server's final scores, slot by slot."""
    # The server's line is the feed's sentence with what only the log tells after it (the
    # assists, first blood, the building's team); the feed's announcements ("First blood!",
    # "Double kill!") and the match's end are lines of their own.
    kills = [re.split(r", assisted by | \(", line[len("kill: "):])[0] for line in server_lines(server, "kill: ")]
    check(kills, "the server logged no kill in a whole match")

    def feed():
        return [line[len("kill feed: "):] for line in client_lines(client, "kill feed: ")
                if not line.endswith("!") and line[len("kill feed: "):] not in ("Victory", "Defeat")]
    wait_for(lambda: len(feed()) >= len(kills), "the kill feed's lines")
    check(feed() == kills, f"the kill feed {feed()} differs from the server's kills {kills}")
    window.focus()
    subprocess.run(["xdotool", "keydown", "Tab"], check=True)
    rows = wait_for(lambda: client_lines(client, "scoreboard: slot"), "the scoreboard's rows")
    road.shot(window, "scoreboard")
    subprocess.run(["xdotool", "keyup", "Tab"], check=True)
    expected = sorted(score_of(line) for line in server_lines(server, "score: slot"))
    shown = sorted(score_of(line) for line in rows)
    check(expected and shown == expected, f"the scoreboard {shown} differs from the server's scores {expected}")


def road_server_lost(road):
    """The server stops in the middle of the match: the client stays up and shows "Connecting",
    which Escape leaves for the main menu."""
    server, client, window = start_quick_match(road)
    time.sleep(2)
    server.stop()
    client.wait_for_line("disconnected from server", timeout=60)
    time.sleep(1)
    shot = road.shot(window, "lost")
    check(any(shot.lit(x, y) for y in range(40, 60) for x in range(5, 95, 2)), "no 'Connecting' text")
    window.move_to(300, 300)
    window.hold_key("Escape", 0.3)
    wait_for(lambda: road.shot(window, "menu-after-lost").lit(640, 658), "the main menu after Escape")
    # Still responsive: it takes a close request.
    window.close()
    check(client.wait_exit() == 0, "the client did not exit with 0")


def road_lan(road):
    """A server on 127.0.0.1 is found from the server browser ("Lan servers" ticked, Refresh; the
    client asks only 127.0.0.1) and a click on its row reaches its lobby."""
    server = road.start_server("--name", "LAN road server")
    check("answering LAN searches on port 23120" in server.out(),
          "the server does not answer LAN searches: " + server.out())
    client = road.start_client()
    window = road.window(client)
    wait_for(lambda: road.shot(window, "menu").lit(640, 658), "the main menu")
    window.click(774, 90)  # Server Browser
    wait_for(lambda: not road.shot(window, "browser").lit(640, 220), "the server browser")
    # The X display may be shared with other test runs, which can take a click away: each step
    # is clicked again (at most twice more) until the screen shows it.
    def click_until(x, y, shown, what):
        for _ in range(3):
            window.click(x, y)
            try:
                return wait_for(shown, what, timeout=3)
            except Failure:
                pass
        raise Failure("timed out waiting for " + what)
    click_until(380, 60, lambda: road.shot(window, "lan-ticked").lit(380, 60), "the ticked checkbox")
    # Refresh; the first row (370, 90, 560 x 30) has a grey frame, whose left edge shows once the
    # server has answered.
    def row_shown():
        shot = road.shot(window, "lan-row")
        return any(shot.lit(x, 105) for x in (369, 370, 371))
    click_until(200, 90, row_shown, "the server's row")
    check(server_lines(server, "player ") == [], "a player joined before the row was clicked")
    # The row; a second click would land on the connecting screen or the player's own slot.
    click_until(500, 105, lambda: "took slot 0" in server.out(), "the player taking slot 0")
    client.wait_for_line("connected to server")
    wait_for(lambda: road.shot(window, "lobby").pixel(100, 80)[0] > 200, "the player's red slot in the lobby")
    window.close()
    check(client.wait_exit() == 0, "the client did not exit with 0")


def reddish_in_row(shot, y, x0, x1):
    """Whether the screenshot has a light red pixel (text of the colour 1, 0.4, 0.4) in row y
    between x0 and x1 of the window."""
    ox, oy = shot.origin
    out = subprocess.run(["convert", shot.path, "-crop", f"{x1 - x0}x1+{ox + x0}+{oy + y}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    for match in re.finditer(r"\((\d+),(\d+),(\d+)", out):
        r, g, b = (int(v) for v in match.groups())
        if r > 150 and g < r - 60 and b < r - 60:
            return True
    return False


def record_short_match(road, seconds=6):
    """A match of a few seconds against bots, left with Escape: the client records it. Returns
    the client, its window and the replay's path in the game folder."""
    server = road.start_server("--select-ms", "10000")
    client = road.start_client("-connect", "127.0.0.1")
    window = road.window(client)
    client.wait_for_line("connected to server")
    enter_match(road, server, window)
    client.wait_for_line("Recording replay ")
    path = re.search(r"Recording replay (\S+)", client.out()).group(1)
    time.sleep(seconds)
    window.move_to(512, 300)
    window.hold_key("Escape", 0.3)
    wait_for(lambda: road.shot(window, "menu").lit(640, 658), "the main menu after Escape")
    return client, window, os.path.join(road.folder, path)


def road_replays(road):
    """A short match, Escape, Replays: the newest replay first, a damaged one below it that
    cannot be played (the line on standard error and over the list), then the newest played
    with its time bar, paused with Space, Escape back to the main menu."""
    client, window, path = record_short_match(road)
    check(os.path.getsize(path) > 1000, "the replay file is nearly empty")
    broken = os.path.join(road.folder, "replays", "broken.vrp")
    with open(broken, "wb") as f:
        f.write(b"not a replay at all")
    os.utime(broken, (time.time() - 3600, time.time() - 3600))  # an hour old: the second row

    window.click(774, 350)  # Replays, below Settings
    # Rows of 520 x 30 from (50, 90): their grey frames.
    wait_for(lambda: road.shot(window, "replays").lit(50, 135), "two rows in the replay list")
    window.click(200, 135)  # the damaged one
    client.wait_for_line("Cannot play broken.vrp: not a replay file", stream="err")
    wait_for(lambda: reddish_in_row(road.shot(window, "replays-message"), 65, 50, 1000), "the message over the list")

    window.click(200, 105)  # the newest
    client.wait_for_line("Playing replay " + os.path.basename(path))
    window.move_to(512, 300)
    # The time bar along the bottom (768 - 20): its elapsed part fills from the left.
    time.sleep(2)
    shot = road.shot(window, "replay")
    check(shot.pixel(3, 758) != (0, 0, 0), "no elapsed part in the time bar")
    check(any(shot.lit(x, 20) for x in range(480, 545, 2)), "no match clock in the replay")
    window.press("space")
    window.hold_key("Escape", 0.3)
    wait_for(lambda: road.shot(window, "menu-after-replay").lit(640, 658), "the main menu after the replay")
    window.click(774, 660)  # Quit
    check(client.wait_exit() == 0, "the client did not exit with 0")


def road_replay_screenshots(road):
    """Two runs of -replay with a fixed frame step, each pausing itself at the same match time:
    the two screenshots are identical, pixel for pixel. Escape then ends at the main menu."""
    client, window, path = record_short_match(road, seconds=5)
    window.click(774, 660)  # Quit
    check(client.wait_exit() == 0, "the recording client did not exit with 0")
    shots = []
    # The two playbacks are compared over the whole screen: they run on a display of their own.
    with PrivateDisplay():
        for run in range(2):
            # The pointer rests inside the screen, away from the window's edges, before the client
            # starts: the edges do not pan.
            subprocess.run(["xdotool", "mousemove", "512", "300"], check=True)
            viewer = Program([CLIENT, "-replay", path, "-frame-step", "16.666667", "-replay-pause-at", "3000"],
                             road.folder, CLIENT_ENV, name=f"viewer-{run}")
            road.programs.append(viewer)
            viewer_window = road.window(viewer)
            viewer.wait_for_line("Replay paused at 3000 ms", timeout=120)
            time.sleep(1.0)
            shots.append(road.shot(viewer_window, f"paused-{run}").path)
            if run == 1:
                viewer_window.hold_key("Escape", 0.3)
                wait_for(lambda: road.shot(viewer_window, "menu-after").lit(640, 658), "the main menu after Escape")
            viewer_window.close()
            check(viewer.wait_exit() == 0, "the replaying client did not exit with 0")
    result = subprocess.run(["compare", "-metric", "AE", shots[0], shots[1], os.path.join(road.folder, "diff.png")],
                            capture_output=True, text=True)
    differing = result.stderr.strip()
    check(differing == "0", f"{differing} pixels differ between the two playbacks")


def client_lines(client, prefix):
    return [line for line in client.out().splitlines() if line.startswith(prefix)]


def say(window, text):
    """Enter opens the chat line, the text is typed, Enter sends it."""
    window.focus()
    window.press("Return")
    window.type(text)
    window.press("Return")


def set_name_in_settings(road, window, name):
    """Main menu, Settings, the Name field: its old text erased, the name typed, Enter keeps it."""
    window.click(774, 220)  # Settings
    time.sleep(1)
    window.click(*SETTINGS_NAME_FIELD)
    window.focus()
    window.press("End")
    for _ in range(20):
        window.press("BackSpace")
    window.type(name)
    window.press("Return")
    road.shot(window, "settings-name")
    window.click(1024 - 250, 768 - 110)  # Back
    wait_for(lambda: road.shot(window, "menu-named").lit(640, 658), "the main menu after the settings")


# The settings menu's Name field at 1024 x 768 (its middle).
SETTINGS_NAME_FIELD = (240, 145)


def road_players(road):
    """Three players on one server, each window beside the others on a wide private display. Den
    names himself in the settings menu; the second player's settings also say "Den", so the
    server calls him "Den 2" and puts him on Den's team; Ola plays on the other team. They chat
    in the lobby (everyone reads it) and in the match: Den's team line reaches Den 2 and never
    Ola, his "/all" line reaches everybody."""
    with PrivateDisplay("3100x800"):
        subprocess.run(["xdotool", "mousemove", "512", "300"], check=True)
        den = road.start_client()
        den_window = road.window(den)
        wait_for(lambda: road.shot(den_window, "menu").lit(640, 658), "the main menu")
        set_name_in_settings(road, den_window, "Den")
        den_window.click(774, 660)  # Quit: the name is saved with the settings
        check(den.wait_exit() == 0, "the naming client did not exit with 0")
        check("player_name=Den\n" in road.settings(), "the name was not saved: " + road.settings())

        server = road.start_server("--select-ms", "4000")
        den = road.start_client("-connect", "127.0.0.1")
        den_window = road.window(den)
        server.wait_for_line("took slot 0")
        server.wait_for_line('is named "Den"')
        # The other two play from folders of their own, with their own settings, their windows
        # beside Den's. Den 2 takes slot 2, Den's team, before Ola joins the other team in slot 1.
        def join(name, x):
            folder = game_folder(road.args.game_dir, DEFAULT_SETTINGS + f"player_name={name}\n")
            road.extra_folders.append(folder)
            client = Program([CLIENT, "-connect", "127.0.0.1"], folder, CLIENT_ENV, name=name.lower())
            road.programs.append(client)
            window = road.window(client)
            window.place(x, 0)
            return client, window
        den2, den2_window = join("Den", 1040)
        server.wait_for_line('is named "Den 2"')
        den2_window.settle()  # the lobby has just opened
        for attempt in range(3):
            den2_window.click(250, 160)  # slot 2: the left column's second row
            try:
                server.wait_for_line("took slot 2", timeout=3)
                break
            except Failure:
                if attempt == 2:
                    raise
        ola, ola_window = join("Ola", 2080)
        server.wait_for_line('is named "Ola"')
        road.shot(den_window, "lobby-names")

        say(den_window, "hello lobby")
        for client in (den, den2, ola):
            client.wait_for_line("chat: Den (all): hello lobby")
        road.shot(ola_window, "lobby-chat")

        ola_window.settle()
        for window in (den_window, den2_window, ola_window):
            window.click(250, 660)  # Ready
        server.wait_for_line("match started", timeout=30)
        time.sleep(3)

        say(den_window, "hi team")
        den2.wait_for_line("chat: Den (team): hi team")
        say(den_window, "/all gl hf")
        for client in (den, den2, ola):
            client.wait_for_line("chat: Den (all): gl hf")
        check(not any("hi team" in line for line in ola.out().splitlines()),
              "a team line reached the other team")
        den_window.move_to(512, 300)
        den_window.hold_key("space", 0.5)
        road.shot(den_window, "match-chat")
        den_window.focus()
        subprocess.run(["xdotool", "keydown", "Tab"], check=True)
        time.sleep(0.8)
        road.shot(den_window, "scoreboard")
        subprocess.run(["xdotool", "keyup", "Tab"], check=True)
        rows = client_lines(den, "scoreboard: slot")
        check(any('"Den 2"' in row for row in rows) and any('"Ola"' in row for row in rows),
              "the scoreboard lacks the players: " + repr(rows))


FOG_MATCH_SECONDS = 300
FOG_MATCH_BYTES_PER_SECOND = 10_000  # a match against bots, on average


def road_fog(road):
    """Five minutes of a match against nine bots from slot 0 (team 0), recorded by the client,
    which idles on its base while the bots fight; fogcheck then reads the replay: the client was
    told of no enemy unit and no effect outside its team's sight, and of enemies within it."""
    server, client, window = start_quick_match(road)
    client.wait_for_line("Recording replay ")
    path = os.path.join(road.folder, re.search(r"Recording replay (\S+)", client.out()).group(1))
    window.move_to(512, 300)  # inside, away from the edges
    time.sleep(FOG_MATCH_SECONDS / 2)
    road.shot(window, "base-in-fog")
    window.click(1024 - 100, 768 - 100)  # the minimap's middle: the view turns there
    window.move_to(512, 300)
    time.sleep(FOG_MATCH_SECONDS / 2)
    road.shot(window, "middle-in-fog")
    window.hold_key("Escape", 0.3)
    wait_for(lambda: road.shot(window, "menu").lit(640, 658), "the main menu after Escape")
    result = subprocess.run([road.args.fogcheck, path], capture_output=True, text=True)
    print(result.stdout.strip())
    check(result.returncode == 0, "fogcheck found messages out of sight:\n" + result.stdout + result.stderr)
    spawns = int(re.search(r"(\d+) enemy spawns", result.stdout).group(1))
    check(spawns > 0, "the client was told of no enemy in five minutes")
    # What the match cost the client's network: game packets, without the transport's headers.
    traffic = wait_for(lambda: re.search(r"Traffic: (\d+) bytes in (\d+) packets received in ([\d.]+) s",
                                         client.out()), "the traffic line")
    received, packets, seconds = int(traffic.group(1)), int(traffic.group(2)), float(traffic.group(3))
    print(f"received {received / seconds / 1000:.1f} KB/s in {packets / seconds:.0f} packets a second "
          f"over {seconds:.0f} s of match")
    check(received <= FOG_MATCH_BYTES_PER_SECOND * seconds,
          f"the client received {received / seconds:.0f} bytes a second, more than {FOG_MATCH_BYTES_PER_SECOND}")


# The main menu's "Rejoin match" (624, 440, 300 x 80 at 1024 x 768, above Quit): its left stud.
REJOIN_BUTTON = (774, 480)
REJOIN_STUD = (640, 480)


def start_and_leave_match(road):
    """A match against bots from slot 0; the client is killed a few seconds in (SIGKILL: no
    goodbye) and started again to the main menu, which offers to rejoin. Returns the server, the
    new client and its window, and the unit the player controlled."""
    server, client, window = start_quick_match(road)
    first_id = server_lines(server, "player ")[0].split()[1]
    server.wait_for_line(f"player {first_id} controls unit")
    unit = server_lines(server, f"player {first_id} controls unit")[0].split()[4].rstrip(",")
    record = os.path.join(road.folder, "rejoin.cfg")
    wait_for(lambda: os.path.exists(record), "the remembered match in rejoin.cfg")
    check(os.stat(record).st_mode & 0o777 == 0o600, "rejoin.cfg is readable by others")
    time.sleep(3)
    client.process.kill()
    client.wait_exit()
    # The server hears of a vanished client only after seconds of silence: the player comes back
    # at once, and the secret takes the slot over from the old connection.
    again = Program([CLIENT], road.folder, CLIENT_ENV, name="client-again")
    road.programs.append(again)
    window = road.window(again)
    wait_for(lambda: road.shot(window, "menu-rejoin").lit(*REJOIN_STUD), "the main menu's Rejoin match")
    window.settle()
    return server, again, window, unit


def road_rejoin(road):
    """A player whose client was killed in a match starts it again, clicks "Rejoin match" and
    within 10 s is back in control of the same champion: its orders count for that unit."""
    server, client, window, unit = start_and_leave_match(road)
    clicked = time.monotonic()
    window.click(*REJOIN_BUTTON)
    server.wait_for_line("rejoined slot 0", timeout=10)
    new_id = next(line.split()[1] for line in server_lines(server, "player ") if line.endswith("rejoined slot 0"))
    check(f"player {new_id} controls unit {unit}," in server.out(), f"the rejoined player does not control unit {unit}")
    client.wait_for_line("server knows features")
    for _ in range(3):
        window.move_to(300, 300)  # ground away from the middle, where the champion stands
        window.hold(2, 0.4)
        try:
            server.wait_for_line(f"command from player {new_id}: move", timeout=2)
            break
        except Failure:
            pass
    server.wait_for_line(f"command from player {new_id}: move", timeout=1)
    check(time.monotonic() - clicked < 10, "the player was not back in control within 10 s")
    check("champion " + unit + " of slot 0 played by its player" in server.out(), "the bot kept the champion")
    road.shot(window, "rejoined")
    window.close()
    check(client.wait_exit() == 0, "the client did not exit with 0")


def road_rejoin_refused(road):
    """The same, with the secret in rejoin.cfg altered: the server refuses, the client says so
    and shows the main menu, without the button."""
    server, client, window, unit = start_and_leave_match(road)
    record = os.path.join(road.folder, "rejoin.cfg")
    with open(record) as f:
        text = f.read()
    secret = re.search(r"secret ([0-9a-f]{32})", text).group(1)
    altered = ("1" if secret[0] == "0" else "0") + secret[1:]
    with open(record, "w") as f:
        f.write(text.replace(secret, altered))
    stud = road.shot(window, "menu-offer").pixel(*REJOIN_STUD)
    window.click(*REJOIN_BUTTON)
    server.wait_for_line("rejoin refused: no kept slot has that secret", timeout=10)
    client.wait_for_line("The match could not be rejoined.", timeout=10)
    wait_for(lambda: road.shot(window, "menu-refused").lit(640, 658), "the main menu after the refusal")
    # Where the button's stud was, the map shows through.
    now = road.shot(window, "menu-no-rejoin").pixel(*REJOIN_STUD)
    check(max(abs(a - b) for a, b in zip(now, stud)) > 40, "the main menu still offers to rejoin")
    check(not os.path.exists(record), "rejoin.cfg was kept after the refusal")
    check(altered not in server.out() and secret not in server.out(), "the server logged a secret")
    window.close()
    check(client.wait_exit() == 0, "the client did not exit with 0")


ROADS = {"menus": road_menus, "lan": road_lan, "no-server": road_no_server, "missing-archive": road_missing_archive,
         "match": road_match, "match-end": road_match_end, "server-lost": road_server_lost,
         "replays": road_replays, "replay-screenshots": road_replay_screenshots, "players": road_players,
         "fog": road_fog, "original-peers": road_original_peers, "rejoin": road_rejoin,
         "rejoin-refused": road_rejoin_refused,
         **{f"match-loss-{p}": lambda road, p=p: road_match_lossy(road, p) for p in LOSSY_LINKS}}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("road", choices=sorted(ROADS))
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--xclose", required=True)
    parser.add_argument("--netsim", help="the lossy relay, for the match-loss roads")
    parser.add_argument("--fogcheck", help="the replay's fog check, for the fog road")
    args = parser.parse_args()
    road = Road(args)
    ok = False
    try:
        ROADS[args.road](road)
        for program in road.programs:
            program.stop()
        reports = road.sanitizer_reports()
        check(not reports, "sanitizer reports:\n" + "\n".join(reports[:20]))
        ok = True
    except Failure as failure:
        print("FAILED:", failure)
    finally:
        road.finish(ok)
    print("1 passed, 0 failed" if ok else "0 passed, 1 failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
