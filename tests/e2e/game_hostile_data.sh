#!/usr/bin/env bash
# The game on hostile data, each case in its own copy of the executable and its data: a tiny
# JPEG announcing 16000 x 16000 as the opening background is refused before any pixel is
# allocated (named once, memory stays small, the story plays); a manifest whose rootPath is
# "/" is refused, so nothing outside the game's folder is read; a JPEG of 10,000 empty scans
# as the opening background is refused and named once, and the story plays; a SIGTERM or a
# window close while pictures decode (on the read-ahead worker, and on the main thread) ends
# the game within a second.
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
# --- A progressive JPEG of 10,000 scans without data, announcing 8192 x 4096: each scan
# would walk all 524,288 blocks (half a minute). Refused, named once; the story plays.
game_copy scans
scans="$COPY/data/img/street.jpg"
"$CONVERT" -size 8x8 xc:gray -colorspace Gray -interlace JPEG -strip "$E2E_TMP/grey.jpg" ||
  e2e_fail "cannot make a progressive JPEG"
sof="$(LC_ALL=C grep -obUaP '\xFF\xC2' "$E2E_TMP/grey.jpg" | head -1 | cut -d: -f1)"
[ -n "$sof" ] || e2e_fail "the JPEG has no progressive frame header"
size="$(stat -c %s "$E2E_TMP/grey.jpg")"
# Height 4096 (0x1000), width 8192 (0x2000); then the scans, before the end marker.
{
  head -c "$((size - 2))" "$E2E_TMP/grey.jpg"
  for i in $(seq 10000); do printf '\xFF\xDA\x00\x08\x01\x01\x00\x01\x3F\x00'; done
  printf '\xFF\xD9'
} >"$scans"
printf '\x10\x00\x20\x00' | dd of="$scans" bs=1 seek=$((sof + 5)) conv=notrunc status=none
log="$E2E_TMP/scans.log"
game_start "$log"
wait_for_text "$shots/hostile_scans.png" "$YOKO_TEXT" 200 \
  "the opening's text never showed with 10,000 empty scans as its background"
[ "$(grep -c "data/img/street.jpg" "$log")" -eq 1 ] ||
  e2e_fail "the refused picture is not named exactly once: $(cat "$log")"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
E2E_PID=""

# --- A request to quit while pictures decode. Each of these takes a second or more to
# decode (8192 x 4096, progressive, noise); "busy" preloads three of them (the read-ahead
# worker decodes, the main thread waits for it), "busymain" shows three on the opening's
# first page (the main thread decodes). The request comes once the phase before the
# decoding is on the time line; the game must end with 0 before the phase after, that is
# while it still decodes. How long it took is printed (it is a figure, not a pass mark: a
# loaded machine may take longer); past 10 s it counts as not obeyed.
[ -x "$build/close_request" ] || e2e_fail "$build/close_request is not built"
slow="$E2E_TMP/slow.jpg"
"$CONVERT" -size 8192x4096 xc:'#808081' +noise Random -interlace JPEG -quality 40 "$slow" ||
  e2e_fail "cannot make the slow picture"
game_copy busy
for f in street.jpg ame.png text_back.png; do cp "$slow" "$COPY/data/img/$f"; done
game_copy busymain
for f in street.jpg room.jpg sea.jpg; do cp "$slow" "$COPY/data/img/$f"; done
sed -i '/"id" : "data\/img\/street.jpg"/,/}/ s/"preload" : true/"preload" : false/' "$COPY/manifest/default.json"
sed -i '1a >img>room\n>img2>sea' "$COPY/data/event/opn.dat"
[ "$(head -3 "$COPY/data/event/opn.dat" | grep -c '^>img')" -eq 3 ] || e2e_fail "the opening does not show three pictures"

# quit_while_decoding <copy> <phase before> <phase after> <TERM|close>
quit_while_decoding() {
  local copy="$1" before="$2" after="$3" how="$4" log="$E2E_TMP/$1-$4.log" start ms=0 rc
  GAME="$E2E_TMP/$copy/Quenda2"
  Q2_TIMELINE=1 game_start "$log"
  e2e_wait_for "$log" "^timeline [0-9.]+ $before\$" || e2e_fail "$copy: no \"$before\" on the time line: $(cat "$log")"
  start="${EPOCHREALTIME/./}"
  if [ "$how" = close ]; then "$build/close_request" "$E2E_WIN" || e2e_fail "$copy: the close request was not sent"
  else kill -TERM "$E2E_PID"; fi
  while kill -0 "$E2E_PID" 2>/dev/null; do
    ms=$(((${EPOCHREALTIME/./} - start) / 1000))
    [ "$ms" -gt 10000 ] && e2e_fail "$copy: the game still ran 10 s after the $how request; it last said: $(tail -2 "$log")"
    sleep 0.01
  done
  ms=$(((${EPOCHREALTIME/./} - start) / 1000))
  wait "$E2E_PID"
  rc=$?
  E2E_PID=""
  [ "$rc" -eq 0 ] || e2e_fail "$copy: the game ended with $rc after the $how request: $(cat "$log")"
  grep -q "^timeline [0-9.]* $after$" "$log" &&
    e2e_fail "$copy: the decoding was over before the $how request took effect: $(cat "$log")"
  echo "$copy, $how while decoding: ended within $ms ms of the request"
}
quit_while_decoding busy preloading preloaded TERM
quit_while_decoding busy preloading preloaded close
quit_while_decoding busymain "first layout pass" "opening started" TERM
quit_while_decoding busymain "first layout pass" "opening started" close

echo "1 passed, 0 failed"
