"""Drives the game like a player: starts programs, finds the window, moves and clicks the mouse,
presses keys with xdotool, and reads pixels of screenshots taken with ImageMagick's import."""
import os
import shutil
import subprocess
import tempfile
import time


class Failure(Exception):
    pass


def wait_for(condition, what, timeout=30.0, interval=0.05):
    """Polls condition() until it returns something truthy; raises Failure after timeout."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise Failure("timed out waiting for " + what)


class PrivateDisplay:
    """An Xvfb of its own for a stretch of a road that compares whole screens, so that windows
    of tests running beside it on the shared display cannot cover what it looks at. Sets DISPLAY
    for everything started inside the with-block and restores it afterwards."""

    def __init__(self, size="1920x1080"):
        self.size = size

    def __enter__(self):
        number = next(n for n in range(140, 200)
                      if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"))
        self.server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{self.size}x24", "-nolisten", "tcp"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{number}"), "the private display", timeout=10)
        self.saved = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = f":{number}"
        return self

    def __exit__(self, *exc):
        if self.saved is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.saved
        self.server.terminate()
        self.server.wait(timeout=10)
        return False


class Program:
    """A program started in a folder with its standard output and error captured in files."""

    def __init__(self, argv, cwd, env=None, name="program"):
        self.name = name
        self.cwd = cwd
        self.out_path = os.path.join(cwd, name + ".out")
        self.err_path = os.path.join(cwd, name + ".err")
        self._out = open(self.out_path, "wb")
        self._err = open(self.err_path, "wb")
        full_env = dict(os.environ)
        full_env.update(env or {})
        self.process = subprocess.Popen(argv, cwd=cwd, stdout=self._out, stderr=self._err,
                                        stdin=subprocess.DEVNULL, env=full_env)

    def out(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def err(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_for_line(self, text, timeout=30.0, stream="out"):
        read = self.out if stream == "out" else self.err
        return wait_for(lambda: text in read() or self._died(text), f"{self.name}: {text!r}", timeout)

    def _died(self, text):
        if self.process.poll() is not None:
            raise Failure(f"{self.name} ended (code {self.process.returncode}) before {text!r}\n"
                          f"--- out ---\n{self.out()[-3000:]}\n--- err ---\n{self.err()[-3000:]}")
        return False

    def wait_exit(self, timeout=30.0):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{self.name} did not end within {timeout} s")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._out.close()
        self._err.close()


def xdotool(*args):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    if result.returncode != 0:
        raise Failure("xdotool " + " ".join(map(str, args)) + ": " + result.stderr.strip())
    return result.stdout.strip()


class GameWindow:
    """The client's window, found by its process id and exact title."""

    def __init__(self, pid, xclose, title="Vantrel's MOBA Game"):
        self.pid = pid
        self.xclose = xclose
        def find():
            result = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--name", "^" + title + "$"],
                                    capture_output=True, text=True)
            ids = result.stdout.split()
            return ids[0] if ids else None
        self.id = wait_for(find, "the game window")

    def place(self, x, y):
        """Moves the window so that its top-left corner is at (x, y) of the screen."""
        xdotool("windowmove", "--sync", self.id, x, y)

    def focus(self):
        """Gives the window the keyboard (no window manager does it for a road)."""
        xdotool("windowfocus", "--sync", self.id)

    def type(self, text):
        """Types the text into the focused window, as characters."""
        xdotool("type", "--delay", 60, text)
        time.sleep(0.2)

    def origin(self):
        out = xdotool("getwindowgeometry", "--shell", self.id)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def size(self):
        out = xdotool("getwindowgeometry", "--shell", self.id)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def move_to(self, x, y):
        ox, oy = self.origin()
        # A step aside first: "--sync" waits for a motion, which never comes when the pointer
        # already rests at the target.
        xdotool("mousemove", ox + x + 2, oy + y + 2)
        time.sleep(0.05)
        xdotool("mousemove", "--sync", ox + x, oy + y)

    def click(self, x, y, button=1):
        """Moves there, then presses and releases; button 1 left, 2 middle, 3 right."""
        self.move_to(x, y)
        time.sleep(0.1)
        xdotool("click", button)
        time.sleep(0.2)

    def settle(self):
        """Waits out the double-click time after a screen switch: the client drops a press that
        comes within 300 ms of one, as the second press of a double-click on the screen before."""
        time.sleep(0.4)

    def click_here(self, button=1):
        """Presses and releases where the pointer rests, without moving it."""
        xdotool("click", button)
        time.sleep(0.2)

    def press(self, key):
        xdotool("key", key)
        time.sleep(0.1)

    def hold_key(self, key, seconds):
        xdotool("keydown", key)
        time.sleep(seconds)
        xdotool("keyup", key)
        time.sleep(0.1)

    def hold(self, button, seconds):
        xdotool("mousedown", button)
        time.sleep(seconds)
        xdotool("mouseup", button)

    def close(self):
        """Asks the window to close, as the title bar's close button does."""
        subprocess.run([self.xclose, str(self.pid)], check=True)


class Screenshot:
    """A screenshot of the whole screen; pixel() reads (r, g, b) at window coordinates."""

    def __init__(self, window, path):
        subprocess.run(["import", "-window", "root", path], check=True)
        self.path = path
        self.origin = window.origin()

    def pixel(self, x, y):
        ox, oy = self.origin
        out = subprocess.run(["convert", self.path, "-format", f"%[fx:int(255*p{{{ox + x},{oy + y}}}.r)],"
                              f"%[fx:int(255*p{{{ox + x},{oy + y}}}.g)],%[fx:int(255*p{{{ox + x},{oy + y}}}.b)]",
                              "info:"], capture_output=True, text=True, check=True).stdout
        r, g, b = (int(v) for v in out.split(","))
        return r, g, b

    def lit(self, x, y, threshold=40):
        return max(self.pixel(x, y)) > threshold


def game_folder(build_game_dir, settings):
    """A fresh game folder: links to the built programs and archives, its own settings file and
    no replays."""
    folder = tempfile.mkdtemp(prefix="vantrel-e2e-")
    for entry in os.listdir(build_game_dir):
        if entry not in ("settings.cfg", "replays"):
            os.symlink(os.path.join(build_game_dir, entry), os.path.join(folder, entry))
    with open(os.path.join(folder, "settings.cfg"), "w") as f:
        f.write(settings)
    return folder


def remove_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
