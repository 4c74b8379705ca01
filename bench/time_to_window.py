#!/usr/bin/python3
"""Time to window: from the start of a command until the sample application's window is
mapped on the X server (tests/tools/window_watch.py), for a plan of commands taken in
turn for a number of rounds (the first of each round rotating, as in bench_runner).

Commands of kind "wine" go to window_starter.exe, which runs inside Wine and starts them
with CreateProcessW the moment it reads them, so that Wine's own start is not timed;
commands of kind "host" are started here. Every command must show the window and end by
itself (the application's training start does). Prints bench_runner's lines:
    <round> TAB <name> TAB <microseconds> TAB <exit code>
and for a command with "splash": true also the time to its first pixel, the splash's window
(named "Java" by the Java launcher) mapped:
    <round> TAB <name>:first-pixel TAB <microseconds> TAB <exit code>

Usage: time_to_window.py <plan.json> <rounds> <warm-up rounds> <starter command>...
The plan: [{"name": ..., "kind": "wine", "directory": ..., "command": "..."},
           {"name": ..., "kind": "host", "directory": ..., "command": [...]}, ...]
and "splash": true in those that show a splash.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
from window_watch import WindowWatch  # noqa: E402

TITLE = "Corvane"
SPLASH_TITLE = "Java"
# A run that shows no window in this time is a fault of the set-up, not a figure.
LIMIT_SECONDS = 120


def main():
    plan_file, rounds, warm_up = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with open(plan_file, encoding="utf-8") as plan_text:
        plan = json.load(plan_text)
    starter = subprocess.Popen(sys.argv[4:], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               text=True, encoding="utf-8")

    # One connection for the whole run: an X server that loses its last client resets,
    # and refuses connections meanwhile.
    watch = WindowWatch(TITLE, [SPLASH_TITLE])

    def run_once(command):
        watch.forget_earlier()
        if command["kind"] == "wine":
            started = time.monotonic_ns()
            starter.stdin.write(f"{command['directory']}\t{command['command']}\n")
            starter.stdin.flush()
            shown = watch.wait_for_window(LIMIT_SECONDS)
            answer = starter.stdout.readline().split()
            code = answer[1] if len(answer) == 2 and answer[0] == "exit" else f"starter said {answer}"
        else:
            started = time.monotonic_ns()
            process = subprocess.Popen(command["command"], cwd=command["directory"])
            shown = watch.wait_for_window(LIMIT_SECONDS)
            code = str(process.wait(timeout=LIMIT_SECONDS))
        if shown is None:
            return None, None, "no window"
        splash = watch.first_mapped.get(SPLASH_TITLE)
        if command.get("splash") and splash is None:
            return None, None, "no splash before the window"
        return (shown - started) / 1000, splash and (splash - started) / 1000, code

    try:
        for round_number in range(-warm_up, rounds):
            first = round_number % len(plan)
            for command in plan[first:] + plan[:first]:
                micros, first_pixel, code = run_once(command)
                if round_number >= 0:
                    print(f"{round_number}\t{command['name']}\t{micros or 0:.0f}\t{code}", flush=True)
                    if command.get("splash") and micros is not None:
                        print(f"{round_number}\t{command['name']}:first-pixel\t{first_pixel:.0f}"
                              f"\t{code}", flush=True)
                if micros is None or code != "0":
                    sys.exit(f"time_to_window: {command['name']} ended with {code}")
    finally:
        watch.close()
        starter.stdin.write("\n")
        starter.stdin.close()
        starter.wait(timeout=60)


if __name__ == "__main__":
    main()
