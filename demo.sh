#!/bin/sh
# Builds the programs and shows one at work: trbyte converts a text written in code
# page 437 (accents, box drawing, tabs) into UTF-8 for a modern terminal.
set -eu
cd "$(dirname "$0")"
cmake --preset default >/dev/null
cmake --build --preset default --target trline trbyte trpipe >/dev/null
echo "The sample as its bytes stand (code page 437):"
cat examples/sample.txt
echo
echo "trbyte with the bundled table tables/437utf8.xlt:"
build/trbyte 'examples\sample.txt' 'build\sample.utf' 'tables\437utf8.xlt' /f
echo
echo "The result (UTF-8):"
cat build/sample.utf
