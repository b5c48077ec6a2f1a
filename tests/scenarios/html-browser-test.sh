#!/usr/bin/env bash
# Renders the default session's --html page in headless Chromium and checks
# that the swatches of coloured nodes show their reference colours.
#   html-browser-test.sh SANDBOX WORK_DIR
# Skipped (status 77) when Chromium is not installed; the CI installs it.
set -u
# Status 77 tells CTest the test was skipped; CI installs every tool it needs,
# so there a missing one fails the test.
skip() { [ "${CI:-}" = true ] && exit 1; exit 77; }
sandbox=$1
work=$2
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "chromium is not installed: skipped (apt-get install chromium)"; skip; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; skip; }
rm -rf "$work"
mkdir -p "$work"
"$sandbox" --color=never --html "$work/page.html" >/dev/null || { echo "vek-sandbox failed"; exit 1; }
if grep -Eiq '<script|<link|<img|<iframe|src=|href="[^#]|url\(' "$work/page.html"; then
  echo "the page refers to something outside itself"
  exit 1
fi
flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
       --disable-sync "--user-data-dir=$work/profile" --hide-scrollbars --force-device-scale-factor=1
       --window-size=1000,1200 "--screenshot=$work/shot.png")
[ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
timeout 90 "$browser" "${flags[@]}" "file://$work/page.html" >"$work/browser.log" 2>&1
if [ ! -s "$work/shot.png" ]; then
  echo "chromium made no screenshot:"
  cat "$work/browser.log"
  exit 1
fi
# The default session colours the frame red, the wheel deep sky blue and the
# saddle gold (the nearest reference colours of what the compass gave).
exec python3 "$(dirname "$0")/check-swatches.py" "$work/shot.png" 255,0,0 0,191,255 255,215,0
