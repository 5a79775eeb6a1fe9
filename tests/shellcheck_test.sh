#!/usr/bin/env bash
# Every shell script of the tree passes shellcheck: the files whose first line starts a
# shell, and the libraries they source, which name their shell on their first line in a
# `# shellcheck shell=` directive. Settings: .shellcheckrc. The files come from the tree on
# disk (tests/source_files.sh), so a source tarball without git is checked too.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v shellcheck >/dev/null ||
  { echo "shellcheck: shellcheck not found (scripts/install-deps test installs it)" >&2; exit 1; }
scripts=()
while IFS= read -r -d '' file; do
  first=
  IFS= read -r first <"$file" || true
  if [[ $first =~ ^#!.*[/\ ](ba)?sh$ || $first == "# shellcheck shell="* ]]; then
    scripts+=("$file")
  fi
done < <(tests/source_files.sh)
[ ${#scripts[@]} -gt 0 ] || { echo "shellcheck: no shell scripts found" >&2; exit 1; }
shellcheck "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts, nothing found"
