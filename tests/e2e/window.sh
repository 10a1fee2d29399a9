#!/usr/bin/env bash
# The window probe in a real X server: what it shows, a click on its button, a resize, the
# size options, and the 1 ms timer's rate and the loop's CPU while the screen is static.
# Usage: window.sh <build dir>
source "$(dirname "$0")/lib.sh"
build="$1"
probe="$build/window_probe"
shots="$build/e2e-shots"
mkdir -p "$shots"
[ -x "$probe" ] || e2e_fail "$probe is not built"

e2e_start_x

# What the window shows. The figures' timer (--report-ms) gives a line after every turn that
# handled what came before it, which the resize check below waits for.
log="$E2E_TMP/probe.log"
e2e_run "$log" "$probe" --report-ms=300
e2e_window window_probe
e2e_wait_for "$log" "^ready 1200 800$" || e2e_fail "no first frame at 1200 x 800: $(cat "$log")"
# The first frame is out: the screenshot shows it once the X server has drawn it.
picture_drawn() {
  e2e_shot "$shots/window_probe.png" "$E2E_WIN"
  local a b c d
  a="$(e2e_pixel "$shots/window_probe.png" 60 60)" b="$(e2e_pixel "$shots/window_probe.png" 340 60)"
  c="$(e2e_pixel "$shots/window_probe.png" 60 240)" d="$(e2e_pixel "$shots/window_probe.png" 1100 700)"
  echo "pixels $a $b $c $d"
  [ "${a^^} ${b^^} ${c^^} ${d^^}" = "CC3333 33CC33 3333CC FFFFFF" ]
}
poll 20 "the picture's quarters and the background are not drawn" picture_drawn
read -r w h < <(e2e_window_size)
[ "$w $h" = "1200 800" ] || e2e_fail "window is $w x $h, not 1200 x 800"
check_pixel() {  # x y expected what
  local got
  got="$(e2e_pixel "$shots/window_probe.png" "$1" "$2")"
  [ "${got^^}" = "$3" ] || e2e_fail "$4: pixel ($1, $2) is $got, expected $3"
}
check_pixel 60 60 CC3333 "picture, top left quarter"
check_pixel 340 60 33CC33 "picture, top right quarter"
check_pixel 60 240 3333CC "picture, bottom left quarter"
check_pixel 1100 700 FFFFFF "background"
# The text and the button draw dark pixels where they are, and nothing else does there.
dark_in() {  # x y w h -> number of pixels darker than mid grey
  "$CONVERT" "$shots/window_probe.png" -crop "$3x$4+$1+$2" -colorspace Gray -threshold 50% \
    -negate -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}
text_dark="$(dark_in 440 70 400 80)"
[ "${text_dark:-0}" -gt 200 ] || e2e_fail "no text drawn (dark pixels: $text_dark)"
button_dark="$(dark_in 50 400 240 80)"
[ "${button_dark:-0}" -gt 100 ] || e2e_fail "no button label drawn (dark pixels: $button_dark)"
[ "$(dark_in 700 400 400 300)" -eq 0 ] || e2e_fail "dark pixels where nothing is"

# A click on the button reaches its listener.
e2e_click 170 440
e2e_wait_for "$log" "^click$" || e2e_fail "the click did not reach the button: $(cat "$log")"

# A resize gives one stage "resize" with the new size. Whether a second one follows: a click
# sent after the first has come after every event of the resize, and a figures line after
# that click's line comes from a turn that has applied whatever size those events gave.
e2e_resize 600 800
e2e_wait_for "$log" "^resize 600 800$" || e2e_fail "no resize to 600 x 800: $(cat "$log")"
e2e_click 170 440
after_click() {
  awk '/^resize 600 800$/ { r = 1 } r && /^click$/ { c = 1 } c && /^stats/ { s = 1 } END { exit !s }' "$log" ||
    { echo "no figures line after a click after the resize: $(tail -3 "$log" | paste -sd'|')"; return 1; }
}
poll 20 "the probe does not answer after the resize" after_click
resizes="$(grep -c '^resize' "$log")"
[ "$resizes" -eq 1 ] || e2e_fail "$resizes resize events for one resize: $(grep '^resize' "$log")"
e2e_shot "$shots/window_probe_600x800.png" "$E2E_WIN"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null

# The size options open a 600 x 800 window.
log="$E2E_TMP/probe-size.log"
e2e_run "$log" "$probe" --window-width=600 --window-height=800 --window-width=oops
e2e_window window_probe
e2e_wait_for "$log" "^ready 600 800$" || e2e_fail "not opened at 600 x 800: $(cat "$log")"
read -r w h < <(e2e_window_size)
[ "$w $h" = "600 800" ] || e2e_fail "window is $w x $h, not 600 x 800"
grep -q -- "--window-width=oops" "$log" || e2e_fail "the bad option is not named: $(cat "$log")"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null

# A 1 ms timer over 2 s with a static screen.
log="$E2E_TMP/probe-timer.log"
e2e_run "$log" "$probe" --timer-ms=1 --report-ms=2000
e2e_window window_probe
e2e_wait_for "$log" "^stats" || e2e_fail "no timer figures: $(cat "$log")"
stats="$(grep -m1 '^stats' "$log")"
echo "1 ms timer, static screen: $stats"
rate="$(sed -n 's/.*timer_per_s=\([0-9]*\).*/\1/p' <<<"$stats")"
cpu="$(sed -n 's/.* cpu_s=\([0-9.]*\).*/\1/p' <<<"$stats")"
[ "$rate" -gt 500 ] || e2e_fail "the 1 ms timer fired only $rate times a second"
awk -v c="$cpu" 'BEGIN { exit !(c < 1.0) }' || e2e_fail "the loop used $cpu s of CPU in 2 s"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
echo "1 passed, 0 failed"
