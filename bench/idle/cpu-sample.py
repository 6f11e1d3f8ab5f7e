#!/usr/bin/env python3
"""Share of one core a process uses over a period, per thread name, and how
often it wakes (voluntary context switches: each is a sleep the thread was
woken from, what keeps a laptop's processor out of its deep sleep states).

usage: cpu-sample.py PID SECONDS [--warmup SECONDS] [--label TEXT]
Reads each task's time on a CPU (/proc/PID/task/TID/schedstat, nanoseconds)
at the start and end of the period; threads that start or end in between count
from zero or up to their last reading."""
import argparse, os, sys, time



def sample(pid):
    ticks = {}
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/schedstat") as f:
                ns = int(f.read().split()[0])
            with open(f"{base}/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"{base}/{tid}/status") as f:
                wakes = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches:"))
        except (OSError, StopIteration):
            continue
        ticks[tid] = (name, ns, wakes)
    return ticks


def main():
    p = argparse.ArgumentParser()
    p.add_argument("pid", type=int)
    p.add_argument("seconds", type=float)
    p.add_argument("--warmup", type=float, default=5.0)
    p.add_argument("--label", default="")
    a = p.parse_args()
    time.sleep(a.warmup)
    before = sample(a.pid)
    t0 = time.monotonic()
    last = dict(before)
    end = t0 + a.seconds
    while time.monotonic() < end:
        time.sleep(min(1.0, max(0.0, end - time.monotonic())))
        last.update(sample(a.pid))
    elapsed = time.monotonic() - t0
    per_name = {}
    wakes_per_name = {}
    for tid, (name, t, wakes) in last.items():
        _, start, start_wakes = before.get(tid, (name, 0, 0))
        per_name[name] = per_name.get(name, 0) + (t - start)
        wakes_per_name[name] = wakes_per_name.get(name, 0) + (wakes - start_wakes)
    total = sum(per_name.values())
    pct = lambda ns: 100.0 * ns / 1e9 / elapsed
    rate = lambda n: n / elapsed
    print(f"{a.label}: {pct(total):.2f} % of one core, {rate(sum(wakes_per_name.values())):.1f} wake-ups/s "
          f"over {elapsed:.0f} s")
    for name, t in sorted(per_name.items(), key=lambda kv: -kv[1]):
        if t or wakes_per_name[name]:
            print(f"    {name:<28} {pct(t):6.2f} %  {rate(wakes_per_name[name]):7.1f} /s")


if __name__ == "__main__":
    sys.exit(main())
