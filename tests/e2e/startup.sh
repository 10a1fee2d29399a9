#!/usr/bin/env bash
# The real game's start-up in a real X server: its window, title and icon, the size options,
# the exported GPU-preference words, and a quit request ending the process with 0.
# Usage: startup.sh <build dir>
source "$(dirname "$0")/lib.sh"
build="$1"
game="$build/Quenda2"
shots="$build/e2e-shots"
mkdir -p "$shots"
[ -x "$game" ] || e2e_fail "$game is not built"

symbols="$(nm -D "$game")"
for sym in NvOptimusEnablement AmdPowerXpressRequestHighPerformance; do
  grep -qE " [DdBbRr] $sym$" <<<"$symbols" || e2e_fail "$sym is not exported"
done

e2e_start_x

# Started from another working directory: assets are found from the executable's folder.
log="$E2E_TMP/game.log"
(cd / && exec "$game") >"$log" 2>&1 &
E2E_PID=$!
e2e_window Quenda2
read -r w h < <(e2e_window_size)
[ "$w $h" = "1200 800" ] || e2e_fail "window is $w x $h, not 1200 x 800"
[ "$(xdotool getwindowname "$E2E_WIN")" = "Quenda2" ] || e2e_fail "title is $(xdotool getwindowname "$E2E_WIN")"
# The game's frame: text and pictures, far from one flat colour.
drawn() {  # <file>: a screenshot of the window with many colours
  local colours
  e2e_shot "$1" "$E2E_WIN"
  colours="$("$CONVERT" "$1" -format %k info:)"
  echo "the window shows $colours colours"
  [ "$colours" -gt 1000 ]
}
poll 20 "the window does not show the game" drawn "$shots/game_start.png"
if [ -f "$(dirname "$0")/../../startup/icon/Quenda2.png" ]; then
  has_icon() {
    local icon
    icon="$(xprop -id "$E2E_WIN" _NET_WM_ICON 2>&1)"
    echo "_NET_WM_ICON: ${#icon} characters"
    [ "${#icon}" -gt 10000 ]
  }
  poll 20 "the window has no icon" has_icon
fi
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the game ended: $(cat "$log")"
grep -q "Assets:" "$log" && e2e_fail "assets missing at start-up: $(grep Assets: "$log")"
grep -q "^timeline" "$log" && e2e_fail "a time line without Q2_TIMELINE: $(cat "$log")"

# A request to quit (what the window's close button sends through SDL) ends the game with 0.
# Without a window manager nothing turns a close click into that request, so send SIGTERM,
# which SDL delivers as the same quit event.
kill -TERM "$E2E_PID"
pid="$E2E_PID"
E2E_PID=""
poll 20 "the game goes on after a quit request" e2e_ended "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || e2e_fail "the game ended with $rc after a quit request"

# The start-up's time line on request: every phase, in order, with ms since the process
# began. The window's first frame (the preloader's, or the game's own when the pictures were
# decoded while the window opened) comes once preloading has started, and not after the game's.
log="$E2E_TMP/game-timeline.log"
Q2_TIMELINE=1 e2e_run "$log" "$game"
e2e_wait_for "$log" "^timeline [0-9.]+ first glyph frame$" || e2e_fail "no time line up to the first glyph: $(cat "$log")"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
grep -vE "^timeline [0-9]+\.[0-9] [a-z ]+$" "$log" | grep -q "^timeline" && e2e_fail "malformed time line: $(cat "$log")"
phases="$(sed -n 's/^timeline [0-9.]* //p' "$log" | grep -vx "first frame" | paste -sd, -)"
want="main,assets registered,video started,window created,preloading,preloaded,layout built,first layout pass,opening started,game screen built,resize sent,first game frame,first glyph frame"
[ "$phases" = "$want" ] || e2e_fail "time line phases: $phases"
order="$(sed -n 's/^timeline [0-9.]* //p' "$log" | grep -nxE "preloading|first frame|first game frame" | cut -d: -f2 | paste -sd, -)"
[ "$order" = "preloading,first frame,first game frame" ] || e2e_fail "the first frame is out of place: $order"
sed -n 's/^timeline \([0-9.]*\) .*/\1/p' "$log" | sort -c -n || e2e_fail "time line goes back: $(cat "$log")"

# The size options.
log="$E2E_TMP/game-portrait.log"
e2e_run "$log" "$game" --window-width=600 --window-height=800
e2e_window Quenda2
read -r w h < <(e2e_window_size)
[ "$w $h" = "600 800" ] || e2e_fail "window is $w x $h, not 600 x 800"
poll 20 "the portrait window does not show the game" drawn "$shots/game_start_600x800.png"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
echo "1 passed, 0 failed"
