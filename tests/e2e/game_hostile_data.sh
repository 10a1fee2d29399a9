#!/usr/bin/env bash
# The game on hostile data, each case in its own copy of the executable and its data: a tiny
# JPEG announcing 16000 x 16000 as the opening background is refused before any pixel is
# allocated (named once, memory stays small, the story plays); a manifest whose rootPath is
# "/" is refused, so nothing outside the game's folder is read.
# Usage: game_hostile_data.sh <build dir>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
game_setup "$1"

# --- A picture size bomb: a few hundred bytes whose frame header says 16000 x 16000.
game_copy bomb
bomb="$COPY/data/img/street.jpg"
"$CONVERT" -size 8x8 xc:gray -strip "$bomb" || e2e_fail "cannot make a JPEG"
sof="$(LC_ALL=C grep -obUaP '\xFF\xC0' "$bomb" | head -1 | cut -d: -f1)"
[ -n "$sof" ] || e2e_fail "the JPEG has no baseline frame header"
# Height then width, 16000 = 0x3E80 each.
printf '\x3E\x80\x3E\x80' | dd of="$bomb" bs=1 seek=$((sof + 5)) conv=notrunc status=none
[ "$(stat -c %s "$bomb")" -lt 1000 ] || e2e_fail "the bomb is not small"
log="$E2E_TMP/bomb.log"
game_start "$log"
wait_for_text "$shots/hostile_bomb.png" "$YOKO_TEXT" 200 \
  "the opening's text never showed with the size bomb as its background: $(cat "$log")"
# The opening asks for the picture in its first line, before any text: by now every report
# of it is in the log.
peak="$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$E2E_PID/status")"
[ -n "$peak" ] && [ "$peak" -lt 102400 ] || e2e_fail "the game took ${peak:-?} kB with the size bomb"
[ "$(grep -c "data/img/street.jpg" "$log")" -eq 1 ] ||
  e2e_fail "the refused picture is not named exactly once: $(cat "$log")"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
E2E_PID=""

# --- A manifest whose root is the file-system root.
game_copy rooted
sed -i 's|"rootPath" *: *"[^"]*"|"rootPath" : "/"|' "$COPY/manifest/default.json"
grep -q '"rootPath" : "/"' "$COPY/manifest/default.json" || e2e_fail "the manifest has no rootPath"
log="$E2E_TMP/rooted.log"
(cd "$E2E_TMP" && unset DISPLAY WAYLAND_DISPLAY && export SDL_VIDEODRIVER=offscreen && exec timeout 20 "$GAME") >"$log" 2>&1
grep -q "rootPath \"/\".*refused" "$log" || e2e_fail "the root \"/\" is not refused: $(cat "$log")"
echo "1 passed, 0 failed"
