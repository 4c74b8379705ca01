#!/usr/bin/env python3
"""Turns bench_runner's per-run times into the benchmark table (Markdown).

Times: median and min-max over the rounds. Ratios: taken within each round,
between runs made next to each other, then the median and min-max of those,
and a 95% band for the median: the middle 95% of the medians of 10,000
resamples of the rounds (a bootstrap, with a fixed seed so that the same runs
give the same table). A target is met when the whole band lies at or below
it, missed when the whole band lies above it; otherwise the band is too wide
to say either.
"""
import argparse
import collections
import random
import statistics
import sys

RESAMPLES = 10000


def read_runs(path):
    """{name: {round: microseconds}}; a run that ended with an error stops the table."""
    runs = collections.defaultdict(dict)
    with open(path, encoding="utf-8") as results:
        for line in results:
            line = line.strip()
            if not line:
                continue
            round_number, name, micros, exit_code = line.split("\t")
            if exit_code != "0":
                sys.exit(f"bench: {name} ended with exit code {exit_code} in round {round_number}")
            runs[name][int(round_number)] = float(micros)
    return runs


def read_phases(path):
    """(name, calls per start, median microseconds) of launch_phases, whole sequence last."""
    with open(path, encoding="utf-8") as lines:
        rows = [line.rstrip("\n").split("\t") for line in lines if line.strip()]
    rows.sort(key=lambda row: (row[0] == "whole launch sequence", -float(row[2])))
    return rows


def spread(values, unit):
    values = sorted(values)
    median = statistics.median(values)
    if unit == "ms":
        return f"{median / 1000:.1f} ms", f"{values[0] / 1000:.1f}–{values[-1] / 1000:.1f}"
    return f"{median:.3f}", f"{values[0]:.3f}–{values[-1]:.3f}"


def median_band(values):
    """The 95% bootstrap band of the median."""
    rng = random.Random(20261215)
    medians = sorted(statistics.median(rng.choices(values, k=len(values))) for _ in range(RESAMPLES))
    return medians[int(0.025 * RESAMPLES)], medians[int(0.975 * RESAMPLES) - 1]


def verdict(band, target):
    low, high = band
    if high <= target:
        return "met"
    if low > target:
        return "missed"
    return "band too wide to say"


def ratios(runs, upper, lower):
    return [runs[upper][r] / runs[lower][r] for r in sorted(runs[upper]) if r in runs[lower]]


def main():
    parser = argparse.ArgumentParser()
    for option in ("--rounds", "--warm-up", "--wine"):
        parser.add_argument(option, required=True)
    # Without them (scripts/bench.sh --window) only the time to window is shown.
    for option in ("--launch", "--handoff", "--phases", "--follower-phases",
                   "--bare-follower-phases", "--documents", "--size",
                   "--size-without-resources", "--boot-instructions", "--token-instructions"):
        parser.add_argument(option)
    parser.add_argument("--load", nargs=2, required=True, metavar=("BEFORE", "AFTER"))
    parser.add_argument("--window", help="time_to_window.py's runs")
    parser.add_argument("--archive-size", help="bytes of the class-data archive it used")
    parser.add_argument("--aot-cache-size", help="bytes of Java 25's AOT cache it used")
    parser.add_argument("--page", help="a Markdown page whose table between the markers "
                        "<!-- bench:full --> and <!-- /bench:full --> (bench:window for a run "
                        "of the time to window alone) this run replaces")
    args = parser.parse_args()

    rows = []

    def time_row(label, values):
        median, extent = spread(values, "ms")
        rows.append((label, median, "", extent, ""))

    def ratio_row(label, values, target):
        median, extent = spread(values, "ratio")
        band = median_band(values)
        judged = f"≤ {target:.2f} {verdict(band, target)}" if target else ""
        rows.append((label, median, f"{band[0]:.3f}–{band[1]:.3f}", extent, judged))

    if args.launch:
        launch_rows(args, time_row, ratio_row)
    if args.window:
        window_rows(args, rows, time_row, ratio_row)
    if args.launch:
        own_work_rows(args, rows)

    lines = [f"{args.rounds} rounds after {args.warm_up} warm-up rounds, {args.wine}, load average "
             f"{args.load[0]} before and {args.load[1]} after (this run counts too)"
             + ("; the hand-off copies into the existing incoming folder, emptied before every run."
                if args.launch else "."),
             "",
             "| Measure | Median | 95% band of the median | Min–max | Target |",
             "|---|---:|---:|---:|---|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    print("\n".join(lines))
    if args.page:
        write_into_page(args.page, "full" if args.launch else "window", lines)


def write_into_page(page, section, lines):
    """Replaces what lies between the page's markers of this section by the table."""
    begin, end = f"<!-- bench:{section} -->", f"<!-- /bench:{section} -->"
    with open(page, encoding="utf-8") as text:
        content = text.read()
    start, stop = content.find(begin), content.find(end)
    if start < 0 or stop < start:
        sys.exit(f"bench_table.py: {page} has no {begin} ... {end}")
    content = content[:start + len(begin)] + "\n\n" + "\n".join(lines) + "\n\n" + content[stop:]
    with open(page, "w", encoding="utf-8") as text:
        text.write(content)
    print(f"bench_table.py: the table is written into {page} ({section}); "
          "bring the page's dates and summary up to date", file=sys.stderr)


def launch_rows(args, time_row, ratio_row):
    launch = read_runs(args.launch)
    handoff = read_runs(args.handoff)
    time_row("Launch: corvane.exe, javaw ends at once", launch["corvane"].values())
    time_row("Launch: floor (CreateProcessW and wait)", launch["floor"].values())
    time_row("Launch: floor with the C runtime", launch["runtime"].values())
    time_row("Launch: batch file, start /wait", launch["batch"].values())
    ratio_row("Launch ratio corvane / floor", ratios(launch, "corvane", "floor"), None)
    ratio_row("Launch ratio floor with the C runtime / floor", ratios(launch, "runtime", "floor"), None)
    ratio_row("Launch ratio corvane / floor with the C runtime", ratios(launch, "corvane", "runtime"), 1.02)
    ratio_row("Launch ratio corvane / batch", ratios(launch, "corvane", "batch"), None)
    time_row(f"Hand-off: follower, {args.documents} × 1 MiB", handoff["follower"].values())
    time_row(f"Hand-off: cmd /c copy, {args.documents} × 1 MiB", handoff["copy"].values())
    ratio_row("Hand-off ratio follower / copy", ratios(handoff, "follower", "copy"), 1.00)


def window_rows(args, rows, time_row, ratio_row):
    window = read_runs(args.window)
    time_row("Time to window: corvane.exe, with the class-data archive", window["corvane-archive"].values())
    time_row("Time to window: corvane.exe, with the archive, folder name with a blank",
             window["corvane-archive-blank"].values())
    time_row("Time to window: corvane.exe, without", window["corvane-plain"].values())
    time_row("Time to window: java directly, with the class-data archive", window["java-archive"].values())
    time_row("Time to window: java directly, without", window["java-plain"].values())
    ratio_row("Time to window ratio corvane.exe with the archive / without",
              ratios(window, "corvane-archive", "corvane-plain"), 0.75)
    ratio_row("Time to window ratio corvane.exe with the archive, folder with a blank / without",
              ratios(window, "corvane-archive-blank", "corvane-plain"), 0.75)
    ratio_row("Time to window ratio java with the archive / without",
              ratios(window, "java-archive", "java-plain"), None)
    ratio_row("Time to window ratio corvane.exe / java, without the archive",
              ratios(window, "corvane-plain", "java-plain"), None)
    ratio_row("Time to window ratio corvane.exe / java, with the archive",
              ratios(window, "corvane-archive", "java-archive"), None)
    rows.append(("Size: the class-data archive", f"{int(args.archive_size):,} bytes", "", "", ""))
    if "java25-plain" in window:
        java25_rows(args, window, rows, time_row, ratio_row)


def java25_rows(args, window, rows, time_row, ratio_row):
    for name, label in (("corvane25-plain", "corvane.exe, without anything"),
                        ("corvane25-dynamic", "corvane.exe, with a dynamic archive"),
                        ("corvane25-aot", "corvane.exe, with the AOT cache"),
                        ("corvane25-splash", "corvane.exe, with the AOT cache and the splash"),
                        ("corvane25-splash:first-pixel", "corvane.exe, first pixel (the splash)"),
                        ("java25-plain", "java directly, without anything"),
                        ("java25-dynamic", "java directly, with a dynamic archive"),
                        ("java25-aot", "java directly, with the AOT cache"),
                        ("java25-splash", "java directly, with the AOT cache and the splash"),
                        ("java25-splash:first-pixel", "java directly, first pixel (the splash)"),
                        ("java25-small-heap", "java directly, AOT cache, serial collector, C1 only"),
                        ("java25-serial", "java directly, AOT cache, serial collector"),
                        ("java25-default-look", "java directly, AOT cache, Swing's default look"),
                        ("java25-lean", "java directly, AOT cache, serial collector, C1 only, "
                                        "Swing's default look")):
        time_row(f"Java 25 time to window: {label}", window[name].values())
    for upper, lower, label, target in (
            ("java25-splash:first-pixel", "java25-plain", "java, first pixel / window without anything", 0.10),
            ("corvane25-splash:first-pixel", "corvane25-plain",
             "corvane.exe, first pixel / window without anything", None),
            ("java25-aot", "java25-plain", "java, AOT cache / without anything", 0.50),
            ("java25-splash", "java25-plain", "java, AOT cache and splash / without anything", 0.50),
            ("java25-small-heap", "java25-plain",
             "java, AOT cache, serial collector, C1 only / without anything", 0.50),
            ("java25-serial", "java25-plain", "java, AOT cache, serial collector / without anything", 0.50),
            ("java25-default-look", "java25-plain",
             "java, AOT cache, Swing's default look / without anything", 0.50),
            ("java25-lean", "java25-plain",
             "java, AOT cache, serial collector, C1 only, Swing's default look / without anything", 0.50),
            ("java25-dynamic", "java25-plain", "java, dynamic archive / without anything", None),
            ("corvane25-aot", "corvane25-plain", "corvane.exe, AOT cache / without anything", None),
            ("corvane25-splash", "corvane25-plain",
             "corvane.exe, AOT cache and splash / without anything", None),
            ("corvane25-dynamic", "corvane25-plain", "corvane.exe, dynamic archive / without anything", None),
            ("java25-splash", "java25-aot", "java, the splash's cost: with / without it", None),
            ("java25-aot", "java-plain", "java 25 with the AOT cache / Java 17 without anything", None),
            ("java25-aot", "java-archive", "java 25 with the AOT cache / Java 17 with its archive", None),
            ("java25-plain", "java-plain", "java 25 / Java 17, without anything", None)):
        ratio_row(f"Java 25 time to window ratio {label}", ratios(window, upper, lower), target)
    if args.aot_cache_size:
        rows.append(("Size: Java 25's AOT cache", f"{int(args.aot_cache_size):,} bytes", "", "", ""))


def own_work_rows(args, rows):
    rows.append(("Size: corvane.exe with resources", f"{int(args.size):,} bytes", "", "", ""))
    rows.append(("Size: corvane.exe without resources", f"{int(args.size_without_resources):,} bytes",
                 "", "", "≤ 32,768"))
    for title, path in (("Own work of a first launcher", args.phases),
                        ("Own work of a follower handing over 1 MiB", args.follower_phases),
                        ("Own work of a follower without documents", args.bare_follower_phases)):
        for name, calls, micros in read_phases(path):
            if calls == "0":
                continue
            what = "the whole launch sequence" if name == "whole launch sequence" else \
                f"{name} ({calls} call{'s' if calls != '1' else ''})"
            rows.append((f"{title}: {what}", f"{float(micros) / 1000:.3f} ms", "", "", ""))

    def count(text):
        return f"{int(text):,}" if text.isdigit() else text

    rows.append(("Instructions: applyBootFileBytes, 4 KB boot file", count(args.boot_instructions),
                 "", "", ""))
    rows.append(("Instructions: tokenizeCommandLine, 32,767 characters", count(args.token_instructions),
                 "", "", ""))


if __name__ == "__main__":
    main()
