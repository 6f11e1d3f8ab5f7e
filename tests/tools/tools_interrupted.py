#!/usr/bin/env python3
"""The command-line tools stopped by SIGINT (Ctrl-C) or SIGTERM.

moravox-export during an export: the staged files go, nothing is left in the
output folder, and the exit status is 130 or 143. moravox-console during a
firmware update: the update is never cut short; the tool says so, finishes it
and keeps the virtual console's state, and as the work was done, exits 0.

usage: tools_interrupted.py MORAVOX_EXPORT CARD_FIXTURE MORAVOX_CONSOLE
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET


def fail(message):
    print("FAILED:", message)
    sys.exit(1)


def wait_until(condition, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.01)
    fail("timed out waiting for " + what)


def interrupt_export(exporter, card, out, sig):
    os.makedirs(out)
    process = subprocess.Popen([exporter, "export", card, "0", out, "Stopped", "--platform", "Custom"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wait_until(lambda: os.listdir(out) or process.poll() is not None, 60, "the export to write")
    if process.poll() is not None:
        fail("the export ended before the signal: %s" % process.communicate()[1])
    process.send_signal(sig)
    try:
        _, errors = process.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("moravox-export did not end after signal %d" % sig)
    if process.returncode != 128 + sig:
        fail("moravox-export exited with %d after signal %d: %s" % (process.returncode, sig, errors))
    left = os.listdir(out)
    if left:
        fail("moravox-export stopped by signal %d left %r" % (sig, left))


def interrupt_update(console_tool, state):
    os.makedirs(state)
    process = subprocess.Popen([console_tool, "--virtual", state, "update-firmware"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    time.sleep(0.5)
    if process.poll() is not None:
        fail("the update was over before the signal")
    process.send_signal(signal.SIGINT)
    try:
        printed, errors = process.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("moravox-console did not end after the update")
    if process.returncode != 0:
        fail("moravox-console exited with %d after SIGINT during the update: %s" % (process.returncode, errors))
    if "the update continues" not in errors:
        fail("moravox-console did not say the update goes on: %r" % errors)
    if "firmware:" not in printed:
        fail("the update did not finish: %r" % printed)
    if not os.path.exists(os.path.join(state, "state.xml")):
        fail("the virtual console's state was not kept")
    ET.parse(os.path.join(state, "state.xml"))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    exporter, fixture, console_tool = sys.argv[1:]
    work = tempfile.mkdtemp(prefix="moravox-tools-interrupted-")
    try:
        card = os.path.join(work, "card")
        subprocess.run([fixture, "standard", card, "--seconds", "600"], check=True, stdout=subprocess.DEVNULL)
        interrupt_export(exporter, card, os.path.join(work, "out-int"), signal.SIGINT)
        interrupt_export(exporter, card, os.path.join(work, "out-term"), signal.SIGTERM)
        interrupt_update(console_tool, os.path.join(work, "console"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("both tools stopped cleanly by their signals")
    return 0


if __name__ == "__main__":
    sys.exit(main())
