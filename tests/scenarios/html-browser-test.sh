#!/usr/bin/env bash
# Renders the default session's --html page in headless Chromium and checks
# what a reader sees: the swatches of coloured nodes, each given colour beside
# the reference colour chosen for it, the legend of reference colours (and
# that it is the module's palette), links to the transcript, the marks of a
# second draw.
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
fail() { echo "$*"; exit 1; }
page=$work/page.html
# What the page says, read from its text.
grep -q '<meta name="viewport"' "$page" || fail "no viewport meta tag"
grep -q 'Session default: 2 drawn trees,' "$page" || fail "the heading does not say 2 drawn trees"
draw=$(grep -o 'href="#L[0-9]*">draw at line [0-9]*' "$page" | head -1 | grep -o '[0-9]*$')
[ -n "$draw" ] && grep -q "id=\"L$draw\"><span class=\"ln\">$draw</span>&gt; draw " "$page" ||
  fail "'draw at line N' does not lead to that line of the transcript"
grep -q '<tr class="changed">' "$page" || fail "the second draw of a window marks nothing as changed"
legend=$(grep -o '<span class="ref[ a-z]*"><span class="swatch" style="background:rgb([0-9,]*)' "$page" |
         grep -o '[0-9]*,[0-9]*,[0-9]*')
[ "$(echo "$legend" | wc -l)" = 54 ] || fail "the legend does not show 54 reference colours"
[ "$(grep -c '<span class="ref used">' "$page")" = 3 ] || fail "the legend does not mark the 3 colours in use"

# The legend is the module's palette: colouring one object with each legend
# colour, the module picks each one exactly, so all 54 are in use.
{
  echo "open W"; echo "container c in=W"; echo "register W"
  i=0; items=""
  for rgb in $legend; do
    i=$((i + 1)); echo "component a$i"; echo "node n$i in=c object=a$i icon=I_Part"; items="$items a$i:$rgb,0"
  done
  echo "color W$items"; echo "draw W"; echo "unregister W"
} >"$work/legend.vek"
"$sandbox" --html "$work/legend.html" "$work/legend.vek" >/dev/null || fail "vek-sandbox failed on the legend session"
[ "$(grep -c '<span class="ref used">' "$work/legend.html")" = 54 ] ||
  fail "the legend differs from the module's palette: not every legend colour is a reference colour"

# What the reader sees. The default session gives the frame red, the wheel
# 0,190,250 and the saddle 250,210,5; the module chose red, deep sky blue and
# gold: each given swatch stands beside its chosen one. The legend shows
# every reference colour.
# shellcheck disable=SC2086
exec python3 "$(dirname "$0")/check-swatches.py" "$work/shot.png" 255,0,0 0,191,255 255,215,0 \
  "0,190,250>0,191,255" "250,210,5>255,215,0" $legend
