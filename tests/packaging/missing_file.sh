#!/usr/bin/env bash
# scripts/check-package must fail, naming the fault, on a package that lacks
# one of the files Debian and software centres look for: the package
# make_package.sh built, unpacked, the file taken out (and out of md5sums),
# packed again.
#     missing_file.sh <check-package> <folder> all|contents PATH MESSAGE [VALIDATOR'S MESSAGE]
# "contents" runs the check with --contents-only, and expects only MESSAGE.
set -euo pipefail
check="$1"
folder="$2"
mode="$3"
path="$4"
wanted=("$5")
options=()
if [ "$mode" = contents ]; then
  options=(--contents-only)
elif [ -n "${6:-}" ]; then
  wanted+=("$6")
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -R "$(ls "$folder"/encoder-setup_*.deb)" "$scratch/cut"
rm "$scratch/cut$path"
sed -i "\\|  ${path#/}\$|d" "$scratch/cut/DEBIAN/md5sums"
dpkg-deb --root-owner-group -b "$scratch/cut" "$scratch/cut.deb" >/dev/null

if bash "$check" "${options[@]}" "$scratch/cut.deb" >"$scratch/out" 2>&1; then
  echo "FAIL: the check passes a package without $path"
  exit 1
fi
failures=0
for text in "${wanted[@]}"; do
  if ! grep -qF -- "$text" "$scratch/out"; then
    echo "FAIL: without $path the check does not say \"$text\""
    failures=$((failures + 1))
  fi
done
if [ "$failures" -ne 0 ]; then
  echo "It says:"
  cat "$scratch/out"
  exit 1
fi
printf 'without %s: the check fails, saying' "$path"
printf ' "%s"' "${wanted[@]}"
printf '\n'
