#!/usr/bin/env bash
# Lists the source tree's files whose names match any of the given patterns (all files
# without one), NUL-separated, relative to the top of the tree: what the lint tests check.
# It reads the tree on disk, so a git clone and an unpacked source tarball (no .git, no
# git) are checked alike. Left out: .git, the directories .gitignore names from the top
# (build/, dist/, ...), and any other build tree (a directory holding a CMakeCache.txt).
# Usage: tests/source_files.sh [PATTERN...]   e.g. tests/source_files.sh '*.cpp' '*.h'
set -euo pipefail
cd "$(dirname "$0")/.."
prune=(-name .git)
while IFS= read -r line; do
  if [[ $line =~ ^/([^*?[]+)/$ ]]; then prune+=(-o -path "./${BASH_REMATCH[1]}"); fi
done <.gitignore
names=()
for pattern in "$@"; do
  [ ${#names[@]} -eq 0 ] || names+=(-o)
  names+=(-name "$pattern")
done
[ ${#names[@]} -gt 0 ] || names=(-true)
find . \( "${prune[@]}" -o -type d -exec test -e '{}/CMakeCache.txt' ';' \) -prune \
  -o -type f \( "${names[@]}" \) -printf '%P\0' | sort -z
