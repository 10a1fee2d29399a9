#!/usr/bin/env bash
# Soak: about two minutes of random clicks, hovers, slider drags and window resizes between
# 400 x 400 and 1920 x 1080 on the real game. The game must still run at the end, its
# resident memory must not have grown by more than a few megabytes over the second minute,
# and a final screenshot must show text.
# Usage: game_soak.sh <build dir> [seconds]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
build="$1"
seconds="${2:-${SOAK_SECONDS:-120}}"
GAME="$build/Quenda2"
shots="$build/e2e-shots"
mkdir -p "$shots"
[ -x "$GAME" ] || e2e_fail "$GAME is not built"
e2e_start_x

RANDOM=7  # the same run every time
rss_kb() { awk '/VmRSS/ { print $2 }' "/proc/$E2E_PID/status"; }
# Memory is compared at one window size: the layers' bitmaps follow the window's size. It is
# read once the window has that size and the figure has settled (two readings half a second
# apart within 256 kB: the new bitmaps are made).
rss_steady() {
  local a b
  a="$(rss_kb)"; sleep 0.5; b="$(rss_kb)"
  echo "RSS $a kB, then $b kB"
  [ $((b - a)) -le 256 ] && [ $((a - b)) -le 256 ]
}
rss_at_base_size() {  # into RSS
  e2e_resize 1200 800
  W=1200 H=800
  poll 20 "the window was not resized to 1200 x 800" window_is 1200 800
  poll 20 "resident memory does not settle" rss_steady
  RSS="$(rss_kb)"
}
alive() { kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the game ended after $actions actions: $(tail -5 "$E2E_TMP/game.log")"; }

# Big bitmaps always get pages of their own and give them back when freed, so resident
# memory follows what the game holds rather than what the allocator keeps for later.
export MALLOC_MMAP_THRESHOLD_=131072
game_start "$E2E_TMP/game.log"
wait_for_text "$E2E_TMP/first.png" "$YOKO_TEXT" 100 "no text at start"
# Memory is read at base size six times over the second half (the first loads the pictures
# the story reaches). A bitmap that the game drew while the window had another size stays
# held beside the copy a resize made of it, so that the next resize scales the drawing and
# not the copy: what a reading holds above the game's floor depends on the sizes the layers
# were last drawn at. The least of three readings is the one nearest that floor, and a leak
# lifts the floor: the least of the first three is compared with the least of the last three.
start=$SECONDS
readings=()  # kB
actions=0
next_reading=$((start + seconds / 2))
W=1200 H=800
while [ $((SECONDS - start)) -lt "$seconds" ]; do
  # A point anywhere in the window, or on one of the screen's parts, in stage units of the
  # current layout scaled to the window.
  x=$((RANDOM % W)) y=$((RANDOM % H))
  case $((RANDOM % 10)) in
    0 | 1 | 2 | 3) click_at "$x" $((H * 3 / 4)) ;;                       # the text box
    4) click_at $((W / 2)) $((H * 35 / 100 + (RANDOM % 2) * H / 10)) ;;  # the choices
    5) xdotool mousemove --window "$E2E_WIN" $((W * 11 / 12)) $((H / 25)); sleep 0.2 ;;  # settings
    6) click_at "$x" "$y" ;;
    7) # a drag along the slider's row
       xdotool mousemove --window "$E2E_WIN" $((W * 11 / 12)) $((H / 25)); sleep 0.1
       xdotool mousemove --window "$E2E_WIN" $((W * 8 / 10)) $((H * 145 / 1000)); xdotool mousedown 1
       xdotool mousemove --window "$E2E_WIN" $((W * 7 / 10 + RANDOM % (W / 4))) $((H * 145 / 1000))
       xdotool mouseup 1 ;;
    8) click_at $((W * 4 / 10 + RANDOM % (W / 2))) $((H * 97 / 100)) ;;  # the backlog's buttons
    9) W=$((400 + RANDOM % 1521)) H=$((400 + RANDOM % 681))
       e2e_resize "$W" "$H"; sleep 0.2
       read -r W H < <(e2e_window_size) ;;
  esac
  actions=$((actions + 1))
  alive
  if [ "$SECONDS" -ge "$next_reading" ] && [ "${#readings[@]}" -lt 5 ]; then
    rss_at_base_size
    readings+=("$RSS")
    next_reading=$((next_reading + seconds / 10))
  fi
done
rss_at_base_size
readings+=("$RSS")
alive
least() { printf '%s\n' "$@" | sort -n | head -1; }
first="$(least "${readings[@]:0:3}")" second="$(least "${readings[@]:3}")"
grown=$(((second - first) / 1024))
echo "soak: $actions actions in $((SECONDS - start)) s; RSS at base size (MB): $(for r in "${readings[@]}"; do printf '%s ' $((r / 1024)); done)"
echo "soak: least of the first three $((first / 1024)) MB, of the last three $((second / 1024)) MB"
[ "${#readings[@]}" -eq 6 ] || e2e_fail "only ${#readings[@]} readings of memory"
[ "$grown" -le 4 ] || e2e_fail "resident memory grew by $grown MB over the second half"

# Back to 1200 x 800, the backlog closed, and on until a page shows text.
e2e_resize 1200 800
poll 20 "the window was not resized to 1200 x 800" window_is 1200 800
click_at 1085 774
text_or_on() {  # text, or a click that moves the story on (a choice when the buttons show)
  local f="$shots/soak_final.png" dark buttons
  game_shot "$f"
  dark="$(dark_pixels "$f" "$YOKO_TEXT")" buttons="$(brightness "$f" "$YOKO_BUTTONS")"
  echo "$dark dark pixels in the text, buttons' brightness $buttons"
  [ "$dark" -gt 200 ] && return 0
  if [ "$buttons" -gt 180 ]; then click_at 600 280; else click_at 600 680; fi
  return 1
}
poll 30 "the final screenshot shows no text" text_or_on
alive
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
echo "1 passed, 0 failed"
