#!/bin/sh
# Whether running our programs side by side with GNU parallel pays: one large stream cut
# into blocks against one trpipe (and against cat), and many files at once against a
# shell loop. The commands of a job run in turn, round after round, each round starting
# one command further on; what is printed is the median over the rounds of each
# command's time divided by the first command's time in the same round.
#   bench/side_by_side.sh [MB [ROUNDS]]     a text of MB (200) megabytes, ROUNDS (5) rounds
set -eu
cd "$(dirname "$0")/.."
mb=${1:-200}
rounds=${2:-5}
if ! command -v parallel > /dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  $sudo apt-get install -y parallel
fi
cmake --preset default > /dev/null
cmake --build --preset default --target trline trbyte trpipe > /dev/null
PATH="$PWD/build:$PATH"
export PATH LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tables/lf2crlf.xlt "$work/t.xlt"
cp tables/437utf8.xlt "$work/utf8.xlt"
cd "$work"

# LF lines of 3 to 17 words drawn from 40 common ones.
awk -v size=$((mb * 1000000)) 'BEGIN {
  srand(7)
  n = split("the of and to in a is that for it as was with be by on not he this are " \
            "or his from at which but have an they you were her she there been one all", w, " ")
  for (total = 0; total < size; total += length(line) + 1) {
    line = w[1 + int(rand() * n)]
    for (k = 2 + int(rand() * 15); k > 0; k--) line = line " " w[1 + int(rand() * n)]
    print line
  }
}' > big.txt
# A slow step after trpipe: a sed script of three substitutions, one with a back-reference.
printf 's/the/a/g\ns/and/&&/g\ns/\\(w[a-z]*\\) \\([a-z]*\\)/\\2 \\1/g\n' > slow.sed
# The text as 1000 small files for a code page conversion, and as 30 large ones with CR
# LF lines for a table of 40 words, each into capitals.
mkdir small large
split -a 3 -d -n l/1000 big.txt small/f
(cd small && for f in f*; do mv "$f" "$f.txt"; done)
sed 's/$/\r/' big.txt > large/all
split -a 2 -d -n l/30 large/all large/f
rm large/all
(cd large && for f in f*; do mv "$f" "$f.txt"; done)
awk 'BEGIN {
  n = split("the of and to in a is that for it as was with be by on not he this are " \
            "or his from at which but have an they you were her she there been one all", w, " ")
  for (i = 1; i <= n; i++) {
    from = ""; to = ""
    for (k = 1; k <= length(w[i]); k++) {
      c = substr(w[i], k, 1)
      from = from " " index("abcdefghijklmnopqrstuvwxyz", c) + 96
      to = to " " index("abcdefghijklmnopqrstuvwxyz", c) + 64
    }
    printf "%s\r\n%s\r\n", substr(from, 2), substr(to, 2)
  }
}' > large/words.xlt
cp utf8.xlt small/

# job NAME DIR COMMAND...: the first command is the one the others are held against.
job() {
  name=$1
  dir=$2
  shift 2
  # The same bytes from every command first, but for cat, which only copies.
  rm -f sum.first
  for command in "$@"; do
    case $command in cat\ *) continue ;; esac
    (cd "$dir" && rm -f out ./*.out && sh -c "$command" 2> /dev/null && cat out ./*.out 2> /dev/null | cksum) > sum
    [ -f sum.first ] || { mv sum sum.first; first=$command; continue; }
    cmp -s sum.first sum || { echo "$name: '$command' gives other bytes than '$first'" >&2; exit 1; }
  done
  : > times
  round=0
  while [ "$round" -lt "$rounds" ]; do
    i=0
    while [ "$i" -lt $# ]; do
      k=$(((i + round) % $#))
      eval "command=\${$((k + 1))}"
      (cd "$dir" && rm -f out ./*.out)
      start=$(date +%s%N)
      (cd "$dir" && sh -c "$command" 2> /dev/null)
      end=$(date +%s%N)
      echo "$round $k $((end - start))" >> times
      i=$((i + 1))
    done
    round=$((round + 1))
  done
  echo "$name ($rounds rounds; time over the first command's in the same round, median)"
  k=0
  for command in "$@"; do
    awk -v k=$k '$2 == 0 { first[$1] = $3 } $2 == k { mine[$1] = $3 }
      END { for (r in mine) print mine[r] / first[r] }' times | sort -g |
      command=$command awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "  %7.2f  %s\n", m, ENVIRON["command"] }'
    k=$((k + 1))
  done
  (cd "$dir" && rm -f out ./*.out)
}

job "one stream of $mb MB, LF to CR LF" . \
  'cat < big.txt >> out' \
  'trpipe t.xlt < big.txt > out' \
  "parallel --pipe --keep-order --recend '\\n' trpipe t.xlt < big.txt > out" \
  "parallel --pipepart -a big.txt --block 20M --keep-order trpipe t.xlt > out"
job "one stream of $mb MB, LF to CR LF and then a slow sed script" . \
  'trpipe t.xlt < big.txt | sed -f slow.sed > out' \
  "parallel --pipepart -a big.txt --block 20M --keep-order 'trpipe t.xlt | sed -f slow.sed' > out"
job "1000 files of $mb kB, CP437 to UTF-8 by trbyte" small \
  'for f in *.txt; do trbyte $f ${f%.txt}.out utf8.xlt /f; done > /dev/null' \
  'parallel trbyte {} {.}.out utf8.xlt /f ::: *.txt > /dev/null'
job "30 files of $((mb / 30)) MB, 40 words into capitals by trline" large \
  'for f in *.txt; do trline $f ${f%.txt}.out words.xlt /f; done > /dev/null' \
  'parallel trline {} {.}.out words.xlt /f ::: *.txt > /dev/null'
