#!/usr/bin/env python3
"""The Windows form used for real under wine, on an X display, with X input
events (xdotool), reusing the Linux walkthrough's way of finding controls
(the demo's --ui-dump) and of taking pictures.

  windows_smoke.py demo DEMO_EXE SCREENSHOT_DIR
      A first run of Moravox-demo.exe in a wine prefix of its own: the
      language selector, the main window with the console connected and the
      soundboard page, and a quit from the close button with exit code 0.

  windows_smoke.py installer SETUP_EXE_OR_FOLDER SCREENSHOT_DIR
      A silent install, the installed Moravox-demo.exe started to its main
      window, then a silent uninstall: what the installer put there is gone,
      the user's settings stay.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "gui", "walkthrough"))
import demo_walkthrough as walk  # noqa: E402

check = walk.check
Failure = walk.WalkthroughFailure


def windows_path(path):
    # wine's Z: drive is the Unix root.
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WinePrefix:
    """A wine prefix made for one run, so the first run is a first run."""

    def __init__(self, work):
        self.path = os.path.join(work, "wine")
        self.env = dict(os.environ, WINEPREFIX=self.path, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree=;mshtml=")
        subprocess.run(["wine", "wineboot", "-i"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=180)
        user = os.environ.get("USER") or subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
        self.app_data = os.path.join(self.path, "drive_c", "users", user, "AppData", "Roaming")

    def run(self, *args, timeout=300):
        return subprocess.run(["wine", *args], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=timeout)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class WineDemo(walk.Demo):
    def __init__(self, binary, shots, work, prefix):
        super().__init__(binary, shots, work)
        self.prefix = prefix
        # The settings live where Windows keeps them: %APPDATA%\Tarvik.
        self.config = prefix.app_data

    def start(self, *extra, env_extra=None):
        self.log = open(os.path.join(self.work, "demo.log"), "w")
        self.process = subprocess.Popen(["wine", self.binary, "--virtual", windows_path(self.state),
                                         "--ui-dump", windows_path(self.dump), *extra],
                                        env=dict(self.prefix.env, **(env_extra or {})), stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def screenshot(self, name):
        return super().screenshot(name.replace("walkthrough-", "windows-"))




def run_demo(binary, shots, work):
    prefix = WinePrefix(work)
    demo = WineDemo(binary, shots, work, prefix)
    try:
        demo.start()
        demo.step("first-run", lambda: walk.first_run(demo))
        demo.step("soundboard", lambda: demo.wait_until(lambda: walk.sounds_page_has_pads(demo), timeout=15,
                                                        what="the factory soundboard"))
        walk.quit_demo(demo)
        check(os.path.exists(os.path.join(prefix.app_data, "Tarvik", "MORAVOX.settings")),
              "the settings are in %APPDATA%\\Tarvik")
        return 0
    except Failure as failure:
        return report(demo, work, failure)
    finally:
        demo.stop()
        prefix.stop()


def run_installer(setup, shots, work):
    if os.path.isdir(setup):
        made = sorted(f for f in os.listdir(setup) if f.endswith("-setup.exe"))
        check(made, "no installer in " + setup + " (scripts/build-windows.sh makes it)")
        setup = os.path.join(setup, made[-1])
    prefix = WinePrefix(work)
    installed = os.path.join(prefix.path, "drive_c", "Program Files", "Tarvik", "Moravox")
    programs = ["Moravox.exe", "Moravox-demo.exe", "moravox-export.exe", "moravox-console.exe"]
    fonts = os.path.join(prefix.path, "drive_c", "windows", "Fonts")
    demo = None
    try:
        result = prefix.run(setup, "/S")
        check(result.returncode == 0, "the silent install failed: %s" % result.stdout[-2000:])
        for program in programs + ["Uninstall.exe"]:
            check(os.path.exists(os.path.join(installed, program)), "%s is not installed" % program)
        check(os.path.exists(os.path.join(fonts, "TarvikNotoSansCJKSC-R.otf")), "the typefaces are not installed")
        shortcut = os.path.join(prefix.path, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu",
                                "Programs", "Tarvik", "Moravox.lnk")
        check(os.path.exists(shortcut), "no Start-menu entry")

        demo = WineDemo(os.path.join(installed, "Moravox-demo.exe"), shots, work, prefix)
        demo.start()
        demo.step("installed-first-run", lambda: walk.first_run(demo))
        demo.step("installed-main-window", lambda: demo.wait_until(lambda: walk.sounds_page_has_pads(demo), timeout=15,
                                                                   what="the factory soundboard"))
        walk.quit_demo(demo)
        settings = os.path.join(prefix.app_data, "Tarvik", "MORAVOX.settings")
        check(os.path.exists(settings), "the demo kept no settings")

        result = prefix.run(os.path.join(installed, "Uninstall.exe"), "/S", "_?=" + windows_path(installed))
        check(result.returncode == 0, "the silent uninstall failed: %s" % result.stdout[-2000:])
        left = [p for p in programs + ["Uninstall.exe", "LICENSE.txt"] if os.path.exists(os.path.join(installed, p))]
        check(not left, "the uninstaller left %r" % left)
        check(not os.path.exists(os.path.join(fonts, "TarvikNotoSansCJKSC-R.otf")), "the typefaces are still installed")
        check(not os.path.exists(shortcut), "the Start-menu entry is still there")
        check(os.path.exists(settings), "the uninstaller removed the user's settings")
        print("installed, started and uninstalled")
        return 0
    except Failure as failure:
        return report(demo, work, failure)
    finally:
        if demo is not None:
            demo.stop()
        prefix.stop()


def report(demo, work, failure):
    print("FAILED:", failure)
    if demo is not None and demo.running():
        try:
            print("screenshot:", demo.screenshot("windows-failure"))
        except Exception as e:  # the picture is a help, not the verdict
            print("no failure screenshot:", e)
    log = os.path.join(work, "demo.log")
    if os.path.exists(log):
        print("demo log:", open(log, errors="replace").read()[-3000:])
    return 1


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("demo", "installer"):
        print(__doc__)
        return 2
    mode, binary, shots = sys.argv[1:]
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="moravox-windows-")
    started = time.monotonic()
    try:
        try:
            status = run_demo(binary, shots, work) if mode == "demo" else run_installer(binary, shots, work)
        except Failure as failure:
            status = report(None, work, failure)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%s smoke test %s in %.1f s" % (mode, "passed" if status == 0 else "failed", time.monotonic() - started))
    return status


if __name__ == "__main__":
    sys.exit(main())
