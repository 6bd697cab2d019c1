#!/bin/sh
# Builds the programs and shows two at work on a text written in code page 437 (accents,
# box drawing, tabs): trbyte converts it into UTF-8 for a modern terminal, and so does
# xlt, to standard output, by the same table named as xlt finds it and by the C
# library's own mapping of the character set.
set -eu
cd "$(dirname "$0")"
cmake --preset default >/dev/null
cmake --build --preset default --target trline trbyte trpipe xlt >/dev/null
echo "The sample as its bytes stand (code page 437):"
cat examples/sample.txt
echo
echo "trbyte with the bundled table tables/437utf8.xlt:"
build/trbyte 'examples\sample.txt' 'build\sample.utf' 'tables\437utf8.xlt' /f
echo
echo "The result (UTF-8):"
cat build/sample.utf
echo
echo "xlt -T 437utf8 examples/sample.txt (the table by its name, found in tables/):"
XLT_TABLES=tables build/xlt -T 437utf8 examples/sample.txt
echo
echo "xlt -f CP437 -t UTF-8 examples/sample.txt | cmp - build/sample.utf (no table):"
build/xlt -f CP437 -t UTF-8 examples/sample.txt | cmp - build/sample.utf && echo "the same bytes"
