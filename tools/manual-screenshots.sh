#!/usr/bin/env bash
# Makes the manual's pictures of the real program in one language, on an X display of its
# own with a fresh HOME, driving the program with keys and the pointer as a user would:
#   editor.png   the editor with the HDR-creation module, three frames of a bracket loaded,
#                and the Navigator beside it
#   save.png     the save panel
#   manager.png  the project manager with three projects the program made, their
#                thumbnails shown
# Each picture holds its window(s) only.
#   tools/manual-screenshots.sh eng|deu|ita OUTDIR
# ORXGUI names the program (default build/app/orxgui), ORX_TESTDATA_DIR the shared test
# material (default ../shared/testdata beside the repository).
set -euo pipefail

repository=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  eng) language=en ;;
  deu) language=de ;;
  ita) language=it ;;
  *) echo "usage: $0 eng|deu|ita OUTDIR" >&2; exit 2 ;;
esac
[ $# -eq 2 ] || { echo "usage: $0 eng|deu|ita OUTDIR" >&2; exit 2; }
mkdir -p "$2"
out=$(cd "$2" && pwd)
program=$(realpath -e "${ORXGUI:-$repository/build/app/orxgui}") || exit 1
testdata=${ORX_TESTDATA_DIR:-$repository/../shared/testdata}
[ -x "$program" ] || { echo "$program is no program" >&2; exit 1; }

work=$(mktemp -d)
home=$work/home
mkdir -p "$home" "$work/tmp"
server=""
gui=""
# Ends what the script started and leaves the exit status as it was.
cleanUp() {
  local status=$?
  set +e
  for process in "$gui" "$server"; do
    [ -n "$process" ] && kill "$process" 2>/dev/null && wait "$process" 2>/dev/null
  done
  rm -rf "$work"
  exit "$status"
}
trap cleanUp EXIT

fail() {
  echo "manual-screenshots: $*" >&2
  exit 1
}

# Runs the command until it succeeds, at most `seconds`; the condition, not a guess at the
# time it takes, decides how long the script waits.
waitFor() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || fail "$what did not happen within $seconds s"
    sleep 0.2
  done
}

# The first shown window whose title matches the pattern.
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
hasWindow() { [ -n "$(window "$1")" ]; }
shownWindows() { xdotool search --onlyvisible --name '.' 2>/dev/null | sort; }

# A window's picture as the screen shows it.
capture() { xdotool windowraise "$1"; import -window "$1" "$2"; }

# The window shows a picture, not an empty area: its grey levels spread.
showsPicture() {
  capture "$1" "$work/look.png"
  local spread
  spread=$(convert "$work/look.png" -colorspace Gray -format '%[fx:standard_deviation > 0.05]' info:)
  [ "$spread" = 1 ]
}

# Two pictures of the window half a second apart are the same: its drawing has ended.
isStill() {
  capture "$1" "$work/before.png"
  sleep 0.5
  capture "$1" "$work/after.png"
  [ "$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1)" = 0 ]
}

# Keys go to the window under the pointer and holding the focus, as for a hand.
keys() {
  xdotool mousemove --window "$1" 200 300 windowfocus --sync "$1"
  shift
  xdotool key --delay 50 "$@"
}

# Starts the program with the arguments in the fresh HOME and waits for its main window.
start() {
  (cd "$home" && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
    -u XDG_DOCUMENTS_DIR HOME="$home" TMPDIR="$work/tmp" LANG=C.UTF-8 LANGUAGE="$language" \
    "$program" "$@" >>"$work/program.log" 2>&1) &
  gui=$!
  waitFor 120 "the main window" mainWindowShown
  main=$(window 'Kelvanta')
}

# The program's main window is up; a program that ended fails the script with its output.
mainWindowShown() {
  kill -0 "$gui" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
  hasWindow 'Kelvanta'
}

# Quits through the menu's shortcut and waits for the program to end.
quit() {
  keys "$main" ctrl+q
  waitFor 120 "the program's end" eval '! kill -0 "$gui" 2>/dev/null'
  wait "$gui" || fail "the program ended with status $?: $(cat "$work/program.log")"
  gui=""
}

# Every image record of the projects folder names a thumbnail file that is there.
thumbnailsMade() {
  local table=$home/orxprojects/.orximages names
  [ -f "$table" ] || return 1
  [ "$(grep -c '"count"' "$table")" -gt 0 ] || return 1
  names=$(grep -o '"thumbnail" : "[^"]*"' "$table" | cut -d'"' -f4)
  [ "$(grep -c '"count"' "$table")" = "$(echo "$names" | grep -c .)" ] || return 1
  for name in $names; do [ -s "$home/orxprojects/$name" ] || return 1; done
}

# The images named at the start are open: the Navigator shows their merged picture, and
# it and the editor are drawn.
loaded() {
  waitFor 120 "the Navigator" hasWindow '^Navigator$'
  navigator=$(window '^Navigator$')
  waitFor 300 "the merged picture in the Navigator" showsPicture "$navigator"
  waitFor 300 "a still Navigator" isStill "$navigator"
  waitFor 300 "a still editor" isStill "$main"
}

# The projects the projects file holds; none while it is not written.
projectCount() {
  local table=$home/orxprojects/.orxprojects
  if [ -f "$table" ]; then grep -c '"CreationDate"' "$table" || true; else echo 0; fi
}

# An X server of its own, on the first free display; it takes the next start of the
# program without the reset it would make when the last one left.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
server=$!
exec 3>&-
waitFor 30 "the X server" test -s "$work/display"
export DISPLAY=:$(cat "$work/display")

fairy=$testdata/bracketed-fairy-phone
tripod=$testdata/bracketed-window-tripod
night=$testdata/bracketed-night-aeb-tiny

# The editor and the Navigator side by side, on white.
start "$fairy/fairy_ev-2.jpg" "$fairy/fairy_ev0.jpg" "$fairy/fairy_ev+2.jpg"
loaded
capture "$main" "$work/main.png"
capture "$navigator" "$work/navigator.png"
read -r mainWidth mainHeight < <(identify -format '%w %h\n' "$work/main.png")
read -r navigatorWidth navigatorHeight < <(identify -format '%w %h\n' "$work/navigator.png")
gap=8
width=$((mainWidth + gap + navigatorWidth))
height=$((mainHeight > navigatorHeight ? mainHeight : navigatorHeight))
convert -size "${width}x$height" xc:white "$work/main.png" -geometry +0+0 -composite \
  "$work/navigator.png" -geometry "+$((mainWidth + gap))+0" -composite "$out/editor.png"

# Save As shows the save panel and asks for a file name, which is left to the panel.
before=$(shownWindows)
keys "$main" ctrl+s
waitFor 120 "the file chooser" eval '[ -n "$(comm -13 <(echo "$before") <(shownWindows))" ]'
chooser=$(comm -13 <(echo "$before") <(shownWindows) | head -n 1)
keys "$chooser" Escape
waitFor 120 "the chooser's close" eval '[ -z "$(comm -13 <(echo "$before") <(shownWindows))" ]'
waitFor 120 "a still save panel" isStill "$main"
capture "$main" "$out/save.png"

# Three brackets, each stored as a project by Save active.
keys "$main" ctrl+shift+s
waitFor 120 "the first project" eval '[ "$(projectCount)" -ge 1 ]'
quit
start "$tripod/window_ev-4.jpg" "$tripod/window_ev0.jpg" "$tripod/window_ev+4.jpg"
loaded
keys "$main" ctrl+shift+s
waitFor 120 "the second project" eval '[ "$(projectCount)" -ge 2 ]'
quit
start "$night/DSC08201.JPG" "$night/DSC08202.JPG" "$night/DSC08203.JPG" "$night/DSC08204.JPG" \
  "$night/DSC08205.JPG"
loaded
keys "$main" ctrl+shift+s
waitFor 120 "the third project" eval '[ "$(projectCount)" -ge 3 ]'
quit

# The project manager as the next start shows it.
start
waitFor 120 "the projects' thumbnails" thumbnailsMade
waitFor 120 "a still project manager" isStill "$main"
capture "$main" "$out/manager.png"
quit
