#!/usr/bin/env bash
# Refreshes the message catalogues: extracts every _() and N_() text of the program's
# sources into po/orxgui.pot, merges it into each po/<language>.po and prints what each
# catalogue still lacks. New texts arrive untranslated (or fuzzy); translate them in the
# .po file and build, which compiles and checks the catalogues.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=()
for d in pellimor base toolkit plot pyramid image engine views modules tonemap projects app \
         profiler launcher; do
  [ -d "$d" ] && folders+=("$d")
done
find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort > po/.sources
xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ --sort-output \
  --add-location=file --package-name=orxgui --package-version=2.7.0beta1 \
  --msgid-bugs-address=https://kelvanta.org/ --files-from=po/.sources --output=po/orxgui.pot
rm po/.sources
# The creation date alone would make every run a change.
sed -i '/^"POT-Creation-Date:/d' po/orxgui.pot
shopt -s nullglob
for po in po/*.po; do
  msgmerge --quiet --update --backup=none --sort-output --add-location=file "$po" po/orxgui.pot
  printf '%s: ' "$po"
  msgfmt --check --statistics --output-file=/dev/null "$po" 2>&1
done
