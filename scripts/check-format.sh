#!/usr/bin/env bash
# Fails when a line this branch changed since it left main is not in the
# tree's style (.clang-format), and prints the change that would mend it.
# Only changed lines are looked at, so the check costs a second and the rest
# of the tree keeps its hand alignment until someone touches it. The base is
# the merge base with main (FORMAT_BASE names another branch); on main itself
# there is nothing to check.
set -euo pipefail
cd "$(dirname "$0")/.."

against="${FORMAT_BASE:-main}"
if ! base=$(git merge-base HEAD "$against" 2>/dev/null); then
  echo "check-format: no merge base with $against; nothing checked"
  exit 0
fi
formatter=$(command -v clang-format-14 || command -v clang-format || true)
differ=$(command -v clang-format-diff-14 || command -v clang-format-diff || true)
if [ -z "$formatter" ] || [ -z "$differ" ]; then
  echo "check-format: clang-format is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

# Renames are followed, so a file moved to another folder brings only the
# lines its move changed, not the whole file.
diff_since_base() { git diff -M -U0 --no-color "$base" HEAD -- '*.h' '*.hpp' '*.cpp' '*.cc'; }
changes=$(diff_since_base | "$differ" -p1 -binary "$formatter")
if [ -n "$changes" ]; then
  echo "check-format: lines changed since $against are not in the tree's style; apply with" >&2
  echo "  git diff -M -U0 $base HEAD | $differ -p1 -i -binary $formatter" >&2
  echo "$changes"
  exit 1
fi
echo "check-format: the lines changed since $against are in style"
