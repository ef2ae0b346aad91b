#!/usr/bin/env python3
"""Runs every libFuzzer target of a build for a bounded time.

Each target runs on its working corpus (build/.../corpus/<target>) and its
committed seeds (fuzz/corpus/<target>); its output goes to a log beside the
corpus. One line per target when it ends (executions, speed, coverage,
corpus, the seed that repeats the run), then a table of them all. Fails when
a target found a fault, after the others have run.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import time

DONE = re.compile(r"#(\d+)\s+DONE\s+cov: (\d+) ft: (\d+) corp: (\d+)/(\S+)")
SEED = re.compile(r"INFO: Seed: (\d+)")


def run_target(path, args):
    name = os.path.basename(path)
    work = os.path.join(args.work, name)
    os.makedirs(work, exist_ok=True)
    artifacts = os.path.join(args.work, "artifacts")
    os.makedirs(artifacts, exist_ok=True)
    command = [path, f"-runs={args.runs}", f"-max_total_time={args.seconds}", f"-max_len={args.max_len}",
               "-print_final_stats=1", f"-artifact_prefix={artifacts}/{name}-", work]
    seeds = os.path.join(args.seeds, name)
    if os.path.isdir(seeds):
        command.append(seeds)
    log_path = os.path.join(args.work, name + ".log")
    started = time.monotonic()
    with open(log_path, "w") as log:
        returncode = subprocess.call(command, stdout=log, stderr=subprocess.STDOUT)
    seconds = time.monotonic() - started
    with open(log_path, errors="replace") as log:
        text = log.read()
    done = DONE.findall(text)
    seed = SEED.search(text)
    row = {"name": name, "ok": returncode == 0, "seconds": seconds, "seed": seed.group(1) if seed else "?",
           "log": log_path}
    if done:
        runs, cov, ft, corpus, size = done[-1]
        row.update(runs=int(runs), cov=int(cov), ft=int(ft), corpus=int(corpus), size=size)
    return row, text


def line(row):
    if "runs" not in row:
        return f"{row['name']}: no final figures (see {row['log']})"
    rate = row["runs"] / row["seconds"] if row["seconds"] > 0 else 0
    return (f"{row['name']}: {row['runs']} runs in {row['seconds']:.0f} s ({rate:.0f}/s), "
            f"coverage {row['cov']} ({row['ft']} features), corpus {row['corpus']} ({row['size']}), "
            f"seed {row['seed']}")


def table(rows):
    header = ("target", "runs", "runs/s", "coverage", "features", "corpus", "result")
    body = []
    for row in rows:
        rate = row["runs"] / row["seconds"] if "runs" in row and row["seconds"] > 0 else 0
        body.append((row["name"], str(row.get("runs", "-")), f"{rate:.0f}", str(row.get("cov", "-")),
                     str(row.get("ft", "-")), str(row.get("corpus", "-")), "ok" if row["ok"] else "FAILED"))
    widths = [max(len(cells[i]) for cells in [header] + body) for i in range(len(header))]
    out = []
    for cells in [header] + body:
        out.append("  ".join(cell.ljust(widths[i]) if i == 0 else cell.rjust(widths[i])
                             for i, cell in enumerate(cells)))
    out.insert(1, "  ".join("-" * width for width in widths))
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fuzzers", required=True, help="folder of the fuzz target executables")
    parser.add_argument("--work", required=True, help="folder of the working corpora and logs")
    parser.add_argument("--seeds", required=True, help="folder of the committed seed corpora")
    parser.add_argument("--runs", type=int, required=True)
    parser.add_argument("--seconds", type=int, required=True)
    parser.add_argument("--max-len", type=int, default=4096)
    parser.add_argument("--jobs", type=int, default=1, help="targets run at once")
    args = parser.parse_args()

    targets = sorted(os.path.join(args.fuzzers, name) for name in os.listdir(args.fuzzers)
                     if os.access(os.path.join(args.fuzzers, name), os.X_OK)
                     and os.path.isfile(os.path.join(args.fuzzers, name)))
    rows = []
    # Threads only wait on the targets' processes.
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for row, text in pool.map(lambda path: run_target(path, args), targets):
            rows.append(row)
            print(line(row), flush=True)
            if not row["ok"]:
                # The report of the fault: the end of the log.
                print("\n".join(text.splitlines()[-60:]), flush=True)
    print()
    print(table(rows))
    failed = [row["name"] for row in rows if not row["ok"]]
    if failed:
        print("\nfaults found by: " + ", ".join(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
