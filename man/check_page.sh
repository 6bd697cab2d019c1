#!/bin/sh
# Renders a manual page with every groff warning on, and fails on any message at all:
# groff may report a warning and still exit with status 0.
#   man/check_page.sh PAGE
set -u
messages=$(groff -ww -z -man "$1" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$messages" ]; then
  printf '%s\n' "$messages" >&2
  echo "groff gave status $status for $1" >&2
  exit 1
fi
