#!/bin/sh
# Builds everything and runs every test twice: in the release build (g++), then in the
# AddressSanitizer and UndefinedBehaviorSanitizer build (clang++), where the end-to-end
# tests run the sanitized programs and each fuzzer runs for a few seconds.
set -eu
cd "$(dirname "$0")"
cmake --preset default
cmake --build --preset default
ctest --preset default
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
