#!/usr/bin/env bash
# scripts/check-package must fail, naming the fault, on a package that lacks
# one of the files Debian and software centres look for: the package
# make_package.sh built, unpacked, one file taken out (and out of md5sums),
# packed again.
#     missing_files.sh <check-package> <folder> [--contents-only]
set -euo pipefail
check="$1"
folder="$2"
options=("${@:3}")
validators=1
[ "${options[0]:-}" = --contents-only ] && validators=0
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -R "$(ls "$folder"/encoder-setup_*.deb)" "$scratch/whole"
failures=0

# without PATH MESSAGE [VALIDATOR'S MESSAGE]: the check fails and says both.
without() {
  local path="$1" message="$2" validator="${3:-}"
  rm -rf "$scratch/cut" "$scratch/cut.deb"
  cp -a "$scratch/whole" "$scratch/cut"
  rm "$scratch/cut$path"
  sed -i "\\|  ${path#/}\$|d" "$scratch/cut/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -b "$scratch/cut" "$scratch/cut.deb" >/dev/null
  if bash "$check" "${options[@]}" "$scratch/cut.deb" >"$scratch/out" 2>&1; then
    echo "FAIL: the check passes a package without $path"
    failures=$((failures + 1))
    return
  fi
  local wanted=("$message")
  [ "$validators" -eq 1 ] && [ -n "$validator" ] && wanted+=("$validator")
  for text in "${wanted[@]}"; do
    if ! grep -qF -- "$text" "$scratch/out"; then
      echo "FAIL: without $path the check does not say \"$text\"; it says:"
      cat "$scratch/out"
      failures=$((failures + 1))
    fi
  done
  printf 'without %s: the check fails, saying' "$path"
  printf ' "%s"' "${wanted[@]}"
  printf '\n'

}

without /usr/share/doc/encoder-setup/copyright \
  "missing from the package: /usr/share/doc/encoder-setup/copyright" "no-copyright-file"
without /usr/share/doc/encoder-setup/changelog.gz \
  "missing from the package: /usr/share/doc/encoder-setup/changelog.gz" "no-changelog"
without /usr/share/man/man1/encoder-setup.1.gz \
  "missing from the package: /usr/share/man/man1/encoder-setup.1.gz" "no-manual-page"
without /usr/share/metainfo/example.c_seed_7923117e.encoder_setup.metainfo.xml \
  "missing from the package: /usr/share/metainfo/example.c_seed_7923117e.encoder_setup.metainfo.xml"
without /usr/share/applications/encoder-setup.desktop \
  "missing from the package: /usr/share/applications/encoder-setup.desktop" "desktop-file-not-found"
exit "$failures"
