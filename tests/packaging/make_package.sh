#!/usr/bin/env bash
# Builds the Debian package from the build tree with cpack into FOLDER, for
# the packaging tests.
#     make_package.sh <build folder> <folder>
set -euo pipefail
build="$1"
folder="$2"
rm -rf "$folder"
mkdir -p "$folder"
cpack --config "$build/CPackConfig.cmake" -B "$folder" >"$folder/cpack.log" 2>&1 || {
  cat "$folder/cpack.log"
  exit 1
}
ls "$folder"/encoder-setup_*.deb
