#!/usr/bin/env bash
# The package make_package.sh built, through scripts/check-package: contents,
# dependencies, lintian, desktop-file-validate, appstreamcli, the manual page.
#     package_contents.sh <check-package> <folder> all|contents
# "contents" runs the check with --contents-only.
set -euo pipefail
check="$1"
folder="$2"
options=()
[ "$3" = contents ] && options=(--contents-only)
bash "$check" "${options[@]}" "$(ls "$folder"/encoder-setup_*.deb)"
