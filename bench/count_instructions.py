#!/usr/bin/env python3
"""Instruction counts of the reader and of the coach's cycle, from valgrind's callgrind.

Timings on a shared machine move with its load; instruction counts do not. This runs
reader_bench (BM_ReaderVsBare) and coach_bench (BM_MatchCycle) of a build under callgrind
and prints, per call, the instructions of:
  - the two bare conversions of a view (bench::convertAll, bench::convertNeeded) and
    parseSeeGlobal, with parseSeeGlobal's ratio to each;
  - the coach's cycle (every see_global: CoachAgent::handleSeeGlobal and the action that
    follows it), against the honest conversion of the same view, and the parts of the cycle
    that a profile asks about.

Usage: bench/count_instructions.py [BUILD_DIR]   (default build-bench; a Release build)
"""
import collections
import os
import re
import subprocess
import sys
import tempfile

# The parts of the cycle: a label and a regular expression over callgrind's function names.
PARTS = [
    ("see_global reader", r"^rcsc::parseSeeGlobal(Body)?\("),
    ("world model (all)", r"^rcsc::GlobalWorldModel::updateSeeGlobal\("),
    ("  opponent type analysis", r"^rcsc::OpponentTypeAnalyzer::update\("),
    ("  stamina model", r"^rcsc::GlobalWorldModel::updateStaminaModel\("),
    ("decision (actionImpl)", r"^SampleCoach::actionImpl\("),
    ("  logo upload", r"^SampleCoach::sendTeamGraphic\("),
    ("  substitutions", r"^SampleCoach::doSubstitute\("),
    ("  opponent report", r"^SampleCoach::sayPlayerTypes\("),
    ("debug-monitor line", r"^rcsc::CoachDebugClient::addMessage\("),
    ("debug-monitor flush", r"^rcsc::CoachDebugClient::flush\("),
]


def read_profile(path):
    """Inclusive instructions and call counts per function of a callgrind file written with
    --compress-strings=no --compress-pos=no."""
    inclusive = collections.Counter()
    calls = collections.Counter()
    fn = None
    cfn = None
    in_call = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("fn="):
                fn = line[3:].strip()
            elif line.startswith("cfn="):
                cfn = line[4:].strip()
            elif line.startswith("calls="):
                calls[cfn] += int(line[6:].split()[0])
                in_call = True
            elif line[:1].isdigit():
                parts = line.split()
                if len(parts) >= 2 and fn is not None:
                    # A function's own cost and the inclusive cost of its calls.
                    if not (in_call and cfn == fn):  # a direct recursion counts once
                        inclusive[fn] += int(parts[1])
                in_call = False
    return inclusive, calls


def per_call(inclusive, calls, pattern):
    rx = re.compile(pattern)
    names = [n for n in inclusive if rx.search(n)]
    total = sum(inclusive[n] for n in names)
    count = sum(calls[n] for n in names)
    return total, count


def run_callgrind(build, bench, bench_filter, out):
    exe = os.path.join(build, "bench", bench)
    if not os.access(exe, os.X_OK):
        sys.exit(f"count_instructions: {exe} is missing; build it first")
    subprocess.run(
        ["valgrind", "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
         f"--callgrind-out-file={out}", exe, f"--benchmark_filter={bench_filter}",
         "--benchmark_min_time=0.01"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return read_profile(out)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    with tempfile.TemporaryDirectory() as tmp:
        inc, calls = run_callgrind(build, "reader_bench", "BM_ReaderVsBare$",
                                   os.path.join(tmp, "reader.out"))
        rows = {}
        for label, pattern in [("bare, every number as a double", r"^bench::convertAll\("),
                               ("bare, the numbers the coach reads", r"^bench::convertNeeded\("),
                               ("parseSeeGlobal", r"^rcsc::parseSeeGlobal\(")]:
            total, count = per_call(inc, calls, pattern)
            rows[label] = total / count if count else 0.0
        print("== one view (rcss19-ht200, 22 players): instructions per call")
        for label, value in rows.items():
            print(f"  {label:40s} {value:10.0f}")
        see = rows["parseSeeGlobal"]
        print(f"  ratio (honest)                           {see / rows['bare, the numbers the coach reads']:10.2f}")
        print(f"  ratio (every number as a double)         {see / rows['bare, every number as a double']:10.2f}")

        for capture in ["rcss19_ht200", "opp_s101"]:
            inc, calls = run_callgrind(build, "coach_bench", f"BM_MatchCycle/{capture}/",
                                       os.path.join(tmp, f"{capture}.out"))
            handled, views = per_call(inc, calls, r"^rcsc::CoachAgent::handleSeeGlobal\(")
            # CoachAgent::act() may be inlined: its two calls stand for it.
            acted, _ = per_call(inc, calls,
                                r"^(SampleCoach::actionImpl|rcsc::CoachDebugClient::flush)\(")
            bare, bare_calls = per_call(inc, calls, r"^bench::convertNeeded\(")
            cycle = (handled + acted) / views
            bare_per_view = bare / bare_calls
            print(f"== BM_MatchCycle/{capture}: instructions per view ({views} views)")
            print(f"  {'cycle (reader, world model, action)':40s} {cycle:10.0f}")
            print(f"  {'bare, the numbers the coach reads':40s} {bare_per_view:10.0f}")
            print(f"  {'ratio (honest)':40s} {cycle / bare_per_view:10.2f}")
            for label, pattern in PARTS:
                total, _ = per_call(inc, calls, pattern)
                print(f"  {label:40s} {total / views:10.0f}  {100.0 * total / views / cycle:5.1f} %")


if __name__ == "__main__":
    main()
