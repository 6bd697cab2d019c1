#!/bin/sh
# Installs the build tree into a temporary root as a package would (DESTDIR, prefix
# /usr) and runs the installed programs on the installed tables, and checks that an
# install with --strip strips them. Where dpkg-deb is at hand, it also builds the .deb
# and, for a build with debug information, its xlt-dbgsym with cpack, checks what they
# hold (stripped programs, and their debug information by build ID), unpacks the .deb with dpkg -x and runs the unpacked
# programs, and installs both into an empty dpkg root and removes them again, which must
# leave nothing behind.
#   tests/install_test.sh BUILD_DIR
set -eu
build=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Converts with the programs below $1/usr, naming the installed tables in DOS form
# relative to $root (the current directory of the runs).
run_installed() {
  usr="$1/usr"
  tables=$(echo "${1#"$root"/}/usr/share/xlt" | tr / '\\')
  for page in man1/trline.1 man1/trbyte.1 man1/trpipe.1 man1/xltgen.1 man1/xlt.1 man5/xlt.5; do
    gzip -t "$usr/share/man/$page.gz" 2> /dev/null || fail "no page $page.gz below $1"
  done
  [ -f "$usr/share/xlt/sampltab.xlt" ] || fail "no sampltab.xlt below $1"
  "$usr/bin/xltgen" --version > /dev/null || fail "xltgen --version below $1"

  printf 'caf\202\r\n' > in.txt
  rm -f out.txt
  "$usr/bin/trline" in.txt out.txt "$tables\\437lat1.xlt" > messages.txt
  [ "$(od -An -tx1 out.txt | tr -d ' \n')" = "636166e90d0a" ] ||
    fail "installed trline with 437lat1.xlt: $(cat messages.txt)"
  rm -f out.txt
  "$usr/bin/trbyte" in.txt out.txt "$tables\\437utf8.xlt" > messages.txt
  [ "$(od -An -tx1 out.txt | tr -d ' \n')" = "636166c3a90d0a" ] ||
    fail "installed trbyte with 437utf8.xlt: $(cat messages.txt)"
  # xlt finds the installed tables by name beside itself, wherever they were installed
  # (below $1 here, as a package installs under another prefix than the build's), for a
  # file and for standard input.
  "$usr/bin/xlt" -T 437utf8 in.txt > out.txt 2> messages.txt
  [ "$(od -An -tx1 out.txt | tr -d ' \n')" = "636166c3a90d0a" ] ||
    fail "installed xlt -T 437utf8: $(cat messages.txt)"
  printf 'a\r\nb\r\n' | "$usr/bin/xlt" -T crlf2lf > out.txt 2> messages.txt
  [ "$(od -An -tx1 out.txt | tr -d ' \n')" = "610a620a" ] ||
    fail "installed xlt -T crlf2lf: $(cat messages.txt)"
  # Its completion, where bash-completion loads it by the command's name.
  completion="$usr/share/bash-completion/completions/xlt"
  [ "$(bash -c '. "$1" && complete -p xlt' sh "$completion" 2>&1)" = "complete -F _xlt xlt" ] ||
    fail "no completion of xlt in $completion"
  [ "$(bash -c '. "$1" && cd "$_xlt_installed_tables" && pwd -P' sh "$completion")" = "$(cd "$usr/share/xlt" && pwd -P)" ] ||
    fail "the completion in $completion looks for the tables elsewhere"
  if [ -x "$usr/bin/trpipe" ]; then
    printf 'a\nb\n' | "$usr/bin/trpipe" "$tables\\lf2crlf.xlt" > out.txt 2> /dev/null
    [ "$(od -An -tx1 out.txt | tr -d ' \n')" = "610d0a620d0a" ] ||
      fail "installed trpipe with lf2crlf.xlt"
  fi
}

cd "$root"
DESTDIR="$root/staged" cmake --install "$build" --prefix /usr > /dev/null
for program in trline trbyte xltgen xlt; do
  [ -x "staged/usr/bin/$program" ] || fail "cmake --install put no $program in bin/"
done
run_installed "$root/staged"

# Fails unless the program holds no symbol table and no debug information.
stripped() {
  ! readelf -S -W "$1" | grep -q -e ' \.symtab ' -e ' \.debug_'
}
DESTDIR="$root/stripped" cmake --install "$build" --prefix /usr --strip > /dev/null
for program in stripped/usr/bin/*; do
  stripped "$program" || fail "cmake --install --strip left $program unstripped"
done
rm -rf stripped

if ! command -v dpkg-deb > /dev/null 2>&1; then
  echo "dpkg-deb is missing: the package is not built"
  exit 0
fi
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root/package" > cpack.log 2>&1 ||
  fail "cpack: $(cat cpack.log)"
deb=$(ls "$root"/package/*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = xlt ] || fail "the package is not named xlt"
listing=$(dpkg-deb -c "$deb")
for path in usr/bin/trline usr/bin/trbyte usr/bin/xltgen usr/bin/xlt usr/share/man/man1/trline.1.gz \
  usr/share/man/man1/xlt.1.gz usr/share/man/man5/xlt.5.gz usr/share/bash-completion/completions/xlt \
  usr/share/xlt/437utf8.xlt usr/share/xlt/sampltab.xlt \
  usr/share/doc/xlt/copyright usr/share/doc/xlt/changelog.Debian.gz; do
  echo "$listing" | grep -q " \./$path\$" || fail "the package lacks $path"
done
dpkg -x "$deb" "$root/unpacked"
# The package holds also what only a package wants (the Debian changelog, lintian's
# overrides), which an install gives with --component debian.
DESTDIR="$root/staged" cmake --install "$build" --prefix /usr --component debian > /dev/null
(cd staged && find . -type f | sort) > staged.txt
(cd unpacked && find . -type f | sort) > unpacked.txt
cmp -s staged.txt unpacked.txt || fail "the package differs from the installation: $(diff staged.txt unpacked.txt)"
run_installed "$root/unpacked"

# The package's programs are stripped. Where the build has debug information, xlt-dbgsym
# holds it for each program (the symbols and the lines) under its build ID; a build
# without it gets no xlt-dbgsym.
ddeb=$(ls "$root"/package/xlt-dbgsym_*.ddeb 2> /dev/null || true)
packages="$deb"
if readelf -S -W "$build/trline" | grep -qF ' .debug_info '; then
  [ -n "$ddeb" ] || fail "cpack made no xlt-dbgsym"
  [ "$(dpkg-deb -f "$ddeb" Depends)" = "xlt (= $(dpkg-deb -f "$deb" Version))" ] ||
    fail "xlt-dbgsym depends on $(dpkg-deb -f "$ddeb" Depends)"
  dpkg -x "$ddeb" "$root/dbgsym"
  packages="$deb $ddeb"
else
  [ -z "$ddeb" ] || fail "cpack made xlt-dbgsym of a build without debug information"
fi
for program in unpacked/usr/bin/*; do
  stripped "$program" || fail "the package's $program is not stripped"
  [ -n "$ddeb" ] || continue
  id=$(readelf -n "$program" | sed -n 's/^ *Build ID: //p')
  debug=$(printf '%s' "$id" | sed 's|^\(..\)\(.*\)$|dbgsym/usr/lib/debug/.build-id/\1/\2.debug|')
  [ -n "$id" ] && [ -f "$debug" ] || fail "xlt-dbgsym holds nothing for $program (build ID '$id')"
  sections=$(readelf -S -W "$debug")
  for section in .symtab .debug_info; do
    echo "$sections" | grep -qF " $section " || fail "xlt-dbgsym's $debug lacks $section"
  done
done

# Install into an empty dpkg database and remove again.
mkdir -p system/var/lib/dpkg/info system/var/lib/dpkg/updates
touch system/var/lib/dpkg/status
# shellcheck disable=SC2086
dpkg --root="$root/system" --force-not-root --force-depends -i $packages > dpkg.log 2>&1 ||
  fail "dpkg -i: $(cat dpkg.log)"
[ -x system/usr/bin/trline ] || fail "dpkg -i installed no trline"
if [ -n "$ddeb" ]; then
  [ -n "$(find system/usr/lib/debug -name '*.debug')" ] || fail "dpkg -i installed no debug information"
  dpkg --root="$root/system" --force-not-root -r xlt-dbgsym > dpkg.log 2>&1 ||
    fail "dpkg -r xlt-dbgsym: $(cat dpkg.log)"
fi
dpkg --root="$root/system" --force-not-root -r xlt > dpkg.log 2>&1 || fail "dpkg -r: $(cat dpkg.log)"
left=$(cd system && find . -path ./var -prune -o -print | grep -v '^\.$' || true)
[ -z "$left" ] || fail "dpkg -r left behind: $left"
echo "installed, packaged, unpacked, installed and removed"
