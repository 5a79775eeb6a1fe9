#!/usr/bin/env bash
# Every tracked shell script passes shellcheck: the files whose first line starts a shell,
# and the libraries they source, which name their shell on their first line in a
# `# shellcheck shell=` directive. Settings: .shellcheckrc.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts=()
while IFS= read -r -d '' file; do
  first=
  IFS= read -r first <"$file" || true
  if [[ $first =~ ^#!.*[/\ ](ba)?sh$ || $first == "# shellcheck shell="* ]]; then
    scripts+=("$file")
  fi
done < <(git ls-files -z)
[ ${#scripts[@]} -gt 0 ] || { echo "shellcheck: no shell scripts found" >&2; exit 1; }
shellcheck "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts, nothing found"
