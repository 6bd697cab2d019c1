#!/bin/sh
# Runs a fuzzer for a bounded time from its corpus. What it learns goes to a scratch
# corpus that is thrown away; an input that fails is kept in the crash directory (named
# after the fuzzer), to be added to the corpus once the fault is fixed. Inputs reach
# 12 KiB, so that tables cross the 4096-byte blocks of the text reader.
# Usage: run_fuzzer.sh FUZZER CORPUS SECONDS CRASH_DIR
set -eu
fuzzer=$1 corpus=$2 seconds=$3 crashes=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$crashes" "$scratch/corpus" "$scratch/tmp"
TMPDIR="$scratch/tmp" "$fuzzer" -max_total_time="$seconds" -max_len=12288 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$crashes/$(basename "$fuzzer")-" \
  "$scratch/corpus" "$corpus"
