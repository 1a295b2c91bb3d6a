#!/usr/bin/env bash
# Builds the Debian package from the build tree with cpack and checks what it
# installs and what it depends on, with dpkg-deb.
#     package_contents.sh <build folder>
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  exit 1
}
package=$(ls "$scratch"/encoder-setup_*.deb)
dpkg-deb -c "$package" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/contents"
failures=0
for path in /usr/bin/encoder-setup \
  /usr/share/applications/encoder-setup.desktop \
  /usr/share/icons/hicolor/48x48/apps/encoder-setup.png \
  /usr/share/icons/hicolor/256x256/apps/encoder-setup.png \
  /usr/lib/udev/rules.d/60-encoder-kit.rules; do
  grep -qx "$path" "$scratch/contents" || {
    echo "missing from the package: $path"
    failures=$((failures + 1))
  }
done
# Nothing of the tests or the bench's tools goes into it.
if grep -E 'test|write_icons|screenshot' "$scratch/contents"; then
  echo "the package carries files it should not"
  failures=$((failures + 1))
fi
depends=$(dpkg-deb -f "$package" Depends)
for library in libqt6widgets6 libftdi1-2 udev libqt6sql6-sqlite; do
  case "$depends" in
    *"$library"*) ;;
    *) echo "Depends lacks $library: $depends"; failures=$((failures + 1)) ;;
  esac
done
# The menu entry starts the installed program with the installed icon.
dpkg-deb -x "$package" "$scratch/root"
grep -qx 'Exec=encoder-setup' "$scratch/root/usr/share/applications/encoder-setup.desktop" || failures=$((failures + 1))
grep -qx 'Icon=encoder-setup' "$scratch/root/usr/share/applications/encoder-setup.desktop" || failures=$((failures + 1))
[ "$failures" -eq 0 ] && echo "package $(basename "$package"): contents and dependencies as expected"
exit "$failures"
