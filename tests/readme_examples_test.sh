#!/bin/sh
# Runs the README's examples as the README writes them, with the programs and tables
# installed into a temporary prefix. Each command must stand in the README word for
# word, every command in the README's code must be one of them, and the table directory
# that the examples name must be the one that the README's install command gives.
#   tests/readme_examples_test.sh BUILD_DIR SOURCE_DIR            the examples
#   tests/readme_examples_test.sh BUILD_DIR SOURCE_DIR parallel   the recipes with GNU
#       parallel, each checked against one run, and what the README says of a stream in
#       blocks; 77 (skipped) where parallel is missing
set -eu
build=$(realpath "$1")
readme=$(realpath "$2")/README.md
part=${3:-examples}
if [ "$part" = parallel ] && ! command -v parallel > /dev/null 2>&1; then
  echo "GNU parallel is missing: the recipes are not run"
  exit 77
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The README's commands. xlt_install and xlt_package are the two lines that set the
# table directory for the DOS programs; the other xlt_* are the commands of xlt.
xlt_install="xlt='\\usr\\local\\share\\xlt'    # after cmake --install build --prefix /usr/local"
xlt_package="xlt='\\usr\\share\\xlt'          # with the Debian package"
code_page_utf='trbyte readme.txt readme.utf "$xlt\437utf8.xlt"'
code_page_latin='trline readme.txt readme.lat "$xlt\437lat1.xlt"'
line_ends='trpipe "$xlt\lf2crlf.xlt" < unix.txt > dos.txt'
tabs='trline prog.pas prog.txt "$xlt\tab8.xlt"'
pipeline='trpipe "$xlt\crlf2lf.xlt" < mixed.txt 2>/dev/null |
  trpipe "$xlt\lf2crlf.xlt" 2>/dev/null |
  trpipe "$xlt\tab8.xlt" 2>/dev/null > dos.txt'
in_place='trline notes.txt notes.txt "$xlt\1252asc.xlt" /k'
own_table='xltgen --for trline,trbyte --unmappable 63 CP850 ISO-8859-1 > 850.xlt'
show_table='trline x x 850.xlt /s'
many_files='parallel trbyte {} {.}.utf t.xlt /f ::: *.txt'
many_files_quoted='parallel -q trbyte {} {.}.utf "$xlt\437utf8.xlt" /f ::: *.txt'
many_in_place='parallel trline {} {} t.xlt /f ::: *.txt'
stream_one='trpipe t.xlt < big.txt > big.out'
xlt_first='xlt -f CP437 -t UTF-8 old.txt > new.txt'
xlt_charsets='xlt -f CP437 -t UTF-8 readme.txt > readme.utf'
xlt_by_name='xlt -T 437utf8 readme.txt > readme.utf'
xlt_in_place='xlt -T crlf2lf -i.bak *.txt'
xlt_in_turn='xlt -T crlf2lf -T tab8 < dos.txt > unix.txt'
xlt_drop='xlt -f UTF-8 -t CP437 -c letter.txt > letter.437'
xlt_own_table="printf '9\\n32 32 32 32\\n' > tab4.xlt"
xlt_into_one='xlt -T tab4.xlt -o all.txt a.txt b.txt'

# The README's lines without their indentation; its code is indented by four blanks.
sed 's/^ *//' "$readme" > "$root/readme.txt"
grep '^    ' "$readme" | sed 's/^ *//' |
  grep -E '^(trline|trbyte|trpipe|xltgen|xlt|parallel) |^xlt=' > "$root/readme_commands.txt" || true

# Fails unless every line of the command stands in the README as it is.
in_readme() {
  printf '%s\n' "$1" | sed 's/^ *//' > "$root/command.txt"
  while IFS= read -r line; do
    grep -qxF -- "$line" "$root/readme.txt" || grep -qF -- "\`$line\`" "$root/readme.txt" ||
      fail "the README does not write: $line"
  done < "$root/command.txt"
}

# Every command of the README's code is one of those above.
for command in "$xlt_install" "$xlt_package" "$code_page_utf" "$code_page_latin" "$line_ends" \
  "$tabs" "$pipeline" "$in_place" "$own_table" "$show_table" "$many_files" \
  "$many_files_quoted" "$many_in_place" "$stream_one" "$xlt_first" "$xlt_charsets" "$xlt_by_name" \
  "$xlt_in_place" "$xlt_in_turn" "$xlt_drop" "$xlt_into_one"; do
  printf '%s\n' "$command" | sed 's/^ *//'
done > "$root/known.txt"
while IFS= read -r line; do
  grep -qxF -- "$line" "$root/known.txt" || fail "the README's command is not tested: $line"
done < "$root/readme_commands.txt"

# The install that the README shows puts the tables where its xlt= line says.
readme_prefix=${xlt_install##*--prefix }
in_readme "$xlt_install"
grep -qE -- "^(sudo )?cmake --install build --prefix $readme_prefix --strip( |\$)" "$root/readme.txt" ||
  fail "the README installs elsewhere than $readme_prefix, or unstripped"
value=$(printf '%s\n' "$xlt_install" | sed "s/^xlt='\\([^']*\\)'.*/\\1/")
[ "$value" = "$(printf '%s/share/xlt' "$readme_prefix" | tr / '\\')" ] ||
  fail "after an install into $readme_prefix the tables are not in $value"
in_readme "$xlt_package"
package_prefix=$(sed -n 's/^set(CPACK_PACKAGING_INSTALL_PREFIX "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
value=$(printf '%s\n' "$xlt_package" | sed "s/^xlt='\\([^']*\\)'.*/\\1/")
[ "$value" = "$(printf '%s/share/xlt' "$package_prefix" | tr / '\\')" ] ||
  fail "the package puts the tables in $package_prefix/share/xlt, not in $value"

# Our install: the prefix p below the directory of the runs, so that the tables are
# 'p\share\xlt' (a relative DOS name, since the temporary directory's own name need not
# be a DOS name).
cmake --install "$build" --prefix "$root/p" --strip > /dev/null
PATH="$root/p/bin:$PATH"
export PATH
export TZ=UTC
HOME="$root"
export HOME

# Runs the command as the README writes it in the directory $root/$2, with the named
# file (or nothing) on standard input, and fails when its exit status is not 0. Its
# standard output is left in $root/out.txt, standard error in $root/err.txt.
run() {
  in_readme "$1"
  (cd "$root/$2" && sh -c "$1" < "${3:-/dev/null}" > "$root/out.txt" 2> "$root/err.txt") ||
    fail "$1: status $? $(cat "$root/err.txt")"
}
# Fails unless the file holds the bytes that the printf format gives.
expect_file() {
  printf "$2" > "$root/expected"
  cmp -s "$root/expected" "$1" || fail "$1: $(od -c "$1" | head -5)"
}
ready() {
  tr -d '\r' < "$root/out.txt" | grep -q " READY, " || fail "$1 did not report READY: $(cat "$root/out.txt")"
}

if [ "$part" = examples ]; then
  mkdir "$root/w"
  export xlt='..\p\share\xlt'
  cd "$root/w"

  printf 'caf\202 \216rger Espa\244a gr\201\341en\r\n' > readme.txt
  run "$code_page_utf" w
  ready "$code_page_utf"
  iconv -f CP437 -t UTF-8 readme.txt | cmp -s - readme.utf || fail "readme.utf: $(od -c readme.utf)"
  run "$code_page_latin" w
  ready "$code_page_latin"
  iconv -f CP437 -t ISO-8859-1 readme.txt | cmp -s - readme.lat || fail "readme.lat: $(od -c readme.lat)"

  printf 'one\ntwo\n' > unix.txt
  run "$line_ends" w
  expect_file dos.txt 'one\r\ntwo\r\n'

  printf 'begin\r\n\tx := 1;\r\nend.\r\n' > prog.pas
  run "$tabs" w
  ready "$tabs"
  expect_file prog.txt 'begin\r\n        x := 1;\r\nend.\r\n'

  # CR LF and LF become CR LF; a CR alone stays, as the README says.
  printf 'a\r\nb\n\tc\r\nd\re\n' > mixed.txt
  rm dos.txt
  run "$pipeline" w
  expect_file dos.txt 'a\r\nb\r\n        c\r\nd\re\r\n'

  # An odd second, which the DOS date stamp keeps as the even one before it.
  printf '\223Hi\224 \226 \205\r\n' > notes.txt
  touch -d @1588748889 notes.txt
  printf 'y\n' > yes.txt
  run "$in_place" w "$root/w/yes.txt"
  ready "$in_place"
  expect_file notes.txt '"Hi" - ...\r\n'
  [ "$(stat -c %Y notes.txt)" = 1588748888 ] || fail "notes.txt has the time $(stat -c %Y notes.txt)"
  [ ! -e 'xltwrk$$.tmp' ] || fail "the work file is left"

  run "$own_table" w
  count=$(tr -d '\r' < 850.xlt | sed -n 's/^! It holds \([0-9]*\) translations\.$/\1/p')
  [ "$count" -gt 7 ] || fail "850.xlt holds ${count:-no} translations"
  yes '' | head -n 100 > enter.txt
  run "$show_table" w "$root/w/enter.txt"
  pauses=$(tr -d '\r' < "$root/out.txt" | grep -c '^To continue: press' || true)
  # After the first 6 translations and then after every 7.
  [ "$pauses" -eq $((count / 7)) ] || fail "$pauses pauses for $count translations"

  # xlt, with the tables where the install put them: below the prefix of the install, not
  # the one the program was built for, so they are named in XLT_TABLES.
  XLT_TABLES="$root/p/share/xlt"
  export XLT_TABLES
  mkdir "$root/x"
  cd "$root/x"
  cp "$root/w/readme.txt" old.txt
  run "$xlt_first" x
  iconv -f CP437 -t UTF-8 old.txt | cmp -s - new.txt || fail "new.txt: $(od -c new.txt | head -5)"
  cp "$root/w/readme.txt" readme.txt
  for command in "$xlt_charsets" "$xlt_by_name"; do
    rm -f readme.utf
    run "$command" x
    iconv -f CP437 -t UTF-8 readme.txt | cmp -s - readme.utf || fail "$command: $(od -c readme.utf | head -5)"
  done

  printf 'a\r\n\tb\r\n' > dos.txt
  run "$xlt_in_turn" x
  expect_file unix.txt 'a\n        b\n'

  printf 'caf\303\251 \342\202\254 5\n' > letter.txt
  run "$xlt_drop" x
  expect_file letter.437 'caf\202  5\n'

  run "$xlt_own_table" x
  printf 'one\ttwo\n' > a.txt
  printf '\tthree\n' > b.txt
  run "$xlt_into_one" x
  expect_file all.txt 'one    two\n    three\n'

  # In place in a directory of its own: every .txt file, each old one kept beside it.
  mkdir "$root/y"
  cd "$root/y"
  printf 'one\r\ntwo\r\n' > a.txt
  printf 'three\r\n' > b.txt
  cp a.txt a.old
  cp b.txt b.old
  run "$xlt_in_place" y
  expect_file a.txt 'one\ntwo\n'
  expect_file b.txt 'three\n'
  cmp -s a.old a.txt.bak && cmp -s b.old b.txt.bak || fail "$xlt_in_place kept no old files"
  [ -z "$(ls -A | grep -v -x -e a.txt -e b.txt -e a.old -e b.old -e a.txt.bak -e b.txt.bak)" ] ||
    fail "$xlt_in_place left: $(ls -A)"
  echo "the README's examples work as it writes them"
  exit 0
fi

# The recipes with parallel.
mkdir "$root/many" "$root/stream"
export xlt='..\p\share\xlt'
cd "$root/many"
cp "$root/p/share/xlt/437utf8.xlt" t.xlt
i=1
while [ "$i" -le 12 ]; do
  { printf 'file %s \311\315\273 caf\202\r\n' "$i"; head -c $((i * 100)) "$root/p/share/xlt/437lat1.xlt"; } > "f$i.txt"
  i=$((i + 1))
done
for recipe in "$many_files" "$many_files_quoted"; do
  rm -f ./*.utf
  run "$recipe" many
  [ "$(tr -d '\r' < "$root/out.txt" | grep -c ' READY, ')" -eq 12 ] || fail "$recipe: $(cat "$root/out.txt")"
  for source in f*.txt; do
    iconv -f CP437 -t UTF-8 "$source" | cmp -s - "${source%.txt}.utf" || fail "$recipe: ${source%.txt}.utf"
  done
done
# In place, side by side in one directory: the runs take turns at the work file, and every
# file ends with its own translation.
mkdir "$root/in-place"
cd "$root/in-place"
printf '9\r\n32 32 32 32 32 32 32 32\r\n' > t.xlt
i=1
while [ "$i" -le 12 ]; do
  awk -v n="$i" 'BEGIN { for (k = 0; k < 20000; k++) printf "file %d\tline %d\r\n", n, k }' > "f$i.txt"
  sed 's/\t/        /g' "f$i.txt" > "f$i.expected"
  i=$((i + 1))
done
run "$many_in_place" in-place
[ "$(tr -d '\r' < "$root/out.txt" | grep -c ' READY, ')" -eq 12 ] || fail "$many_in_place: $(cat "$root/out.txt")"
for source in f*.txt; do
  cmp -s "$source" "${source%.txt}.expected" || fail "$many_in_place: $source is not its own translation"
done
[ ! -e 'xltwrk$$.tmp' ] || fail "$many_in_place left the work file"

# One trpipe on a large stream, as the README writes it, and the same in blocks, which
# give its bytes where the README says they do. A stream of some 3 MB, so about three
# blocks of parallel's 1 MB: CR LF and LF lines, tabs, blanks before the line end, lines
# that begin with A.
cd "$root/stream"
awk 'BEGIN {
  for (i = 0; i < 160000; i++) {
    printf "%s%d\tword %s%s", (i % 3 ? "line " : "A line "), i, (i % 5 ? "x" : "y"), (i % 7 ? "" : " ");
    printf (i % 2 ? "\r\n" : "\n");
  }
}' > big.txt
[ "$(wc -c < big.txt)" -gt 2100000 ] || fail "big.txt is too small for three blocks"
head -c 100000 big.txt > small.txt
# From-strings with a line feed as their last code only, or none; the to-string of the
# last holds line feeds.
for rows in '13 10|10' '32 10|10' '10|13 10' '65 32|-1' '9|10 62 10'; do
  printf '%s\r\n%s\r\n' "${rows%|*}" "${rows#*|}" > t.xlt
  run "$stream_one" stream
  mv big.out one.out
  parallel --pipe --keep-order --recend '\n' trpipe t.xlt < big.txt > big.out 2> /dev/null
  cmp -s one.out big.out || fail "$rows: the blocks differ from one trpipe"
  cmp -s big.txt big.out && fail "$rows translated nothing"
  # Blocks of 1 KB: some 100 ends of blocks, half of them just after a CR LF.
  trpipe t.xlt < small.txt > one.out 2> /dev/null
  parallel --pipe --keep-order --recend '\n' --block 1k trpipe t.xlt < small.txt > blocks.out 2> /dev/null
  cmp -s one.out blocks.out || fail "$rows: blocks of 1 KB differ from one trpipe"
done
# Where the README's conditions fail, the bytes differ: a line feed before the end of
# the from-string (a line that begins with A), and a Ctrl-Z in the stream.
printf '10 65\r\n10 97\r\n' > t.xlt
trpipe t.xlt < small.txt > one.out 2> /dev/null
parallel --pipe --keep-order --recend '\n' --block 1k trpipe t.xlt < small.txt > blocks.out 2> /dev/null
cmp -s one.out blocks.out && fail "a from-string 10 65 gives the same bytes in blocks"
{ head -c 50000 small.txt; printf "\032"; tail -c 50000 small.txt; } > ctrlz.txt
printf '9\r\n32\r\n' > t.xlt
trpipe t.xlt < ctrlz.txt > one.out 2> /dev/null
parallel --pipe --keep-order --recend '\n' --block 1k trpipe t.xlt < ctrlz.txt > blocks.out 2> /dev/null
[ "$(wc -c < one.out)" -lt "$(wc -c < blocks.out)" ] || fail "after a Ctrl-Z the blocks stop as one trpipe does"
echo "the README's recipes with parallel give what one run gives, and blocks of a stream where it says"
