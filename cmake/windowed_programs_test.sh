#!/bin/sh
# Runs programs in real windows on Qt's offscreen platform and checks that each one showed its
# window, by the screenshots it saved (KIT_SCREENSHOT_DIR). The programs wait for the user, so
# each run is ended after a few seconds. Usage: windowed_programs_test.sh <work folder> <program> ...
set -u
work=$1
shift
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
status=0
for program in "$@"; do
  name=$(basename "$program")
  unset KIT_HEADLESS KIT_SCRIPT
  QT_QPA_PLATFORM=offscreen KIT_SCREENSHOT_DIR="$work/$name" timeout 4 "$program" >"$name.log" 2>&1
  count=$(ls "$work/$name"/*.png 2>/dev/null | wc -l)
  if [ "$count" -eq 0 ]; then
    echo "FAIL: $name saved no screenshot"; cat "$name.log"; status=1
  else
    echo "ok: $name saved $count screenshot(s) in $work/$name"
  fi
done
exit $status
