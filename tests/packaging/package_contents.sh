#!/usr/bin/env bash
# The package make_package.sh built, through scripts/check-package: contents,
# dependencies, lintian, desktop-file-validate, appstreamcli, the manual page.
#     package_contents.sh <check-package> <folder> [--contents-only]
set -euo pipefail
check="$1"
folder="$2"
shift 2
bash "$check" "$@" "$(ls "$folder"/encoder-setup_*.deb)"
