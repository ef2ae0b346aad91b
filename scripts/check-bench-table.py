#!/usr/bin/env python3
"""Runs a benchmark, passing its standard output through, and fails when the
benchmark fails or its output holds a line that is not part of its table (a
log line that leaked past the bench's log file).

Usage: python3 scripts/check-bench-table.py BENCH [ARGS...]
"""

import re
import subprocess
import sys

TABLE = re.compile(
    r"^$"
    r"|^-+$"
    r"|^Benchmark\s+Time\s+CPU\s+Iterations"
    # A row: name, time, CPU time, iterations, counters; or an error or a skip.
    r"|^\S+\s+[-\d.e+]+ (ns|us|ms|s)\s+[-\d.e+]+ (ns|us|ms|s)\s+\d+"
    r"|^\S+\s+(ERROR OCCURRED|SKIPPED)"
)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    name = sys.argv[1]
    stray = []
    with subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, text=True, errors="replace") as bench:
        for line in bench.stdout:
            sys.stdout.write(line)
            sys.stdout.flush()
            if not TABLE.match(line.rstrip("\n")):
                stray.append(line.rstrip("\n"))
    if stray:
        print(f"{name}: {len(stray)} line(s) outside the table, first: {stray[0][:200]}", file=sys.stderr)
        return 1
    return bench.returncode


if __name__ == "__main__":
    sys.exit(main())
