#!/usr/bin/env bash
# Renders the default session's --html page in headless Chromium and checks
# what a reader sees: the swatches of coloured nodes, each given colour beside
# the reference colour chosen for it, the legend of reference colours (and
# that it is the module's palette), links to the transcript, the marks of a
# second draw; and the words that explain each colour, on the default page
# and on a session with a tie, an out-of-range value, a colouring without T,
# a shared container and a reset of another window.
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
"$sandbox" --color=never --html "$work/page.html" >/dev/null
status=$?
[ "$status" = 0 ] || { echo "vek-sandbox failed (status $status)"; exit 1; }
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
legend=$(grep -o '<span class="ref[ a-z]*" id="c[0-9]*"><span class="swatch" style="background:rgb([0-9,]*)' "$page" |
         grep -o '[0-9]*,[0-9]*,[0-9]*')
[ "$(echo "$legend" | wc -l)" = 54 ] || fail "the legend does not show 54 reference colours"
[ "$(grep -c '<span class="ref used"' "$page")" = 3 ] || fail "the legend does not mark the 3 colours in use"
# Each legend entry says its number and R, G, B in text.
grep -Eq 'id="c7"><span class="swatch" style="background:rgb\(0,191,255\)"[^>]*></span>7<br>0,191,255</span>' "$page" ||
  fail "the legend does not label 7 with 0,191,255"

# The words a row explains its icon with, as a reader sees them: the text of
# each row's cells (tags left out), one line a row.
rows() {
  python3 - "$1" <<'PY'
import html, re, sys
page = open(sys.argv[1], encoding="utf-8").read()
for row in re.findall(r"<tr[^>]*>(.*?)</tr>", page):
    cells = [html.unescape(re.sub(r"<[^>]+>", "", c)).strip() for c in re.findall(r"<td[^>]*>(.*?)</td>", row)]
    if cells:
        print(" | ".join(cells))
PY
}
expect_row() {  # PAGE_ROWS TEXT WHAT
  grep -qF -- "$2" "$1" || fail "no row says '$2' ($3)"
}
rows "$page" >"$work/page.rows"
expect_row "$work/page.rows" "wheel-1 | I_Color_000_191_255_000 | ◇I_Part | → given 0, 190, 250, T 0; chosen 7 (0, 191, 255), distance 26; runner-up 40, distance 51; colouring of Assembly, line 21" \
  "the wheel's colour on the default page"
grep -q '<a href="#c7">7</a>' "$page" || fail "the chosen colour does not link to the legend"
grep -q 'nearest of the 54 reference colours' "$page" || fail "the page does not state the rule"
grep -q '<dt>lock status</dt>' "$page" && grep -q '<dt>! N live component(s) left</dt>' "$page" ||
  fail "the key does not explain the lock status words and the live-component line"

cat >"$work/explain.vek" <<'VEK'
open Left
open Right
container lc in=Left
container shared in=Left,Right
component tie
component wild
component plain
component both
node n-tie in=lc object=tie icon=I_Part
node n-wild in=lc object=wild icon=I_Part
node n-plain in=lc object=plain icon=I_Part
node n-shared in=shared object=both icon=I_Part
register Left
register Right
color Left tie:64,128,0,0 wild:300,-20,999,7 both:200,0,0,0 plain:10,20,30
draw Left
draw Right
reset Right
draw Left
unregister Right
unregister Left
VEK
"$sandbox" --color=never --html "$work/explain.html" "$work/explain.vek" >/dev/null
status=$?
[ "$status" = 0 ] || fail "vek-sandbox failed on the explanation session (status $status)"
rows "$work/explain.html" >"$work/explain.rows"
expect_row "$work/explain.rows" "given 64, 128, 0, T 0; chosen 5 (0, 128, 0), distance 4096; runner-up 14, distance 4096 tie; colouring of Left, line 15" "a tie"
expect_row "$work/explain.rows" "given 300, -20, 999, T 7; chosen 27 (255, 0, 255), distance 555961; runner-up 41, distance 567793" "an out-of-range value"
expect_row "$work/explain.rows" "given 10, 20, 30, T none; chosen 1 (0, 0, 0), distance 1400" "a colouring without T"
# The second row of n-shared is Right's draw: the colouring is Left's.
[ "$(grep -cF 'n-shared | I_Color_198_029_029_000 | ◇I_Part | → given 200, 0, 0, T 0; chosen 54 (198, 29, 29), distance 1686; runner-up 26, distance 3025; colouring of Left, line 15' "$work/explain.rows")" = 2 ] ||
  fail "a node of a shared container does not name Left's colouring in both windows"
expect_row "$work/explain.rows" "n-tie | ◇I_Part | none | default icon: the flag was cleared by the reset of Right at line 18" "a reset of another window"
grep -q 'the reset of Right at <a href="#L18">line 18</a>' "$work/explain.html" || fail "the reset's line is not linked"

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
[ "$(grep -c '<span class="ref used"' "$work/legend.html")" = 54 ] ||
  fail "the legend differs from the module's palette: not every legend colour is a reference colour"

# What the reader sees. The default session gives the frame red, the wheel
# 0,190,250 and the saddle 250,210,5; the module chose red, deep sky blue and
# gold: each given swatch stands beside its chosen one. The legend shows
# every reference colour.
# shellcheck disable=SC2086
exec python3 "$(dirname "$0")/check-swatches.py" "$work/shot.png" 255,0,0 0,191,255 255,215,0 \
  "0,190,250>0,191,255" "250,210,5>255,215,0" $legend
