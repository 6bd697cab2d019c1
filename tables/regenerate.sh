#!/bin/sh
# Makes every table here again by the command line in its header:
#   tables/regenerate.sh [path of xltgen, build/xltgen by default]
# The test tables_test fails whenever a committed table differs from what this makes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
xltgen=$(realpath "${1:-$here/../build/xltgen}")
cd "$here"
for table in *.xlt; do
  command=$(sed -n 's/^! Made by: xltgen //p' "$table" | tr -d '\r')
  # shellcheck disable=SC2086  # the options are words without blanks
  "$xltgen" $command > "$table.new"
  mv "$table.new" "$table"
done
