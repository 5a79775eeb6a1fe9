#!/usr/bin/env bash
# CI on another Debian release as a new user meets it: a clean system of that release
# (tests/chroot/lib.sh), the source as a tarball of HEAD (no .git, no git), scripts/test
# there with compiler warnings as errors, then scripts/package; the package made there is
# then installed, used and removed in a second clean system of the release
# (tests/clean_install/run.sh). Needs root and the network; takes minutes.
# Usage: tests/chroot/test.sh [RELEASE]   bookworm or trixie (the default)
set -euo pipefail
cd "$(dirname "$0")/../.."
[ "$(id -u)" -eq 0 ] || exec sudo "$0" "$@"

release=${1:-trixie}
out=build/chroot/$release/out
rm -rf "$out"
mkdir -p "$out"
# What is committed, nothing else of the checkout.
git archive --format=tar --prefix=src/ HEAD >"$out/source.tar"

# In a subshell, so that the chroot is unmounted and removed when it ends, however.
(
  name=scripts-test
  # shellcheck source=lib.sh
  source tests/chroot/lib.sh
  tar -x -C "$root" -f "$out/source.tar"
  in_root env MD5TEXT_WARNINGS_AS_ERRORS=ON bash -c 'cd /src && scripts/test && scripts/package' ||
    fail "scripts/test or scripts/package failed"
  # The package, and the window closer the clean install's session uses, built for this
  # release.
  cp "$root"/src/dist/md5text_*.deb "$root/src/build/release/tests/e2e/x11_close" "$out/"
)
debs=("$out"/md5text_*.deb)
tests/clean_install/run.sh "$release" "${debs[0]}" "$out/x11_close"
