#!/bin/sh
# Builds the Debian package (and its xlt-dbgsym) with cpack and judges them with lintian,
# which must find no error, no warning and no missing hardening (the hardening tags are
# only notes, so the notes are shown too). Overrides in the package itself, each with
# its reason, count.
# Then checks the hardening that lintian cannot see. Skipped (77) where dpkg-deb or
# lintian is missing, or where the build tree makes no package to ship (the reason given
# as the second argument: a Debug build, say, which is not fortified).
#   tests/lintian_test.sh BUILD_DIR [WHY_NOT_TO_SHIP]
set -eu
build=$(realpath "$1")
if [ -n "${2:-}" ]; then
  echo "not a package to ship, so not judged: $2"
  exit 77
fi
for tool in dpkg-deb lintian; do
  if ! command -v "$tool" > /dev/null 2>&1; then
    echo "$tool is missing: the package is not judged"
    exit 77
  fi
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root" > "$root/cpack.log" 2>&1 || {
  cat "$root/cpack.log" >&2
  echo "FAILED: cpack" >&2
  exit 1
}
deb=$(ls "$root"/*.deb)
# xlt-dbgsym, where the build has debug information to put in it.
ddeb=$(ls "$root"/*.ddeb 2> /dev/null || true)
# lintian's status tells nothing of warnings by default; its report does. The package
# and its debug information are judged together, as the one refers to the other.
# shellcheck disable=SC2086
lintian --display-info "$deb" $ddeb > "$root/lintian.txt" 2> "$root/lintian.err" || true
cat "$root/lintian.txt"
if grep -q -e '^E: ' -e '^W: ' -e ' hardening-' "$root/lintian.txt"; then
  echo "FAILED: lintian finds errors, warnings or missing hardening in $(basename "$deb")${ddeb:+ or $(basename "$ddeb")}" >&2
  exit 1
fi
if grep -v -x 'running with root privileges is not recommended!' "$root/lintian.err" | grep -q .; then
  cat "$root/lintian.err" >&2
  echo "FAILED: lintian could not judge the package" >&2
  exit 1
fi
# What lintian does not look at: the stack protector, and a fortified call in every
# program (lintian does not count memmove, the one the three filters make).
dpkg-deb -x "$deb" "$root/unpacked"
for program in trline trbyte trpipe xltgen xlt; do
  symbols=$(readelf --dyn-syms -W "$root/unpacked/usr/bin/$program")
  echo "$symbols" | grep -q ' __stack_chk_fail' || {
    echo "FAILED: $program is built without the stack protector" >&2
    exit 1
  }
  echo "$symbols" | grep -q ' __[a-z]*_chk@' || {
    echo "FAILED: $program calls no fortified function" >&2
    exit 1
  }
done
echo "lintian finds no error, warning or hardening note in $(basename "$deb")${ddeb:+ and $(basename "$ddeb")}"
