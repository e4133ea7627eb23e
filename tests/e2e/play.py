"""End-to-end roads through the game, played with the mouse and keyboard under X.

Usage: play.py ROAD --game-dir DIR --xclose PATH
Each road starts what it needs in a fresh game folder and ends everything it started."""
import argparse
import os
import sys
import time

from desktop import Failure, GameWindow, Program, Screenshot, game_folder, remove_folder, wait_for

CLIENT = "./vantrel-moba"
DEFAULT_SETTINGS = "window_mode=1\nvideo_mode=1024x768\nmaster_volume=1.000000\n"
CLIENT_ENV = {"ALSOFT_DRIVERS": "null", "LIBGL_ALWAYS_SOFTWARE": "1"}


def check(condition, message):
    if not condition:
        raise Failure(message)


class Road:
    def __init__(self, args):
        self.args = args
        self.folder = game_folder(args.game_dir, DEFAULT_SETTINGS)
        self.programs = []
        self.shots = 0

    def start_client(self, *options):
        client = Program([CLIENT, *options], self.folder, CLIENT_ENV, name="client")
        self.programs.append(client)
        return client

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

    def finish(self, ok):
        for program in self.programs:
            program.stop()
        if ok:
            remove_folder(self.folder)
        else:
            print("kept for inspection:", self.folder)


def road_menus(road):
    """Main menu, settings (window mode and resolution), server browser, quit."""
    client = road.start_client()
    window = road.window(client)
    # The main menu's Quit button (624, 618, 300 x 80) shows once loading has finished.
    wait_for(lambda: road.shot(window, "menu").lit(774, 690), "the main menu")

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
    wait_for(lambda: road.shot(window, "menu-resized").lit(width - 250, height - 80), "the main menu again")

    window.click(width - 250, 90)  # Server Browser
    wait_for(lambda: not road.shot(window, "browser").lit(width - 250, 220), "the server browser")
    window.click(200, 90)  # Refresh
    window.click(380, 60)  # the Lan servers checkbox
    shot = road.shot(window, "browser-clicked")
    check(shot.lit(380, 60), "the checkbox did not tick")
    window.click(width - 250, height - 110)  # Back
    wait_for(lambda: road.shot(window, "menu-last").lit(width - 250, 220), "the main menu after the browser")

    window.click(width - 250, height - 110)  # Quit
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


ROADS = {"menus": road_menus, "no-server": road_no_server, "missing-archive": road_missing_archive}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("road", choices=sorted(ROADS))
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--xclose", required=True)
    args = parser.parse_args()
    road = Road(args)
    ok = False
    try:
        ROADS[args.road](road)
        ok = True
    except Failure as failure:
        print("FAILED:", failure)
    finally:
        road.finish(ok)
    print("1 passed, 0 failed" if ok else "0 passed, 1 failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
