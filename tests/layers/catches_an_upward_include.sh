#!/usr/bin/env bash
# The layer check fails on each kind of include it exists to stop, naming the
# file and line, and passes a tree whose includes point down.
#     catches_an_upward_include.sh <check-layers>
set -u
check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
failures=0

expect() {  # expect <exit code> <text in the output or ""> <file> <include>
  local code="$1" text="$2" file="$3" include="$4"
  rm -rf "${tree:?}"/*
  mkdir -p "$tree/$(dirname "$file")"
  printf '#include "%s"\n' "$include" >"$tree/$file"
  local out
  out="$(bash "$check" "$tree" 2>&1)"
  local got=$?
  if [ "$got" -ne "$code" ] || { [ -n "$text" ] && ! grep -qF "$text" <<<"$out"; }; then
    echo "FAIL: $file including $include -> exit $got, output: $out (expected exit $code${text:+ and \"$text\"})"
    failures=$((failures + 1))
  fi
}

expect 1 "kit/Kit.cpp:1: kit/ includes params/" kit/Kit.cpp params/Params.h       # upward
expect 1 "window/Form1.h:1: window/ includes kit/" window/Form1.h kit/Kit.h        # the window base on the kit
expect 1 "diag/Status.cpp:1: diag/ includes tuning/" diag/Status.cpp tuning/Tuning.h  # peers
expect 1 "bench/Bridge.h:1: bench/ includes kit/" bench/Bridge.h kit/Driver.h       # the bench on the tool
expect 1 "params/A.cpp:1: params/ includes bench/" params/A.cpp bench/Bench.h      # the bench from a subsystem
expect 0 "" params/Resolution.cpp link/Wire.h
expect 0 "" kit/BenchDriver.h bench/Bench.h
expect 0 "" app/main.cpp series/SeriesWindow.h

[ "$failures" -eq 0 ] && echo "layer check: every case behaves"
exit "$failures"
