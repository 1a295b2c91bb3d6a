#!/usr/bin/env bash
# The command line of encoder-setup, run with no display: each refused option
# or unwritable file gives exactly one line on standard error and exit code 2,
# before any window opens; --version prints the version.
#     command_line.sh <encoder-setup> <version>
set -u
tool="$1"
version="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

refused() {  # refused <expected stderr line> <arguments...>
  local expected="$1"
  shift
  "$tool" "$@" >"$scratch/out" 2>"$scratch/err"
  local code=$?
  local lines
  lines=$(wc -l <"$scratch/err")
  if [ "$code" -ne 2 ] || [ "$lines" -ne 1 ] || [ "$(cat "$scratch/err")" != "$expected" ] || [ -s "$scratch/out" ]; then
    echo "FAIL: encoder-setup $* -> exit $code, stderr:"
    cat "$scratch/err"
    echo "expected exit 2 and: $expected"
    failures=$((failures + 1))
  fi
}

refused "encoder-setup: Unknown driver \"nonsense\": use libftdi, d2xx or auto." --driver nonsense
refused "encoder-setup: Unknown option 'nonsense'." --nonsense
refused "encoder-setup: --trace needs --bench or --replay." --trace "$scratch/pins.vcd"
refused "encoder-setup: cannot write \"$scratch/none/pins.vcd\": No such file or directory" \
  --bench --trace "$scratch/none/pins.vcd"
refused "encoder-setup: cannot write \"$scratch/none/kit.rec\": No such file or directory" \
  --record "$scratch/none/kit.rec"
refused "encoder-setup: --replay runs without the window: it does not go with --bench." \
  --bench --replay "$scratch/kit.rec"
refused "encoder-setup: Missing value after '--trace'." --bench --trace
refused "encoder-setup: --bench-kits needs --bench." --bench-kits 2
refused "encoder-setup: --bench-speed takes a factor above 0 and up to 1000 (\"fast\" given)." --bench --bench-speed fast

"$tool" --version >"$scratch/out" 2>"$scratch/err"
code=$?
if [ "$code" -ne 0 ] || [ "$(cat "$scratch/out")" != "encoder-setup $version" ] || [ -s "$scratch/err" ]; then
  echo "FAIL: --version -> exit $code, stdout: $(cat "$scratch/out"), stderr: $(cat "$scratch/err")"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "command line: all cases behave"
exit "$failures"
