#!/usr/bin/env bash
# Fails when a C++ file git tracks is not in the tree's style (.clang-format)
# and names the files; `scripts/check-format.sh --fix` formats them in place.
# The whole tree was formatted once, so every file is checked (seconds).
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
  echo "check-format: clang-format is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

files() { git ls-files -z -- '*.h' '*.hpp' '*.cpp' '*.cc'; }
if [ "${1:-}" = "--fix" ]; then
  files | xargs -0 -P "$(nproc)" -n 50 "$formatter" -i
  exit 0
fi
unformatted=$(files | xargs -0 -P "$(nproc)" -n 50 "$formatter" --dry-run 2>&1 | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
  echo "check-format: these files are not in the tree's style; apply with scripts/check-format.sh --fix" >&2
  echo "$unformatted" >&2
  exit 1
fi
echo "check-format: every C++ file is in style"
