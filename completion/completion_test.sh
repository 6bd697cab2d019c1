#!/bin/bash
# Sources the bash completion of xlt, configured with the source tree's tables/ as the
# installed tables, and checks what it offers in a table of cases, each the words of a
# command line as the shell hands them over (with "=" a word of its own where the shell
# breaks words there) and what the offers must be:
#   = WORD...       exactly these, in any order
#   has WORD...     these among others, each once
#   lacks WORD...   none of these
#   begin TEXT      every offer begins with TEXT
#   completion/completion_test.sh CONFIGURED_SCRIPT
set -u
script=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# A working directory with a table, text files and a directory; XLT_TABLES with a table
# of its own and one of the installed tables' names.
mkdir -p "$root/work/d" "$root/own" "$root/more"
cd "$root/work" || exit 1
touch a.txt b.xlt -- -x.txt 'two words.txt' 'back\slash.txt' d/t.xlt d/notes.txt
touch "$root/own/mine.xlt" "$root/own/437utf8.xlt" "$root/own/notes.txt" "$root/more/zz.xlt"
export XLT_TABLES="$root/own::$root/more"

# shellcheck source=/dev/null
source "$script" || exit 1
function=$(complete -p xlt 2> /dev/null | sed -n 's/^complete -F \([^ ]*\) xlt$/\1/p')
[ -n "$function" ] || { echo "FAILED: sourcing $script completes no xlt: $(complete -p xlt 2>&1)" >&2; exit 1; }

# Runs the completion of the words, the last the one completed; the offers are left in
# COMPREPLY.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function" xlt "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
}

# Checks the offers of one case against one test.
check() {
  local case=$1 test=$2 op offer item count
  local -a items=()
  eval "items=($test)"
  op=${items[0]}
  items=("${items[@]:1}")
  case $op in
    =)
      [ "$(printf '%s\n' "${COMPREPLY[@]}" | sort)" = "$(printf '%s\n' "${items[@]}" | sort)" ] ||
        fail "$case: offers [${COMPREPLY[*]}], not [${items[*]}]"
      ;;
    has)
      for item in "${items[@]}"; do
        count=0
        for offer in "${COMPREPLY[@]}"; do
          [ "$offer" = "$item" ] && count=$((count + 1))
        done
        [ "$count" -eq 1 ] || fail "$case: offers '$item' $count times, in [${COMPREPLY[*]}]"
      done
      ;;
    lacks)
      for item in "${items[@]}"; do
        for offer in "${COMPREPLY[@]}"; do
          [ "$offer" = "$item" ] && fail "$case: offers '$item'"
        done
      done
      ;;
    begin)
      [ ${#COMPREPLY[@]} -gt 0 ] || fail "$case: offers nothing"
      for offer in "${COMPREPLY[@]}"; do
        [[ $offer == "${items[0]}"* ]] || fail "$case: offers '$offer', which does not begin with ${items[0]}"
      done
      ;;
    *)
      fail "$case: no test '$op'"
      ;;
  esac
}

cases=0
while IFS= read -r line; do
  [ -z "$line" ] || [ "${line#\#}" != "$line" ] && continue
  IFS='|' read -r -a parts <<< "$line"
  eval "words=(${parts[0]})"
  complete_words "${words[@]}"
  for test in "${parts[@]:1}"; do
    check "${parts[0]% }" "$test"
  done
  cases=$((cases + 1))
done << 'CASES'
# The options, long ones with their "=" where they take a value.
xlt --ta                  | = --table=
xlt --no                  | = --no-progress
xlt --in                  | = --in-place
xlt -                     | has -T -f -t -c -o -i -k -l -v --table= --lines --version
xlt --                    | has --bytes --stream --unmappable= --output= --keep-date | lacks -T
# Tables by name: XLT_TABLES's directories in turn, then the installed ones, each name
# once, and the tables and directories here; a name with a "/" is a path.
xlt -T ''                 | has mine zz 437utf8 tab8 b.xlt d | lacks a.txt notes
xlt -T 43                 | = 437lat1 437utf8
xlt -T mi                 | = mine
xlt -T a                  | = a.txt
xlt -T d/                 | = d/t.xlt
xlt -T "$root/own/"       | = "$root/own/mine.xlt" "$root/own/437utf8.xlt"
xlt -T437u                | = -T437utf8
xlt -cT 43                | = 437lat1 437utf8
xlt --tab 43              | = 437lat1 437utf8
xlt --table = 43          | = 437lat1 437utf8
xlt --table =             | has mine tab8
xlt --table=43            | = --table=437lat1 --table=437utf8
# Character sets, from iconv, in any letter case; none with a colon.
xlt -f UTF-               | has UTF-8 UTF-16 | begin UTF-
xlt -t cp43               | has CP437
xlt --to-code = ISO-8859-1 | has ISO-8859-1 | lacks ISO-8859-1//
xlt -t ISO_8859-1         | has ISO_8859-1 | lacks ISO_8859-1:1987
xlt --from-code=CP85      | has --from-code=CP850
# --unmappable: keep, or a code.
xlt --unmappable = ''     | = keep
xlt --unmappable k        | = keep
xlt --unmappable 6        | = 6 60 61 62 63 64 65 66 67 68 69
xlt --unmappable=25       | = --unmappable=25 --unmappable=250 --unmappable=251 --unmappable=252 --unmappable=253 --unmappable=254 --unmappable=255
# Files: for -o, the FILEs, after a value and after "--".
xlt -o ''                 | has a.txt b.xlt d -x.txt
xlt -T tab8 ''            | has a.txt d
xlt -Ttab8 ''             | has a.txt d | lacks mine
xlt -T tab8 -             | has -T --lines | lacks -x.txt
xlt -i.bak 'two\ w'       | = 'two words.txt'
xlt "'two w"              | = 'two words.txt'
xlt 'back\\sl'            | = 'back\slash.txt'
xlt -- -                  | = -x.txt
xlt -T -- -               | has -T | lacks -x.txt
xlt --table = -- -        | has -T | lacks -x.txt
xlt --in-place = .b       | = 
CASES

[ "$cases" -gt 30 ] || fail "only $cases cases were run"
if [ "$failures" -gt 0 ]; then
  echo "$failures of the checks of $cases cases failed" >&2
  exit 1
fi
echo "the completion of xlt offers what it should in $cases cases"
