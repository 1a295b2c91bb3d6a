#!/usr/bin/env bash
# packaging/man/write-manual writes the page from the program's help texts,
# and refuses to write it when a help text has a part the page's template
# does not place: here the program's --help with one heading more.
#     manual_generator.sh <source folder> <encoder-setup>
set -euo pipefail
source="$1"
program="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
write=(bash "$source/packaging/man/write-manual")
template="$source/packaging/man/encoder-setup.1.in"
changelog="$source/packaging/debian/changelog"

"${write[@]}" "$program" "$template" "$changelog" "$scratch/whole.1"
grep -qF '\fB\-\-series\fR' "$scratch/whole.1" || { echo "FAIL: the page lacks --series"; exit 1; }

cat >"$scratch/longer-help" <<SCRIPT
#!/usr/bin/env bash
"$program" "\$@"
status=\$?
if [ "\$1" = --help ]; then printf '\nExamples:\n  encoder-setup --bench  the virtual bench\n'; fi
exit \$status
SCRIPT
chmod +x "$scratch/longer-help"
if "${write[@]}" "$scratch/longer-help" "$template" "$changelog" "$scratch/longer.1" 2>"$scratch/err"; then
  echo "FAIL: the page was written without the help's part \"Examples\""
  exit 1
fi
grep -qF 'does not place the help part "HELP Examples"' "$scratch/err" || { cat "$scratch/err"; exit 1; }
[ ! -e "$scratch/longer.1" ] || { echo "FAIL: a page was left behind"; exit 1; }
echo "the page takes all of --help, and a part it cannot place stops it"
