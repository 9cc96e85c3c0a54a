#!/usr/bin/env python3
"""A monkey at the keyboard: vorn-demo built with AddressSanitizer and UndefinedBehaviorSanitizer
runs under an Xvfb of its own and gets seeded random input for SECONDS: drags with each button,
with and without the left Shift key (some leave the window), every key it answers to, the wheel,
switching through a list of good scenes, models of several formats and broken files, and focus
loss and regain.

    scripts/monkey.py --demo BUILD/vorn-demo --sample BUILD/sample [--seconds N] [--seed N]

It fails when the program dies, stops drawing (an S screenshot at each checkpoint must appear and
show more than one colour, if need be after R has put the camera back), does not end with 0 on the final Escape (1 when a broken file of the
list was tried), grows its resident memory after warm-up by more than both GROWTH_MB and
GROWTH_SHARE plus the sanitizer's quarantine (medians of the first and the last fifth of the
readings), or raises any sanitizer report (the program's and its import children's, through
log_path). The seed comes first in the output;
MONKEY_SEED=N replays the same input. Logs and the report go to OUT (default BUILD/monkey).
"""

import argparse
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import zlib

import pngread

MODELS = "/usr/share/assimp/models"
# The demo's own window, or the normal window a list with model files opens, titled after the file.
TITLE = "^(OpenGL 1\\.2 Example|.* - Vorn)$"
WIDTH, HEIGHT = 800, 600  # the window's client area, somewhere on a 1024x768 screen
SCREEN = (1024, 768)
GROWTH_MB = 20
GROWTH_SHARE = 0.15
# Freed memory that AddressSanitizer holds back before reusing it; it fills during the first
# minutes of a run, so a short run's growth may include all of it.
QUARANTINE_MB = 16
BROKEN = ("truncated.MES", "noise.obj", "missing.obj")  # the files of the list that fail
KEYS = []  # every key the viewer answers to, from `vorn-demo --list-keys` (its key table)
STEP = {"n": 1, "Next": 1, "p": -1, "Prior": -1}


def log(text):
    print("monkey: " + text, flush=True)


def alive(pid):
    if pid <= 0:
        return False
    try:
        os.kill(pid, 0)
        return True
    except PermissionError:
        return True
    except OSError:
        return False


def lock_owner(number):
    try:
        with open("/tmp/.X%d-lock" % number) as lock:
            return int(lock.read().strip())
    except (OSError, ValueError):
        return -1


def accepts(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.connect(path)
        return True
    except OSError:
        return False
    finally:
        s.close()


def start_xvfb():
    """Xvfb on the first display number from 150 on that no live server holds (the window tests
    use 90 and up). The display is ours only when its lock file names our server."""
    for number in range(150, 200):
        if alive(lock_owner(number)):
            continue
        server = subprocess.Popen(
            ["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp",
             "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        path = "/tmp/.X11-unix/X%d" % number
        for _ in range(200):
            if server.poll() is not None or accepts(path):
                break
            time.sleep(0.05)
        if server.poll() is None and lock_owner(number) == server.pid and accepts(path):
            return server, ":%d" % number
        stop(server)
    sys.exit("monkey: Xvfb could not be started (Debian package xvfb)")


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def png_colours(path):
    """The number of distinct pixel values in an 8-bit RGB or RGBA PNG (up to 1000), or 0."""
    try:
        width, height, channels, rows = pngread.read_png(path)
    except (OSError, ValueError, zlib.error):
        return 0
    colours = set()
    for line in rows[::8]:
        for x in range(0, width * channels, channels * 4):
            colours.add(bytes(line[x:x + 3]))
        if len(colours) >= 1000:
            break
    return len(colours)


class Monkey:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.out = os.path.abspath(args.out)
        self.failures = []
        self.current = 0  # the viewer's place in its file list: it moves even past a failed file
        self.shots = 0
        self.samples = []  # (seconds, kB)
        self.sampling = True

    def tool(self, *args, timeout=20):
        try:
            return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                                  timeout=timeout)
        except subprocess.TimeoutExpired:
            self.failures.append("%s did not finish in %d s" % (args[0], timeout))
            return subprocess.CompletedProcess(args, 1, "", "")

    def xdotool(self, *args):
        return self.tool("xdotool", *[str(a) for a in args])

    def prepare(self):
        shutil.rmtree(self.out, ignore_errors=True)
        self.work = os.path.join(self.out, "work")
        self.logs = os.path.join(self.out, "sanitizer")
        os.makedirs(self.work)
        os.makedirs(self.logs)
        for name in os.listdir(self.args.sample):
            shutil.copy(os.path.join(self.args.sample, name), self.work)
        with open(os.path.join(self.work, "2.MES"), "rb") as f:
            scene = f.read()
        with open(os.path.join(self.work, "truncated.MES"), "wb") as f:
            f.write(scene[:len(scene) // 3])
        with open(os.path.join(self.work, "noise.obj"), "wb") as f:
            f.write(bytes(random.Random(self.args.seed).getrandbits(8) for _ in range(4096)))
        m = self.args.models
        self.files = [
            "2.MES", "2.KNX",
            m + "/glTF2/BoxTextured-glTF/BoxTextured.gltf",
            "truncated.MES",
            m + "/OBJ/box.obj",
            m + "/Collada/duck.dae",
            "noise.obj",
            m + "/STL/Spider_binary.stl",
            "missing.obj",
            m + "/PLY/cube.ply",
            m + "/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
        ]
        for path in self.files:
            if path.startswith(m) and not os.path.exists(path):
                sys.exit("monkey: %s is missing (Debian package assimp-testmodels)" % path)
        self.count = len(self.files) - 1  # 2.KNX is the animation of 2.MES, not an entry

    def start(self):
        self.server, display = start_xvfb()
        self.env = dict(os.environ, DISPLAY=display)
        for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        # Another small window to take the focus.
        self.other = subprocess.Popen(["xmessage", "-geometry", "+860+640", "monkey"],
                                      env=self.env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        scripts = os.path.dirname(os.path.abspath(__file__))
        # Mesa's libraries stay loaded to the end, so that LeakSanitizer can name their frames
        # and sees their process-wide state as reachable (as in scripts/memcheck.sh).
        libs = "/lib/x86_64-linux-gnu/"
        preload = [p for p in (self.asan_runtime(), libs + "libGLX_mesa.so.0",
                               libs + "libglapi.so.0", libs + "dri/swrast_dri.so")
                   if p and os.path.exists(p)]
        suppressions = os.path.join(scripts, "lsan.supp")
        env = dict(self.env,
                   ASAN_OPTIONS="log_path=%s/asan:detect_leaks=1:quarantine_size_mb=%d" % (
                       self.logs, QUARANTINE_MB),
                   UBSAN_OPTIONS="log_path=%s/ubsan:print_stacktrace=1" % self.logs,
                   LSAN_OPTIONS="suppressions=%s:print_suppressions=0:exitcode=23" % suppressions,
                   LD_PRELOAD=" ".join(preload))
        self.stdout = open(os.path.join(self.out, "demo-stdout.txt"), "w")
        self.stderr = open(os.path.join(self.out, "demo-stderr.txt"), "w")
        self.demo = subprocess.Popen([os.path.abspath(self.args.demo)] + self.files, env=env,
                                     cwd=self.work, stdout=self.stdout, stderr=self.stderr)
        self.began = time.monotonic()
        threading.Thread(target=self.sample, daemon=True).start()
        self.window = self.find_window()
        if not self.window:
            self.failures.append("the demo's window did not appear")
            return False
        self.other_window = ""
        found = self.xdotool("search", "--pid", self.other.pid)
        if found.returncode == 0 and found.stdout.split():
            self.other_window = found.stdout.split()[-1]
        root = self.tool("xwininfo", "-root").stdout
        self.root_window = root.split("Window id: ")[1].split()[0] if "Window id: " in root else ""
        self.xdotool("windowfocus", self.window)
        return True

    def asan_runtime(self):
        """The program's ASan runtime, which must come first when libraries are preloaded."""
        found = subprocess.run(["ldd", self.args.demo], capture_output=True, text=True).stdout
        for line in found.splitlines():
            if "libasan.so" in line and "=>" in line:
                return line.split("=>")[1].split("(")[0].strip()
        return ""

    def find_window(self):
        previous = ""
        for _ in range(120):
            if self.demo.poll() is not None:
                return ""
            found = self.xdotool("search", "--name", TITLE)
            ids = found.stdout.split()
            if found.returncode == 0 and len(ids) == 1:
                if ids[0] == previous:
                    return ids[0]
                previous = ids[0]
            time.sleep(0.25)
        return ""

    def sample(self):
        while self.sampling and self.demo.poll() is None:
            kb = rss_kb(self.demo.pid)
            if kb:
                self.samples.append((time.monotonic() - self.began, kb))
            time.sleep(1)

    def rss_now(self):
        return rss_kb(self.demo.pid) or 0

    # Actions -------------------------------------------------------------------------------

    def key(self, name):
        self.xdotool("key", name)
        if name in STEP:
            self.current = (self.current + STEP[name]) % self.count
        if name == "s":
            self.shots += 1

    def drag(self):
        rng = self.rng
        button = rng.choice([1, 2, 3])
        x, y = rng.randrange(5, WIDTH - 5), rng.randrange(5, HEIGHT - 5)
        command = ["mousemove", "--window", self.window, x, y]
        shift = rng.random() < 0.4
        if shift:
            command += ["keydown", "Shift_L"]
        command += ["mousedown", button]
        leaves = rng.random() < 0.25
        for _ in range(rng.randrange(2, 8)):
            if leaves:
                x, y = rng.randrange(0, SCREEN[0]), rng.randrange(0, SCREEN[1])
                command += ["mousemove", x, y, "sleep", "0.02"]
            else:
                x, y = rng.randrange(0, WIDTH), rng.randrange(0, HEIGHT)
                command += ["mousemove", "--window", self.window, x, y, "sleep", "0.02"]
        command += ["mouseup", button]
        if shift:
            command += ["keyup", "Shift_L"]
        self.xdotool(*command)

    def wheel(self):
        self.xdotool("mousemove", "--window", self.window, self.rng.randrange(WIDTH),
                     self.rng.randrange(HEIGHT), "click", "--repeat", self.rng.randrange(1, 6),
                     self.rng.choice([4, 5]))

    def focus(self):
        how = self.rng.choice(["other", "root", "unmap"])
        if how == "other" and self.other_window:
            self.xdotool("windowfocus", self.other_window)
        elif how == "unmap":
            self.xdotool("windowunmap", self.window)
        elif self.root_window:
            self.xdotool("windowfocus", self.root_window)
        time.sleep(self.rng.uniform(0.1, 1.0))
        if how == "unmap":
            self.xdotool("windowmap", self.window)
            time.sleep(0.2)
        self.xdotool("windowfocus", self.window)

    def act(self):
        roll = self.rng.random()
        if roll < 0.30:
            self.drag()
        elif roll < 0.40:
            self.wheel()
        elif roll < 0.55:
            self.key(self.rng.choice(["n", "p", "Next", "Prior"]))
        elif roll < 0.60:
            self.focus()
        else:
            self.key(self.rng.choice(KEYS))
        time.sleep(self.rng.uniform(0.0, 0.15))

    # Checks --------------------------------------------------------------------------------

    def shoot(self):
        """Presses S and waits up to a minute for the new screenshot (an import may be under
        way); its path, or "" when none came."""
        self.xdotool("windowfocus", self.window)
        before = self.screenshots()
        self.key("s")
        path = ""
        for _ in range(240):
            added = sorted(set(self.screenshots()) - set(before))
            if added or self.demo.poll() is not None:
                path = os.path.join(self.work, added[-1]) if added else ""
                break
            time.sleep(0.25)
        time.sleep(0.3)
        return path

    def checkpoint(self, what):
        """S must write the next screenshot within a minute, and it must show more than one
        colour. Drags and wheel turns may have left the camera looking away from the scene (or
        inside it), so a picture of one colour is taken again after R has put the camera back
        where the file opened it; only a second picture of one colour fails. The list place is
        the one last tried: a broken file leaves the last good one shown."""
        path = self.shoot()
        colours = png_colours(path)
        if path and colours < 2:
            self.key("r")
            time.sleep(0.3)
            path = self.shoot()
            colours = png_colours(path)
        if colours < 2:
            self.failures.append("%s: the screenshot %s" % (
                what, path + " shows one colour" if path else "did not appear within a minute"))
        else:
            shutil.copy(path, os.path.join(self.out, "checkpoint-%s.png" % what))
        log("%s: %.0f s, list place %d of %d, resident %d kB, screenshot with %s%d colours" % (
            what, time.monotonic() - self.began, self.current + 1, self.count, self.rss_now(),
            "at least " if colours >= 1000 else "", colours))

    def screenshots(self):
        return [n for n in os.listdir(self.work) if n.startswith("vorn-") and n.endswith(".png")]

    def home(self):
        """Back to the first file, paused at the first frame, unlit, with the camera reset."""
        while self.current != 0:
            self.key("n")
        self.key("End")
        self.key("Home")
        self.key("r")
        time.sleep(1.0)

    def run(self):
        if not self.start():
            return
        seconds = self.args.seconds
        # Warm-up: each file once, then back to the first.
        for _ in range(self.count):
            self.key("n")
            time.sleep(0.3)
        self.home()
        self.checkpoint("warm")
        warm = time.monotonic() - self.began
        checkpoints = 3 if seconds >= 120 else 1
        next_check = [self.began + seconds * (i + 1) / (checkpoints + 1)
                      for i in range(checkpoints)]
        deadline = self.began + seconds
        actions = 0
        while time.monotonic() < deadline and self.demo.poll() is None:
            self.act()
            actions += 1
            if next_check and time.monotonic() >= next_check[0]:
                next_check.pop(0)
                self.checkpoint("mid%d" % (checkpoints - len(next_check)))
        if self.demo.poll() is not None:
            self.failures.append("the program ended during the run (exit %d)" % self.demo.poll())
            return
        self.xdotool("windowfocus", self.window)
        self.home()
        self.checkpoint("end")
        time.sleep(3.0)
        self.sampling = False
        # Which model is shown and how the allocator holds freed blocks move the figure by tens
        # of megabytes from second to second; a leak is a trend. So the start and end figures
        # are the medians of the first and the last fifth of the readings after warm-up.
        after = [kb for at, kb in self.samples if at >= warm] or [self.rss_now()]
        fifth = max(1, len(after) // 5)
        start_kb = sorted(after[:fifth])[fifth // 2]
        end_kb = sorted(after[-fifth:])[fifth // 2]
        peak_kb = max(after)
        self.xdotool("windowfocus", self.window)
        self.xdotool("key", "Escape")
        try:
            status = self.demo.wait(120)
        except subprocess.TimeoutExpired:
            self.failures.append("Escape did not end the program within 120 s")
            return
        # A file of the list that could not be shown makes the exit code 1; a leak makes it 23.
        self.stderr.flush()
        with open(os.path.join(self.out, "demo-stderr.txt")) as f:
            failed = any(line.startswith("vorn-demo: " + name) for line in f for name in BROKEN)
        if status != (1 if failed else 0):
            self.failures.append("exit code %d on the final Escape, expected %d (23: a leak)" % (
                status, 1 if failed else 0))
        growth = end_kb - start_kb
        limit = max(GROWTH_MB * 1024, int(start_kb * GROWTH_SHARE)) + QUARANTINE_MB * 1024
        if growth > limit:
            self.failures.append("resident memory grew by %d kB after warm-up (limit %d kB)" % (
                growth, limit))
        self.report = (
            "monkey: seed %d, %d s, %d actions, %d screenshots, exit %d\n"
            "monkey: resident memory after warm-up (%d readings, medians of the first and last "
            "fifth): start %d kB, peak %d kB, end %d kB, growth %d kB (limit %d kB: %d MB or "
            "%d%%, whichever is larger, and the %d MB sanitizer quarantine)\n" % (
                self.args.seed, int(time.monotonic() - self.began), actions,
                len(self.screenshots()), status, len(after), start_kb, peak_kb, end_kb, growth,
                limit, GROWTH_MB, int(GROWTH_SHARE * 100), QUARANTINE_MB))

    def finish(self):
        self.sampling = False
        if getattr(self, "demo", None):
            stop(self.demo)
            self.stdout.close()
            self.stderr.close()
        if getattr(self, "other", None):
            stop(self.other)
        if getattr(self, "server", None):
            stop(self.server)
        reports = sorted(n for n in os.listdir(self.logs)
                         if os.path.getsize(os.path.join(self.logs, n)) > 0)
        for name in reports:
            self.failures.append("sanitizer report %s" % os.path.join(self.logs, name))
            with open(os.path.join(self.logs, name), errors="replace") as f:
                print("".join(f.readlines()[:30]), file=sys.stderr)
        text = getattr(self, "report", "monkey: seed %d\n" % self.args.seed)
        text += "monkey: sanitizer reports: %d\n" % len(reports)
        with open(os.path.join(self.out, "rss.txt"), "w") as f:
            f.writelines("%.1f %d\n" % s for s in self.samples)
        for failure in self.failures:
            text += "monkey: FAILED: %s\n" % failure
        text += "monkey: %s\n" % ("FAILED" if self.failures else "passed")
        with open(os.path.join(self.out, "report.txt"), "w") as f:
            f.write(text)
        sys.stdout.write(text)
        return 1 if self.failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--demo", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--models", default=MODELS)
    parser.add_argument("--seconds", type=float,
                        default=float(os.environ.get("MONKEY_SECONDS", "300")))
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--out", default=None)
    args = parser.parse_args()
    if args.seed is None:
        seed = os.environ.get("MONKEY_SEED", "")
        args.seed = int(seed) if seed else random.SystemRandom().randrange(1, 2**31)
    if args.out is None:
        args.out = os.path.join(os.path.dirname(os.path.abspath(args.demo)), "monkey")
    KEYS[:] = subprocess.run([args.demo, "--list-keys"], capture_output=True, text=True,
                             check=True).stdout.split()
    log("seed %d (replay with MONKEY_SEED=%d), %g s" % (args.seed, args.seed, args.seconds))
    monkey = Monkey(args)
    monkey.prepare()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        monkey.run()
    except SystemExit as failure:
        monkey.failures.append(str(failure.code))
    finally:
        status = monkey.finish()
    sys.exit(status)


if __name__ == "__main__":
    main()
