#!/usr/bin/env python3
"""Moravox-demo ended by a signal keeps its console, as a quit does.

First run: SIGTERM while the language selector's modal loop is open. Second
run: SIGHUP with the main window up and the console connected. Each time the
demo must exit by itself with status 0 and write the console's state and the
session report.

usage: demo_terminate.py DEMO_BINARY
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_walkthrough import Demo, WalkthroughFailure, check, console_connected  # noqa: E402

SAVED = ("state.xml", "demo-session.xml")


def start(demo):
    # The last run's components must not be taken for this one's.
    if os.path.exists(demo.dump):
        os.remove(demo.dump)
    demo.start()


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


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    work = tempfile.mkdtemp(prefix="moravox-terminate-")
    demo = Demo(sys.argv[1], os.path.join(work, "shots"), work)
    try:
        start(demo)
        demo.wait_for(type="juce::TextButton", text="OK", timeout=30, what="the language selector")
        end_with(demo, signal.SIGTERM)

        start(demo)
        demo.wait_for(id="MainComponent", timeout=30, what="the main window")
        demo.wait_until(lambda: console_connected(demo), timeout=15, what="the console to be connected")
        end_with(demo, signal.SIGHUP)
    except WalkthroughFailure as failure:
        print("FAILED:", failure)
        print("demo log:", open(os.path.join(work, "demo.log")).read()[-3000:])
        demo.stop()
        return 1
    demo.stop()
    shutil.rmtree(work, ignore_errors=True)
    print("both sessions ended by a signal kept the console")
    return 0


if __name__ == "__main__":
    sys.exit(main())
