#!/usr/bin/env bash
# Runs clang-format with the given arguments on every C++ source of the tree (.cpp, .h):
# with -i for the `format` target, with --dry-run --Werror for the `format` test.
# Usage: tests/clang_format.sh CLANG_FORMAT ARG...
set -euo pipefail
tool=$1
shift
cd "$(dirname "$0")/.."
# A missing tool fails the test with the reason, so the check never drops out unseen.
command -v "$tool" >/dev/null ||
  { echo "format: clang-format not found (scripts/install-deps test installs it)" >&2; exit 1; }
files=()
while IFS= read -r -d '' file; do files+=("$file"); done < <(tests/source_files.sh '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "format: no C++ sources found" >&2; exit 1; }
"$tool" "$@" "${files[@]}"
echo "format: ${#files[@]} files checked with $("$tool" --version | head -1)"
