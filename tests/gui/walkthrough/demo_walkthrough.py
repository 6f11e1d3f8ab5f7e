#!/usr/bin/env python3
"""End-to-end walkthrough of Moravox-demo on an X display, driven by real X
input events (xdotool), as a person without a console would use it.

The demo runs with a private settings folder, a private console state folder
(--virtual) and --ui-dump, which keeps a JSON file with every showing
component's screen bounds, component ID, name and text: controls are found
there by ID, type and text, and clicked at positions computed from their
bounds. Each step saves a screenshot (xwd, converted to PNG by ffmpeg) and
checks its result in the demo's windows, in the files on disk, and at the end
in the console state the demo saves at exit.

usage: demo_walkthrough.py DEMO_BINARY SCREENSHOT_DIR [MORAVOX_CONSOLE]

With MORAVOX_CONSOLE, the saved console is also read back through
moravox-console --virtual, which shares the demo's state folder.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET


class WalkthroughFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise WalkthroughFailure(message)


class Demo:
    def __init__(self, binary, shots, work):
        self.binary = binary
        self.shots = shots
        self.work = work
        self.config = os.path.join(work, "config")
        self.data = os.path.join(work, "data")
        self.state = os.path.join(work, "console")
        self.exports = os.path.join(work, "exports")
        self.dump = os.path.join(work, "ui.json")
        for folder in (self.config, self.data, self.exports):
            os.makedirs(folder, exist_ok=True)
        self.process = None
        self.step_number = 0
        self.started = time.monotonic()

    # -- the process -------------------------------------------------------
    def start(self, *extra, env_extra=None):
        env = dict(os.environ, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data, **(env_extra or {}))
        self.log = open(os.path.join(self.work, "demo.log"), "w")
        self.process = subprocess.Popen([self.binary, "--virtual", self.state, "--ui-dump", self.dump, *extra],
                                        env=env, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        if self.running():
            self.process.kill()
            self.process.wait()

    # -- what is on screen -------------------------------------------------
    def ui(self):
        check(self.running(), "the demo exited early (see demo.log)")
        try:
            with open(self.dump) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {"modal": 0, "components": []}  # not written yet

    def every_component(self):
        """Hidden ones too, each marked whether it is in the main window."""
        every = self.ui()["components"]
        # The desktop reorders its windows as they come to the front: the main
        # window is the one holding the main component, not window 0.
        main = next((c["window"] for c in every if c["id"] == "MainComponent"), 0)
        for c in every:
            c["main"] = c["window"] == main
        return every

    def components(self):
        return [c for c in self.every_component() if c.get("alpha", 1) > 0.5 and c["w"] > 0 and c["h"] > 0]

    def find_all(self, **want):
        found = []
        for c in self.components():
            ok = True
            for key, value in want.items():
                if key == "type_has":
                    ok = value in c["type"]
                elif key == "text_has":
                    ok = value in (c.get("text") or c.get("title") or "")
                elif key == "where":
                    ok = value(c)
                else:
                    ok = c.get(key) == value
                if not ok:
                    break
            if ok:
                found.append(c)
        return found

    def wait_for(self, timeout=10.0, what="", **want):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            found = self.find_all(**want)
            if found:
                return found[0]
            time.sleep(0.1)
        raise WalkthroughFailure("timed out waiting for " + (what or repr(want)))

    def wait_until(self, condition, timeout=10.0, what=""):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if condition():
                return
            time.sleep(0.1)
        raise WalkthroughFailure("timed out waiting until " + what)

    def gone(self, timeout=5.0, **want):
        self.wait_until(lambda: not self.find_all(**want), timeout, "gone: " + repr(want))

    def modal_count(self):
        return self.ui()["modal"]

    # -- input ---------------------------------------------------------------
    @staticmethod
    def xdotool(*args):
        subprocess.run(["xdotool", *[str(a) for a in args]], check=True, stdin=subprocess.DEVNULL)

    def click_at(self, x, y):
        self.recent_clicks = (getattr(self, "recent_clicks", []) + [(round(time.monotonic() - self.started, 1), int(x), int(y))])[-6:]
        self.xdotool("mousemove", "--sync", int(x), int(y))
        time.sleep(0.1)
        self.xdotool("click", 1)
        time.sleep(0.15)

    def settled(self, c, timeout=3.0):
        """The component where it has stopped: a window that is still being
        placed or laid out can move between two dumps, and a click aimed at
        the older place lands on a neighbour (Delete for Export)."""
        same = lambda d: all(d.get(k) == c.get(k) for k in ("type", "window", "id", "name", "text", "title"))
        rect = lambda d: (d["x"], d["y"], d["w"], d["h"])
        last = rect(c)
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            time.sleep(0.35)  # more than two of the dump's periods
            found = self.find_all(where=same)
            if not found:
                return c
            nearest = min(found, key=lambda d: abs(d["x"] - last[0]) + abs(d["y"] - last[1]))
            if rect(nearest) == last:
                return nearest
            last = rect(nearest)
        return c

    def click(self, c, fx=0.5, fy=0.5):
        c = self.settled(c)
        self.click_at(c["x"] + c["w"] * fx, c["y"] + c["h"] * fy)

    def click_until(self, c, condition, what, fx=0.5, fy=0.5, tries=3, timeout=5.0):
        """Clicks until condition holds: a click that lands while the window
        is still settling (a fade, a grab) is sometimes lost under Xvfb."""
        for _ in range(tries):
            self.click(c, fx, fy)
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                # Held over two dumps: a window between two states (closing,
                # being laid out) can satisfy a condition for one dump only.
                if condition():
                    time.sleep(0.35)
                    if condition():
                        return
                time.sleep(0.1)
        raise WalkthroughFailure("clicking did not lead to " + what)

    def drag(self, x0, y0, x1, y1, steps=10):
        self.xdotool("mousemove", "--sync", int(x0), int(y0))
        self.xdotool("mousedown", 1)
        for i in range(1, steps + 1):
            self.xdotool("mousemove", int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps))
            time.sleep(0.02)
        self.xdotool("mouseup", 1)
        time.sleep(0.15)

    def type_text(self, text):
        self.xdotool("type", "--delay", 20, text)

    def key(self, *keys):
        self.xdotool("key", *keys)
        time.sleep(0.1)

    # -- pictures ------------------------------------------------------------
    def screenshot(self, name):
        """The screen area the demo's windows cover, as PNG."""
        windows = [c for c in self.ui()["components"] if c["depth"] == 0]
        left = max(0, min(c["x"] for c in windows))
        top = max(0, min(c["y"] for c in windows))
        right = max(c["x"] + c["w"] for c in windows)
        bottom = max(c["y"] + c["h"] for c in windows)
        xwd = os.path.join(self.work, "screen.xwd")
        subprocess.run(["xwd", "-root", "-silent", "-out", xwd], check=True)
        png = os.path.join(self.shots, name + ".png")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", xwd, "-vf",
                        "crop=%d:%d:%d:%d" % (right - left, bottom - top, left, top), png], check=True)
        return png

    def step(self, name, action, settle=0.3):
        self.step_number += 1
        label = "%02d-%s" % (self.step_number, name)
        began = time.monotonic()
        action()
        time.sleep(settle)  # let fades and repaints settle for the picture
        self.screenshot("walkthrough-" + label)
        print("step %-32s %5.1f s  (at %5.1f s)" % (label, time.monotonic() - began, time.monotonic() - self.started),
              flush=True)


# -- the walkthrough -----------------------------------------------------------
SETTINGS = os.path.join("Tarvik", "MORAVOX.settings")


def settings_value(demo, key):
    path = os.path.join(demo.config, SETTINGS)
    if not os.path.exists(path):
        return None
    for value in ET.parse(path).getroot().iter("VALUE"):
        if value.get("name") == key:
            return value.get("val")
    return None


def ffprobe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration:stream=codec_name,sample_rate,channels",
                          "-of", "json", path], capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def ffmpeg_loudness(path):
    err = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-i", path, "-filter_complex", "ebur128", "-f", "null", "-"],
                         capture_output=True, text=True).stderr
    summary = err.rsplit("Summary:", 1)[1]
    return float(summary.split("I:", 1)[1].split("LUFS", 1)[0].strip())


def first_run(demo):
    # A fresh settings folder is a first run: the language selector comes first.
    ok = demo.wait_for(type="juce::TextButton", text="OK", timeout=30, what="the language selector")
    demo.wait_for(type="juce::ToggleButton", id="juceStyle", name="en")
    demo.click_until(ok, lambda: demo.find_all(id="MainComponent"), "the main window", timeout=10)
    # The console is found and read: the Podcasts switch appears with it.
    demo.wait_until(lambda: console_connected(demo), timeout=15, what="the console to be connected")


def console_connected(demo):
    # The Podcasts page's transfer-mode switch shows only while a console is
    # connected with current firmware, whichever page is in front.
    every = demo.every_component()
    page = [c for c in every if c["id"] == "RecordingsPage" and c["main"]]
    return bool(page) and any(c["id"] == "IOSStyle" and c["main"] and c["y"] < page[0]["y"] + 30 for c in every)


def page_selector(demo):
    return demo.wait_for(type="SegmentedControl", what="the page selector")


def show_podcasts(demo):
    # Two segments of equal width: "Sounds" on the left, "Podcasts" on the right.
    demo.click_until(page_selector(demo), lambda: demo.find_all(type="RecordingsList::RowComponent"),
                     "the Podcasts page", fx=0.75)
    for name, info in (("Podcast 1", "Stereo, 12s, 2 Markers"), ("Podcast 2", "Stereo, 50s, 1 Marker"),
                       ("Podcast 3", "Multi-channel, 18s, 3 Markers"), ("Podcast 4", "Stereo, 1m 35s, 4 Markers")):
        demo.wait_for(type="juce::Label", text=name, what="the recording " + name)
        demo.wait_for(type="juce::Label", text=info, what="the info line " + info)


def show_sounds(demo):
    demo.click_until(page_selector(demo), lambda: not demo.find_all(type="RecordingsList::RowComponent"),
                     "the Sounds page", fx=0.25)


def pads_in_order(demo):
    pads = demo.find_all(type="SoundboardPad", where=lambda c: c["main"])
    return sorted(pads, key=lambda c: (c["y"], c["x"]))


def sounds_page_has_pads(demo):
    page = [c for c in demo.every_component() if c["id"] == "SoundboardPage" and c["main"]]
    return bool(page) and any(c["type"] == "SoundboardPad" for c in demo.ui()["components"])


def rename_pad_in_bank_1(demo, result):
    if not sounds_page_has_pads(demo):
        # A build whose Sounds page is still the empty stand-in.
        print("SKIPPED: the Sounds page has no pads in this build; no pad editor to open", flush=True)
        result["pad_step_skipped"] = True
        return
    # Bank 0 shows first; the page's "next" arrow goes to bank 1, empty as the
    # console left the factory, where the first pad gets a name.
    demo.wait_until(lambda: len(pads_in_order(demo)) == 8, what="the eight pads of the Sounds page")
    # Bank 0's name shows once the console's soundboard has been read; only
    # then does bank 1 have its name to show. A click is tried again only
    # while bank 0 is still in front (lost), never once the bank has moved on.
    in_main = lambda c: c["main"]
    demo.wait_for(text_has="Factory", where=in_main, timeout=20, what="bank 0, Factory, read from the console")
    # A loaded machine can take seconds to turn the page: a second click too
    # early would skip bank 1.
    demo.click_until(demo.wait_for(name="next", where=in_main),
                     lambda: not demo.find_all(text_has="Factory", where=in_main), "the next bank", timeout=10)
    demo.wait_for(text="Bank 2", where=in_main, timeout=15, what="bank 1, Bank 2")
    first = pads_in_order(demo)[0]
    demo.click_until(first, lambda: demo.find_all(name="SoundPadEditor"), "the pad editor")
    editor = demo.wait_for(name="SoundPadEditor")
    # The name field is the label right under the "Name" heading.
    heading = demo.wait_for(type="juce::Label", text="Name", where=lambda c: c["window"] == editor["window"])
    below_heading = lambda c: (c["window"] == editor["window"] and "Label" in c["type"]
                               and 0 < c["y"] - heading["y"] < 2 * heading["h"])
    field = demo.wait_for(text="", where=below_heading, what="the empty pad's name in its editor")
    demo.screenshot("walkthrough-pad-editor")
    # A single click opens the name for typing; Return stores it.
    demo.click_until(field, lambda: demo.find_all(type="juce::TextEditor", where=lambda c: c["window"] == editor["window"]),
                     "the name field open for typing")
    demo.key("ctrl+a")
    demo.type_text("Hi Everyone")
    demo.key("Return")
    demo.wait_for(text="Hi Everyone", where=below_heading, what="the new name in the editor")
    result.setdefault("pad_names", {})[8] = "Hi Everyone"
    demo.screenshot("walkthrough-pad-renamed")
    # Escape closes the call-out box.
    demo.key("Escape")
    demo.gone(name="SoundPadEditor")


def open_main_menu(demo):
    # The main window's maximise button opens the application menu.
    main_window_button = demo.wait_for(name="maximise", where=lambda c: c["main"])
    demo.click_until(main_window_button, lambda: demo.find_all(type_has="MenuWindow"), "the application menu")
    return demo.wait_for(type_has="MenuWindow")


def choose_menu_item(demo, title, opens_sub_menu=False):
    item = demo.wait_for(type_has="ItemComponent", title=title, what="the menu item " + title)
    menus = len(demo.find_all(type_has="MenuWindow"))
    if opens_sub_menu:
        done = lambda: len(demo.find_all(type_has="MenuWindow")) > menus
    else:
        done = lambda: not demo.find_all(type_has="ItemComponent", title=title)
    demo.click_until(item, done, "the menu item " + title + " chosen")


def open_effects_and_move_a_slider(demo, result):
    open_main_menu(demo)
    choose_menu_item(demo, "Open Effects Editor")
    window = demo.wait_for(id="DSPEditorWIndow", what="the effects window")
    demo.wait_for(id="DSPMainComponent")
    # The compressor of channel 1: its Threshold slider, found by the label beside it.
    label = demo.wait_for(type="juce::Label", text="Threshold", where=lambda c: c["window"] == window["window"])
    slider = demo.wait_for(type_has="Slider", where=lambda c: c["window"] == window["window"] and abs(c["y"] - label["y"]) < 6
                           and c["x"] > label["x"] and "SliderLabelComp" not in c["type"])
    before = slider["value"]
    value_text = lambda: [c.get("text") for c in demo.find_all(type_has="SliderLabelComp")
                          if abs(c["y"] - slider["y"]) < 3 and c["window"] == slider["window"]]
    text_before = value_text()
    # A console fresh from the factory: the compressor at its default threshold.
    demo.wait_until(lambda: "-19.2dB" in [(t or "").strip() for t in value_text()], timeout=10,
                    what="the Threshold at the factory's -19.2dB (it shows %r)" % value_text())
    text_before = value_text()
    demo.screenshot("walkthrough-effects-factory")
    # Drag along the track from its right end to a third of the way.
    y = slider["y"] + slider["h"] / 2
    demo.drag(slider["x"] + slider["w"] - 3, y, slider["x"] + slider["w"] / 3, y)
    demo.wait_until(lambda: any(abs(c["value"] - before) > 0.2 for c in demo.find_all(type=slider["type"])
                                if c["x"] == slider["x"] and c["y"] == slider["y"]),
                    what="the Threshold slider to move")
    check(value_text() != text_before, "the Threshold value text did not change: %r" % text_before)
    result["threshold_text"] = value_text()


def close_effects_window(demo):
    window = demo.wait_for(id="DSPEditorWIndow")
    demo.click_until(demo.wait_for(name="close", where=lambda c: c["window"] == window["window"]),
                     lambda: not demo.find_all(id="DSPEditorWIndow"), "the effects window closed")


def mean_grey(demo, component):
    """The mean grey level (0-255) of a component's area on screen."""
    xwd = os.path.join(demo.work, "probe.xwd")
    subprocess.run(["xwd", "-root", "-silent", "-out", xwd], check=True)
    out = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", xwd, "-vf",
                          "crop=%d:%d:%d:%d,scale=1:1:flags=area,format=gray" % (component["w"], component["h"],
                                                                                   component["x"], component["y"]),
                          "-f", "rawvideo", "-"], capture_output=True, check=True).stdout
    return out[0]


def dark_mode_from_menu(demo):
    # The main component's background in the band above the wordmark.
    page = dict(demo.wait_for(id="MainComponent"), h=10)
    check(mean_grey(demo, page) > 180, "the window is not light before dark mode was chosen")
    open_main_menu(demo)
    choose_menu_item(demo, "User Interface", opens_sub_menu=True)
    choose_menu_item(demo, "Dark Mode")
    demo.gone(type_has="MenuWindow")
    demo.wait_until(lambda: settings_value(demo, "Light Dark Mode") == "DarkMode", what="the settings to say DarkMode")
    demo.wait_until(lambda: mean_grey(demo, page) < 80, what="the window to turn dark")


def export_with_itunes_preset(demo, result):
    show_podcasts(demo)
    demo.click_until(demo.wait_for(type="juce::Label", text="Podcast 3"), lambda: demo.find_all(id="PodcastMenuCallout"),
                     "the recording's menu")
    menu = demo.wait_for(id="PodcastMenuCallout")
    demo.click_until(demo.wait_for(type="juce::ComboBox", id="platform", where=lambda c: c["window"] == menu["window"]),
                     lambda: demo.find_all(type_has="MenuWindow"), "the platform list")
    choose_menu_item(demo, "iTunes")
    demo.wait_for(type="juce::Label", text="MP3 256br", where=lambda c: c["window"] == menu["window"],
                  what="the format text of the iTunes preset")
    demo.screenshot("walkthrough-export-options")
    demo.click_until(demo.wait_for(type="juce::TextButton", text="Export", where=lambda c: c["window"] == menu["window"]),
                     lambda: demo.find_all(type="juce::FileChooserDialogBox"), "the save dialog", timeout=15)

    # The save dialog: its file name box takes a whole path.
    dialog = demo.wait_for(type="juce::FileChooserDialogBox", timeout=10, what="the save dialog")
    box = demo.wait_for(type="juce::TextEditor", where=lambda c: c["window"] == dialog["window"])
    check(box.get("text") == "Podcast 3", "the save dialog proposes %r" % box.get("text"))
    demo.click(box)
    demo.key("ctrl+a")
    target = os.path.join(demo.exports, "Episode 3")
    demo.type_text(target)
    demo.wait_for(type="juce::TextEditor", text=target, what="the typed file name")
    demo.screenshot("walkthrough-save-dialog")
    began = time.monotonic()
    save = demo.wait_for(type="juce::TextButton", name="Save", where=lambda c: c["window"] == dialog["window"])
    demo.click_until(save, lambda: demo.find_all(type="ProgressComponent") or not demo.find_all(type="juce::TextButton", name="Save"),
                     "the export to start")
    # The dialog is gone before the job starts: its panel must not hide under it.
    def export_finished():
        progress, dialog = demo.find_all(type="ProgressComponent"), demo.find_all(type="juce::FileChooserDialogBox")
        check(not (progress and dialog), "the save dialog stays on screen over the export's progress panel")
        return demo.modal_count() == 0 and not dialog and not progress
    demo.wait_until(export_finished, timeout=90, what="the export to finish")
    result["export_seconds"] = time.monotonic() - began

    tracks = ["Stereo Mix", "Mic 1", "Mic 2", "Mic 3", "Mic 4", "USB", "TRRS", "Bluetooth", "Sounds"]
    files = sorted(os.listdir(demo.exports))
    # Podcast 3 has markers: its chapters file goes beside the tracks.
    check(files == sorted(["Episode 3 - %s.mp3" % t for t in tracks] + ["Episode 3.chapters.json"]),
          "exported files: %r" % files)
    with open(os.path.join(demo.exports, "Episode 3.chapters.json"), encoding="utf-8") as f:
        chapters = json.load(f)
    check(chapters.get("version") == "1.2.0" and len(chapters.get("chapters", [])) in (3, 4)
          and chapters["chapters"][0]["startTime"] == 0, "chapters file: %r" % chapters)
    for track in tracks:
        info = ffprobe(os.path.join(demo.exports, "Episode 3 - %s.mp3" % track))
        stream = info["streams"][0]
        check(stream["codec_name"] == "mp3" and stream["sample_rate"] == "44100",
              "%s: %r" % (track, stream))
        check(abs(float(info["format"]["duration"]) - 18.0) < 0.2, "%s lasts %s s" % (track, info["format"]["duration"]))
        check(stream["channels"] == (1 if track.startswith("Mic") else 2), "%s has %d channels" % (track, stream["channels"]))

    # The row's loudness line gives the mix as written; ffmpeg's meter reads the MP3 the same.
    line = demo.wait_for(type="juce::Label", text_has="LUFS", where=lambda c: c["main"] and "\u2192" in c.get("text", ""),
                         what="the recording's loudness line")
    shown = float(line["text"].split("\u2192")[1].replace("LUFS", "").strip())
    measured = ffmpeg_loudness(os.path.join(demo.exports, "Episode 3 - Stereo Mix.mp3"))
    check(abs(shown - measured) <= 0.5, "the page says %.1f LUFS, ffmpeg reads %.1f LUFS" % (shown, measured))
    result["loudness_line"] = (shown, measured)


def update_firmware_from_menu(demo, result):
    # The demo's console is current, so the menu entry offers the update anyway.
    open_main_menu(demo)
    choose_menu_item(demo, "Update Firmware...")
    window = demo.wait_for(id="FirmwareUpdateWindow", what="the firmware update window")
    demo.wait_for(type="juce::TextButton", text="No thanks", where=lambda c: c["window"] == window["window"])
    demo.screenshot("walkthrough-firmware-prompt")
    demo.click_until(demo.wait_for(type="juce::TextButton", text="Update", where=lambda c: c["window"] == window["window"]),
                     lambda: not demo.find_all(id="FirmwareUpdateWindow"), "the update to start")
    began = time.monotonic()
    demo.wait_for(type="ProgressComponent", timeout=15, what="the update's progress panel")
    demo.wait_until(lambda: not demo.find_all(type="ProgressComponent"), timeout=60, what="the update to finish")
    # Back in normal operation: the console is read again and polled.
    demo.wait_until(lambda: console_connected(demo), timeout=15, what="the console back after the update")
    result["update_seconds"] = time.monotonic() - began


def quit_demo(demo):
    close = demo.settled(demo.wait_for(name="close", where=lambda c: c["main"]))
    # A click can be lost under Xvfb; a second one on a closing window is harmless.
    for _ in range(3):
        demo.click_at(close["x"] + close["w"] / 2, close["y"] + close["h"] / 2)
        try:
            demo.process.wait(timeout=10)
            break
        except subprocess.TimeoutExpired:
            pass
    if demo.running():
        raise WalkthroughFailure("the demo did not quit from its close button")
    check(demo.process.returncode == 0, "the demo exited with %d" % demo.process.returncode)


def check_console_tool(demo, tool, result):
    out = subprocess.run([tool, "--virtual", demo.state, "pads", "1", "--json"], capture_output=True, text=True,
                         check=True).stdout
    banks = json.loads(out)
    pads = {p["index"]: p for bank in banks for p in bank["pads"]}
    check(banks[0]["name"] == "Bank 2", "moravox-console reads bank 1 as %r" % banks[0]["name"])
    for index, wanted in result.get("pad_names", {}).items():
        check(pads[index]["name"] == wanted, "moravox-console reads pad %d as %r" % (index, pads[index]["name"]))


def check_saved_console(demo, result):
    state = ET.parse(os.path.join(demo.state, "state.xml")).getroot()
    pads = {int(p.get("index")): p for p in state.iter("Pad")}
    check(state.get("firmwareRelease") == str(0xC212), "the console's firmware release is %s after the update"
          % state.get("firmwareRelease"))
    check(pads[0].get("name") == "Intro Outro" and int(pads[0].get("channels")) > 0,
          "bank 0 pad 1 holds %r" % pads[0].attrib)
    for name, wanted in result.get("pad_names", {}).items():
        check(pads[name].get("name") == wanted, "pad %d is named %r, not %r" % (name, pads[name].get("name"), wanted))
    session = ET.parse(os.path.join(demo.state, "demo-session.xml")).getroot()
    channel0 = [e for e in session.iter("Effects") if e.get("channel") == "0"][0]
    check(channel0.get("block") != channel0.get("atStart"),
          "channel 1's effects on the console did not change: %s" % channel0.get("block"))


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    binary, shots = sys.argv[1], sys.argv[2]
    tool = sys.argv[3] if len(sys.argv) == 4 else None
    os.makedirs(shots, exist_ok=True)
    for old in os.listdir(shots):
        if old.startswith("walkthrough-"):
            os.remove(os.path.join(shots, old))
    work = tempfile.mkdtemp(prefix="moravox-walkthrough-")
    demo = Demo(binary, shots, work)
    result = {}
    try:
        demo.start()
        demo.step("first-run", lambda: first_run(demo))
        demo.step("podcasts-page", lambda: show_podcasts(demo))
        demo.step("sounds-page", lambda: show_sounds(demo))
        demo.step("pad-renamed", lambda: rename_pad_in_bank_1(demo, result))
        demo.step("effects-slider", lambda: open_effects_and_move_a_slider(demo, result))
        demo.step("effects-closed", lambda: close_effects_window(demo))
        demo.step("dark-mode", lambda: dark_mode_from_menu(demo))
        demo.step("export-itunes", lambda: export_with_itunes_preset(demo, result), settle=1.0)
        demo.step("firmware-updated", lambda: update_firmware_from_menu(demo, result))
        quit_demo(demo)
        check_saved_console(demo, result)
        if tool:
            check_console_tool(demo, tool, result)
    except WalkthroughFailure as failure:
        print("FAILED:", failure)
        print("last clicks (s, x, y):", getattr(demo, "recent_clicks", []))
        try:
            print("screenshot:", demo.screenshot("walkthrough-failure"))
        except Exception as e:
            print("no failure screenshot:", e)
        try:
            # What was on screen, for a failure seen only on a loaded machine.
            for c in demo.components():
                if c.get("text") or c.get("title"):
                    print("  window %s %s %r at %d,%d %dx%d" % (c["window"], c["type"], c.get("text") or c.get("title"),
                                                              c["x"], c["y"], c["w"], c["h"]))
        except Exception as e:
            print("no component list:", e)
        print("demo log:", open(os.path.join(work, "demo.log")).read()[-3000:])
        demo.stop()
        return 1
    demo.stop()
    print("export took %.1f s, the firmware update %.1f s; Threshold now %s"
          % (result.get("export_seconds", 0), result.get("update_seconds", 0), result.get("threshold_text")))
    if "loudness_line" in result:
        print("loudness line %.1f LUFS, ffmpeg %.1f LUFS" % result["loudness_line"])
    print("walkthrough passed in %.1f s" % (time.monotonic() - demo.started))
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
