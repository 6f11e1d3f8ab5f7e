#!/usr/bin/env python3
"""The application ended by a signal ends its session as a quit does.

Moravox-demo, each run exiting by itself with status 0 and writing the
console's state and the session report:
1. SIGTERM while the language selector's modal loop is open;
2. SIGHUP with the main window up and the console connected;
3. SIGTERM while an export runs: the export is cancelled and leaves nothing
   in its folder, not even a hidden temporary file;
4. SIGTERM while the firmware is flashed: the signal waits for the update,
   the panel says so, and the console has its new firmware afterwards.
With APP_BINARY, Moravox itself, no console, the demo's card mounted under
/mnt in a mount namespace of its own (so the application finds it as it finds
a card reader's), driven with the clicks the demo's layout showed:
5. SIGTERM while an export runs: exit status 0 and an empty export folder.
With MORAVOX_SLOW_FLUSH_LIB, the demo on a slow disk (every flush of a file
in the export folder takes 3 s), each while an export's file is flushed:
6. Cancel: the panel says it finishes writing, the job ends, nothing is left,
   and the demo runs on;
7. SIGTERM and 8. SIGINT (Ctrl-C): exit status 0 and nothing left.

usage: demo_terminate.py DEMO_BINARY [APP_BINARY]
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_walkthrough import (Demo, WalkthroughFailure, check, choose_menu_item, console_connected,  # noqa: E402
                              open_main_menu, page_selector, show_podcasts)
import time  # noqa: E402

SAVED = ("state.xml", "demo-session.xml")


def start(demo, env_extra=None):
    # The last run's components must not be taken for this one's.
    if os.path.exists(demo.dump):
        os.remove(demo.dump)
    demo.start(env_extra=env_extra)


def end_with(demo, sig):
    for name in SAVED:
        path = os.path.join(demo.state, name)
        if os.path.exists(path):
            os.remove(path)
    demo.process.send_signal(sig)
    try:
        demo.process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        raise WalkthroughFailure("the demo did not end after signal %d" % sig)
    check(demo.process.returncode == 0, "the demo exited with %d after signal %d" % (demo.process.returncode, sig))
    for name in SAVED:
        check(os.path.exists(os.path.join(demo.state, name)), "%s was not written after signal %d" % (name, sig))


HELD_NOTICE = "The application will close when the update has finished."
NEW_RELEASE = str(0xC212)


def start_connected(demo, env_extra=None):
    start(demo, env_extra)
    demo.wait_for(id="MainComponent", timeout=30, what="the main window")
    demo.wait_until(lambda: console_connected(demo), timeout=15, what="the console to be connected")


def centre(c, fx=0.5, fy=0.5):
    return (c["x"] + c["w"] * fx, c["y"] + c["h"] * fy)


def start_export(demo, points, name):
    """Exports Podcast 4 as name; returns once its files are being written.
    Notes where each control of the export's path was, for the application's run."""
    points["podcasts"] = centre(page_selector(demo), fx=0.75)
    show_podcasts(demo)
    row = demo.wait_for(type="juce::Label", text="Podcast 4")
    points["row"] = centre(row)
    demo.click_until(row, lambda: demo.find_all(id="PodcastMenuCallout"), "the recording's menu")
    menu = demo.wait_for(id="PodcastMenuCallout")
    export = demo.wait_for(type="juce::TextButton", text="Export", where=lambda c: c["window"] == menu["window"])
    points["export"] = centre(export)
    demo.click_until(export, lambda: demo.find_all(type="juce::FileChooserDialogBox"), "the save dialog", timeout=15)
    dialog = demo.wait_for(type="juce::FileChooserDialogBox", timeout=10, what="the save dialog")
    box = demo.wait_for(type="juce::TextEditor", where=lambda c: c["window"] == dialog["window"])
    points["file"] = centre(box)
    demo.click(box)
    demo.key("ctrl+a")
    target = os.path.join(demo.exports, name)
    demo.type_text(target)
    demo.wait_for(type="juce::TextEditor", text=target, what="the typed file name")
    save = demo.wait_for(type="juce::TextButton", name="Save", where=lambda c: c["window"] == dialog["window"])
    points["save"] = centre(save)
    demo.click_until(save, lambda: demo.find_all(type="ProgressComponent"), "the export to start", timeout=10)
    # Under way: its files exist, still under their hidden temporary names.
    demo.wait_until(lambda: os.listdir(demo.exports), timeout=10, what="the export to write")


def terminate_during_export(demo, points):
    start_connected(demo)
    start_export(demo, points, "Killed")
    staged = os.listdir(demo.exports)
    demo.screenshot("terminate-export-running")
    check(all(name.startswith(".") for name in staged), "the export was over before the signal: %r" % staged)
    end_with(demo, signal.SIGTERM)
    left = os.listdir(demo.exports)
    check(left == [], "the export killed by SIGTERM left %r" % left)


FINISHING = "Finishing writing to disk\u2026"


def slow_disk(demo):
    """The environment that slows the export folder's flushes, and the file that says one started."""
    mark = os.path.join(demo.work, "flush-started")
    if os.path.exists(mark):
        os.remove(mark)
    return {"LD_PRELOAD": os.environ["MORAVOX_SLOW_FLUSH_LIB"], "MORAVOX_SLOW_FLUSH_DIR": demo.exports,
            "MORAVOX_SLOW_FLUSH_MARK": mark, "MORAVOX_SLOW_FLUSH_MS": "3000"}, mark


def export_into_slow_flush(demo, name):
    env, mark = slow_disk(demo)
    start_connected(demo, env)
    start_export(demo, {}, name)
    demo.wait_until(lambda: os.path.exists(mark), timeout=60, what="a flush of the export's files")


def cancel_during_slow_flush(demo):
    export_into_slow_flush(demo, "Cancelled")
    panel = demo.wait_for(type="ProgressComponent", what="the export's panel")
    cancel = demo.wait_for(type="juce::TextButton", text="Cancel", where=lambda c: c["window"] == panel["window"])
    demo.click(cancel)
    demo.wait_for(type="juce::Label", text=FINISHING, timeout=5, what="the panel to say it finishes writing")
    demo.screenshot("cancel-slow-flush-finishing")
    check(not demo.find_all(type="juce::TextButton", text="Cancel", where=lambda c: c["window"] == panel["window"]),
          "Cancel is still offered while the job finishes")
    demo.wait_until(lambda: not demo.find_all(type="ProgressComponent"), timeout=30, what="the cancelled export to end")
    check(demo.running(), "the demo ended when an export was cancelled during a flush")
    left = os.listdir(demo.exports)
    check(left == [], "the export cancelled during a flush left %r" % left)
    end_with(demo, signal.SIGTERM)


def signal_during_slow_flush(demo, sig):
    export_into_slow_flush(demo, "Signalled")
    end_with(demo, sig)
    left = os.listdir(demo.exports)
    check(left == [], "the export ended by signal %d during a flush left %r" % (sig, left))


def terminate_during_flash(demo):
    start_connected(demo)
    open_main_menu(demo)
    choose_menu_item(demo, "Update Firmware...")
    window = demo.wait_for(id="FirmwareUpdateWindow", what="the firmware update window")
    demo.click_until(demo.wait_for(type="juce::TextButton", text="Update", where=lambda c: c["window"] == window["window"]),
                     lambda: not demo.find_all(id="FirmwareUpdateWindow"), "the update to start")
    demo.wait_for(type="ProgressComponent", timeout=5, what="the update's progress panel")
    for name in SAVED:
        path = os.path.join(demo.state, name)
        if os.path.exists(path):
            os.remove(path)
    demo.process.send_signal(signal.SIGTERM)
    demo.wait_for(type="juce::Label", text=HELD_NOTICE, timeout=5, what="the panel to say the quit waits")
    demo.screenshot("terminate-flash-held")
    check(demo.running(), "the demo ended during the update")
    try:
        demo.process.wait(timeout=120)
    except subprocess.TimeoutExpired:
        raise WalkthroughFailure("the demo did not end after the update")
    check(demo.process.returncode == 0, "the demo exited with %d after the update" % demo.process.returncode)
    for name in SAVED:
        check(os.path.exists(os.path.join(demo.state, name)), "%s was not written after the update" % name)
    state = ET.parse(os.path.join(demo.state, "state.xml")).getroot()
    check(state.get("firmwareRelease") == NEW_RELEASE,
          "the console runs release %s, not the new one: the update was cut short" % state.get("firmwareRelease"))


def screen_shot(demo, name):
    xwd = os.path.join(demo.work, "screen.xwd")
    subprocess.run(["xwd", "-root", "-silent", "-out", xwd], check=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", xwd, "-vf", "crop=640:830:0:0",
                    os.path.join(demo.shots, name + ".png")], check=True)


class NotStarted(Exception):
    pass


def terminate_application_during_export(binary, demo, points):
    # Moravox allows one instance per user: a home of its own keeps it apart.
    home = os.path.join(demo.work, "app-home")
    exports = os.path.join(demo.work, "app-exports")
    for folder in (home, exports):  # fresh for each attempt
        shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(home, exist_ok=True)
    os.makedirs(exports, exist_ok=True)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    settings = os.path.join(home, "config", "Tarvik", "MORAVOX.settings")
    card = os.path.join(demo.state, "card")
    mount_and_run = 'mount -t tmpfs none /mnt && mkdir /mnt/card && mount --bind "$0" /mnt/card && exec "$1"'
    with open(os.path.join(demo.work, "app.log"), "w") as log:
        process = subprocess.Popen(["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", mount_and_run, card, binary],
                                   env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        try:
            # The settings are written as the first run is noted, just before the language selector opens.
            end = time.monotonic() + 30
            while not os.path.exists(settings) and process.poll() is None and time.monotonic() < end:
                time.sleep(0.1)
            if not os.path.exists(settings):
                raise NotStarted("Moravox did not start (see app.log)")
            time.sleep(1.5)
            # Without a dump of its windows, each click waits for what it opens.
            for point, settle in (("ok", 3.0), ("podcasts", 2.0), ("row", 2.0), ("export", 2.5), ("file", 0.3)):
                demo.click_at(*points[point])
                time.sleep(settle)
            demo.key("ctrl+a")
            target = os.path.join(exports, "Killed")
            demo.type_text(target)
            time.sleep(0.3)
            demo.click_at(*points["save"])
            end = time.monotonic() + 20
            while not os.listdir(exports) and process.poll() is None and time.monotonic() < end:
                time.sleep(0.05)
            staged = os.listdir(exports)
            screen_shot(demo, "terminate-app-export-running")
            if not staged:
                raise NotStarted("Moravox's export did not start (see terminate-app-export-running.png)")
            check(all(name.startswith(".") for name in staged), "Moravox's export was over before the signal: %r" % staged)
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                raise WalkthroughFailure("Moravox did not end after SIGTERM")
            check(process.returncode == 0, "Moravox exited with %d after SIGTERM" % process.returncode)
            left = os.listdir(exports)
            check(left == [], "Moravox's export killed by SIGTERM left %r" % left)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    work = tempfile.mkdtemp(prefix="moravox-terminate-")
    shots = os.environ.get("MORAVOX_SCREENSHOTS", os.path.join(work, "shots"))
    os.makedirs(shots, exist_ok=True)
    demo = Demo(sys.argv[1], shots, work)
    try:
        points = {}
        start(demo)
        points["ok"] = centre(demo.wait_for(type="juce::TextButton", text="OK", timeout=30, what="the language selector"))
        end_with(demo, signal.SIGTERM)

        start_connected(demo)
        end_with(demo, signal.SIGHUP)

        terminate_during_export(demo, points)
        terminate_during_flash(demo)

        if os.environ.get("MORAVOX_SLOW_FLUSH_LIB"):
            cancel_during_slow_flush(demo)
            signal_during_slow_flush(demo, signal.SIGTERM)
            signal_during_slow_flush(demo, signal.SIGINT)

        if len(sys.argv) == 3:
            if subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
                # Moravox finds cards among mounted volumes: without namespaces of
                # our own there is no card to give it.
                print("SKIPPED: this machine allows no user and mount namespaces; Moravox's own export is not tried")
            else:
                for attempt in range(3):
                    try:
                        terminate_application_during_export(sys.argv[2], demo, points)
                        break
                    except NotStarted as failure:
                        # Blind clicks on a loaded machine: the export may not
                        # have been reached, which says nothing of the signal.
                        if attempt == 2:
                            raise WalkthroughFailure(str(failure))
                        print("retrying: %s" % failure)
    except WalkthroughFailure as failure:
        print("FAILED:", failure)
        print("demo log:", open(os.path.join(work, "demo.log")).read()[-3000:])
        demo.stop()
        return 1
    demo.stop()
    shutil.rmtree(work, ignore_errors=True)
    print("every session ended by a signal ended as a quit does")
    return 0


if __name__ == "__main__":
    sys.exit(main())
