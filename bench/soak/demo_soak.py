#!/usr/bin/env python3
"""Moravox-demo used for a long time, as a person leaves it open all day:
the soundboard page in front, the bank stepped every few seconds, the effects
window opened and closed, a show saved and loaded back, a recording exported.
Every SAMPLE seconds the demo's resident memory, its CPU and its open file
descriptors are written to soak.csv; at the end soak.png plots them and the
figures after the warm-up are printed (and, with --check, held to bounds).

usage: demo_soak.py DEMO_BINARY OUT_DIR [--minutes M] [--short] [--sample S] [--check]

--short scales the intervals down so that about three minutes see every action
twice in the warm-up and once after it.

The demo gets a display of its own (a private Xvfb): xdotool moves the one
pointer of a display, which must not meet another test's windows. Controls
are found through the demo's --ui-dump, as the walkthrough finds them.
"""

import argparse
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "gui", "walkthrough"))
from demo_walkthrough import (Demo, WalkthroughFailure, check, choose_menu_item,  # noqa: E402
                              close_effects_window, console_connected, quit_demo, show_podcasts, show_sounds)

# Seconds between actions: (the hour's schedule, the short one).
SCHEDULES = {
    "bank": (10, 5),
    "effects": (60, 20),
    "show": (600, 45),
    "export": (900, 45),
}
# When each action first happens, so the long ones do not coincide.
FIRST_AT = {
    "bank": (10, 5),
    "effects": (30, 12),
    "show": (120, 25),
    "export": (240, 40),
}
# The warm-up lasts until every action has been done twice: by then every
# allocation made once or twice (the effects window's editors, the export's
# encoder, a show's sounds, the allocator's arenas and the stacks of the job
# threads, the typefaces' glyphs) has been made. A short run goes on past its
# length, up to twice it, until this much of it follows the warm-up.
WARMUP_ROUNDS = 2
AFTER_WARMUP = (1800, 60)
# The warm-up of a CSV read back (--from-csv), which does not say it.
WARMUP = (1200, 115)

# Lines in the demo's output that are not allowed in a soak.
WARNING = re.compile(r"warn|assert|error|fail|leak|exception|could not", re.IGNORECASE)

PAGE_SIZE_KIB = os.sysconf("SC_PAGE_SIZE") // 1024
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


# -- the display ---------------------------------------------------------------
def start_display():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    check(number.strip().isdigit(), "Xvfb did not report its display")
    os.environ["DISPLAY"] = ":" + number.strip().decode()
    return xvfb


# -- measuring -------------------------------------------------------------------
def read_process(pid):
    """(resident KiB, CPU seconds, open descriptors, threads) of a running process."""
    with open("/proc/%d/statm" % pid) as f:
        rss_kib = int(f.read().split()[1]) * PAGE_SIZE_KIB
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime
    threads = int(fields[17])
    fds = len(os.listdir("/proc/%d/fd" % pid))
    return rss_kib, cpu, fds, threads


class Sampler(threading.Thread):
    def __init__(self, demo, every, path):
        super().__init__(daemon=True)
        self.demo, self.every, self.path = demo, every, path
        self.rows = []
        self.action = "start"
        self.next_at = 0.0  # time.monotonic() of the next sample
        self.stopping = threading.Event()

    def run(self):
        began = time.monotonic()
        last_cpu, last_t = None, None
        with open(self.path, "w", newline="") as f:
            out = csv.writer(f)
            out.writerow(["seconds", "rss_kib", "cpu_percent", "fds", "threads", "components", "action"])
            while not self.stopping.is_set():
                t = time.monotonic() - began
                action = self.action
                try:
                    rss, cpu, fds, threads = read_process(self.demo.process.pid)
                except OSError:
                    break
                try:
                    components = len(self.demo.ui()["components"])
                except WalkthroughFailure:
                    components = 0
                percent = 0.0 if last_t is None else 100.0 * (cpu - last_cpu) / max(1e-6, t - last_t)
                last_cpu, last_t = cpu, t
                row = [round(t, 1), rss, round(percent, 2), fds, threads, components, action]
                self.rows.append(row)
                out.writerow(row)
                f.flush()
                self.next_at = began + t + self.every
                self.stopping.wait(self.next_at - time.monotonic())


# -- the actions ------------------------------------------------------------------
def on_main(demo):
    """A test for the main window's components. The desktop's order of windows
    changes as they come to the front, so the main window is found by its content."""
    window = demo.wait_for(id="MainComponent", what="the main window")["window"]
    return lambda c: c["window"] == window


def open_menu(demo):
    # The main window's maximise button opens the application menu.
    where = on_main(demo)
    button = demo.wait_for(name="maximise", where=where, what="the main window's menu button")
    demo.click_until(button, lambda: demo.find_all(type_has="MenuWindow"), "the application menu")


def current_bank_name(demo):
    labels = demo.find_all(type_has="CenteredEditableLabel", where=on_main(demo))
    return labels[0].get("text") if labels else None


def page_ready(demo):
    # Eight pads, and a bank button to press: the console is connected and read.
    pads = demo.find_all(type="SoundboardPad", where=on_main(demo))
    main = on_main(demo)
    buttons = demo.find_all(type_has="Button", where=lambda c: main(c) and c["name"] in ("next", "prev") and c["enabled"])
    return len(pads) == 8 and bool(buttons) and demo.modal_count() == 0


def step_bank(demo, state):
    # Forwards to the last bank, then back to the first, and again.
    name = "next" if state.setdefault("forwards", True) else "prev"
    button = demo.wait_for(name=name, type_has="Button", where=on_main(demo), what="the %s button" % name)
    if not button["enabled"]:
        state["forwards"] = not state["forwards"]
        name = "next" if state["forwards"] else "prev"
        button = demo.wait_for(name=name, type_has="Button", where=on_main(demo), what="the %s button" % name)
    before = current_bank_name(demo)
    demo.click_until(button, lambda: current_bank_name(demo) != before, "another bank than %r" % before)


def open_and_close_effects(demo, state):
    open_menu(demo)
    choose_menu_item(demo, "Open Effects Editor")
    demo.wait_for(id="DSPEditorWIndow", what="the effects window")
    demo.wait_for(id="DSPMainComponent")
    time.sleep(3)  # the meters move meanwhile
    close_effects_window(demo)


def finish_modal_work(demo, timeout, what):
    demo.wait_until(lambda: demo.modal_count() == 0 and not demo.find_all(type="juce::FileChooserDialogBox")
                    and not demo.find_all(type="ProgressComponent"), timeout=timeout, what=what)
    alerts = demo.find_all(type_has="AlertWindow")
    check(not alerts, "%s left a message: %r" % (what, [a.get("title") for a in alerts]))


def through_file_dialog(demo, path, button):
    dialog = demo.wait_for(type="juce::FileChooserDialogBox", timeout=15, what="the file dialog")
    box = demo.wait_for(type="juce::TextEditor", where=lambda c: c["window"] == dialog["window"])
    demo.click(box)
    demo.key("ctrl+a")
    demo.type_text(path)
    demo.wait_for(type="juce::TextEditor", text=path, what="the typed file name")
    go = demo.wait_for(type="juce::TextButton", name=button, where=lambda c: c["window"] == dialog["window"])
    demo.click_until(go, lambda: not demo.find_all(type="juce::FileChooserDialogBox"), "the dialog to close")


def save_and_load_show(demo, state):
    count = state["show"] = state.get("show", 0) + 1
    path = os.path.join(demo.exports, "Soak %d.mvxshow" % count)
    open_menu(demo)
    choose_menu_item(demo, "Save Show...")
    through_file_dialog(demo, path, "Save")
    finish_modal_work(demo, 120, "saving the show")
    check(os.path.getsize(path) > 0, "the show was not written")
    open_menu(demo)
    choose_menu_item(demo, "Load Show...")
    through_file_dialog(demo, path, "Open")
    finish_modal_work(demo, 300, "loading the show")
    demo.wait_until(lambda: page_ready(demo), timeout=30, what="the soundboard page after the show")
    os.remove(path)


def export_recording(demo, state):
    count = state["export"] = state.get("export", 0) + 1
    base = "Soak %d" % count
    show_podcasts(demo)
    demo.click_until(demo.wait_for(type="juce::Label", text="Podcast 1"), lambda: demo.find_all(id="PodcastMenuCallout"),
                     "the recording's menu")
    menu = demo.wait_for(id="PodcastMenuCallout")
    demo.click_until(demo.wait_for(type="juce::TextButton", text="Export", where=lambda c: c["window"] == menu["window"]),
                     lambda: demo.find_all(type="juce::FileChooserDialogBox"), "the save dialog", timeout=15)
    through_file_dialog(demo, os.path.join(demo.exports, base), "Save")
    finish_modal_work(demo, 120, "the export")
    written = [f for f in os.listdir(demo.exports) if f.startswith(base)]
    check(written, "the export wrote nothing")
    for name in written:
        os.remove(os.path.join(demo.exports, name))
    show_sounds(demo)


ACTIONS = {
    "bank": step_bank,
    "effects": open_and_close_effects,
    "show": save_and_load_show,
    "export": export_recording,
}


# -- the figures ------------------------------------------------------------------
def slope_per_hour(points):
    n = len(points)
    if n < 2:
        return 0.0
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    sxy = sum((x - mx) * (y - my) for x, y in points)
    return 3600.0 * sxy / sxx if sxx else 0.0


def figures(rows, warmup):
    after = [r for r in rows if r[0] >= warmup]
    check(len(after) >= 4, "too few samples after the warm-up (%d)" % len(after))
    # Between actions the memory and the descriptors are at their floor; a
    # leak raises the floor, where a sample taken mid-action only adds noise.
    # A bank switch is too light to count as an action here.
    quiet = [r for r in after if r[6] in ("", "bank")] or after
    span = max(30.0, (after[-1][0] - after[0][0]) / 6)
    first = [r for r in quiet if r[0] < after[0][0] + span] or after[:2]
    last = [r for r in quiet if r[0] > after[-1][0] - span] or after[-2:]
    return {
        "samples": len(rows),
        "seconds": rows[-1][0],
        "rss_start_mib": after[0][1] / 1024,
        "rss_end_mib": after[-1][1] / 1024,
        "rss_max_mib": max(r[1] for r in rows) / 1024,
        "rss_slope_mib_per_h": slope_per_hour([(r[0], r[1] / 1024) for r in quiet]),
        "rss_floor_growth_mib": (min(r[1] for r in last) - min(r[1] for r in first)) / 1024,
        "fds_start": after[0][3],
        "fds_end": after[-1][3],
        "fds_quiet_range": (min(r[3] for r in quiet), max(r[3] for r in quiet)),
        "fds_floor_growth": min(r[3] for r in last) - min(r[3] for r in first),
        "threads_quiet_range": (min(r[4] for r in quiet), max(r[4] for r in quiet)),
        "cpu_mean_percent": sum(r[2] for r in after[1:]) / max(1, len(after) - 1),
        "cpu_quiet_percent": sum(r[2] for r in quiet) / len(quiet),
        "components_quiet_range": (min(r[5] for r in quiet), max(r[5] for r in quiet)),
    }


def plot(rows, warmup, path, title):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("no plot: python3-matplotlib is not installed")
        return None
    minutes = [r[0] / 60 for r in rows]
    fig, axes = plt.subplots(3, 1, sharex=True, figsize=(10, 8))
    axes[0].plot(minutes, [r[1] / 1024 for r in rows], color="tab:blue")
    axes[0].set_ylabel("RSS (MiB)")
    axes[1].plot(minutes, [r[2] for r in rows], color="tab:red")
    axes[1].set_ylabel("CPU (% of a core)")
    axes[2].plot(minutes, [r[3] for r in rows], color="tab:green", drawstyle="steps-post")
    axes[2].set_ylabel("open descriptors")
    axes[2].set_xlabel("minutes")
    for ax in axes:
        ax.axvline(warmup / 60, color="grey", linestyle=":", linewidth=1)
        ax.grid(True, alpha=0.3)
    for r in rows:
        if r[6] in ("show", "export"):
            axes[0].axvspan(r[0] / 60 - 0.02, r[0] / 60 + 0.02, color="orange", alpha=0.3, linewidth=0)
    axes[0].set_title(title)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)
    return path


# -- the run ----------------------------------------------------------------------
def settings_home(folder):
    # Past the first run, so no language selector waits.
    os.makedirs(os.path.join(folder, "Tarvik"), exist_ok=True)
    with open(os.path.join(folder, "Tarvik", "MORAVOX.settings"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="First Run" val="0"/>\n</PROPERTIES>\n')


def run(a, out):
    work = tempfile.mkdtemp(prefix="moravox-soak-")
    demo = Demo(a.demo, out, work)
    settings_home(demo.config)
    short = 1 if a.short else 0
    every = {k: v[short] for k, v in SCHEDULES.items()}
    due = {k: v[short] for k, v in FIRST_AT.items()}
    warmup = None
    length = a.minutes * 60
    state, counts, failures = {}, {k: 0 for k in ACTIONS}, []
    xvfb = start_display()
    sampler = None
    try:
        demo.start()
        demo.wait_for(id="MainComponent", timeout=60, what="the main window")
        demo.wait_until(lambda: console_connected(demo), timeout=30, what="the console to be connected")
        demo.wait_for(text_has="Factory", where=on_main(demo), timeout=30, what="bank 0 read from the console")
        sampler = Sampler(demo, a.sample, os.path.join(out, "soak.csv"))
        sampler.action = ""
        began = time.monotonic()
        sampler.start()
        def more():
            elapsed = time.monotonic() - began
            if elapsed < length:
                return True
            return elapsed < 2 * length and (warmup is None or elapsed - warmup < min(AFTER_WARMUP[short], length / 3))

        while more():
            now = time.monotonic() - began
            ready = sorted((t, k) for k, t in due.items() if t <= now)
            if not ready:
                time.sleep(min(0.5, min(due.values()) - now))
                continue
            # A short action is not begun just before a sample, so most
            # samples see the demo between actions.
            if -1.0 < sampler.next_at - time.monotonic() < 1.5:
                taken = len(sampler.rows)
                until = time.monotonic() + 3.0
                while len(sampler.rows) == taken and time.monotonic() < until:
                    time.sleep(0.05)
            name = ready[0][1]
            sampler.action = name
            try:
                ACTIONS[name](demo, state)
                counts[name] += 1
            except WalkthroughFailure as failure:
                failures.append("%s at %.0f s: %s" % (name, now, failure))
                if not demo.running() or len(failures) > 3:
                    raise
                demo.screenshot("soak-failure-%d" % len(failures))
                demo.key("Escape")
            finally:
                sampler.action = ""
            due[name] = max(due[name] + every[name], time.monotonic() - began)
            if warmup is None and min(counts.values()) >= WARMUP_ROUNDS:
                warmup = time.monotonic() - began
        sampler.stopping.set()
        sampler.join()
        demo.screenshot("soak-end")
        # As the walkthrough quits: a click lost under Xvfb is clicked again,
        # a quit the demo refuses fails.
        quit_demo(demo)
    except (WalkthroughFailure, subprocess.TimeoutExpired) as failure:
        failures.append(str(failure))
    finally:
        if sampler is not None:
            sampler.stopping.set()
        demo.stop()
        xvfb.terminate()
        xvfb.wait()
    log = open(os.path.join(work, "demo.log"), errors="replace").read()
    shutil.copy(os.path.join(work, "demo.log"), os.path.join(out, "soak-demo.log"))
    shutil.rmtree(work, ignore_errors=True)
    if warmup is None:
        failures.append("the warm-up never ended: %s" % counts)
        warmup = length
    return (sampler.rows if sampler else []), counts, failures, log, warmup


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("demo")
    p.add_argument("out")
    p.add_argument("--minutes", type=float, default=60)
    p.add_argument("--short", action="store_true", help="intervals for a run of a few minutes")
    p.add_argument("--sample", type=float, default=10, help="seconds between samples")
    p.add_argument("--check", action="store_true", help="fail unless the bounds below hold")
    p.add_argument("--max-growth-mib", type=float, default=1.0,
                   help="with --check: most the memory's floor may grow after the warm-up")
    p.add_argument("--from-csv", action="store_true",
                   help="no run: the figures and the plot of OUT_DIR/soak.csv as it stands (DEMO_BINARY unused)")
    a = p.parse_args()
    os.makedirs(a.out, exist_ok=True)

    if a.from_csv:
        with open(os.path.join(a.out, "soak.csv")) as f:
            rows = [[float(r[0]), int(r[1]), float(r[2]), int(r[3]), int(r[4]), int(r[5]), r[6]]
                    for r in list(csv.reader(f))[1:]]
        counts, failures, log, warmup = {}, [], "", WARMUP[1 if a.short else 0]
    else:
        rows, counts, failures, log, warmup = run(a, a.out)
    warnings = [line for line in log.splitlines() if WARNING.search(line)]
    if counts:
        print("actions: " + ", ".join("%s %d" % kv for kv in counts.items()))
    problems = list(failures)
    if rows:
        f = figures(rows, warmup)
        png = plot(rows, warmup, os.path.join(a.out, "soak.png"),
                   "Moravox-demo soak, %.0f min (warm-up %.0f min)" % (rows[-1][0] / 60, warmup / 60))
        print("samples %d over %.0f s; after the warm-up (%.0f s):" % (f["samples"], f["seconds"], warmup))
        print("  RSS %.1f -> %.1f MiB (max %.1f); slope between actions %+.2f MiB/h; floor growth %+.2f MiB"
              % (f["rss_start_mib"], f["rss_end_mib"], f["rss_max_mib"], f["rss_slope_mib_per_h"],
                 f["rss_floor_growth_mib"]))
        print("  descriptors %d -> %d (between actions %d..%d, floor %+d); threads between actions %d..%d"
              % ((f["fds_start"], f["fds_end"]) + f["fds_quiet_range"] + (f["fds_floor_growth"],)
                 + f["threads_quiet_range"]))
        print("  CPU %.1f %% of a core on average, %.1f %% between actions; components on screen %d..%d"
              % ((f["cpu_mean_percent"], f["cpu_quiet_percent"]) + f["components_quiet_range"]))
        print("  csv %s" % os.path.join(a.out, "soak.csv") + ("; plot %s" % png if png else ""))
        if a.check:
            if f["rss_floor_growth_mib"] > a.max_growth_mib:
                problems.append("the memory's floor grew %.2f MiB after the warm-up (at most %.2f)"
                                % (f["rss_floor_growth_mib"], a.max_growth_mib))
            if f["fds_floor_growth"] > 0:
                problems.append("open descriptors between actions rose by %d" % f["fds_floor_growth"])
    else:
        problems.append("no samples")
    if a.check and not a.from_csv:
        problems += ["%s never ran" % k for k, n in counts.items() if n == 0]
    if warnings:
        problems.append("the demo's log has %d warning lines, first: %s" % (len(warnings), warnings[0]))
    for problem in problems:
        print("FAILED:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
