#!/usr/bin/env bash
# The game on hostile assets, each case in its own copy of the executable and its data: 199
# more ids preloading the opening's background under other spellings of its path add no
# decoding of their own (memory stays small, nothing is named), and a font entry whose path
# holds terminal controls is named cut and masked, as is a bare argument; the stage font cut
# short, then overwritten with another font, while the game runs changes nothing (no SIGBUS:
# the game goes on with the bytes it read); a manifest broken at line 120 stops the game with
# a report that names the manifest and the parser's whole reason, not a layout.
# Usage: game_hostile_assets.sh <build dir>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
game_setup "$1"

# --- 199 spellings of data/img/street.jpg, preloaded, and a font named with controls.
game_copy spellings
entries="$E2E_TMP/entries.json"
: >"$entries"
n=0
for dots in "" "./" "././" "./././" "././././"; do
  for slashes in "/" "//" "///" "////"; do
    for inner in "" "./" "././" "./././" "././././" "./././././" "././././././" "./././././././" \
      "././././././././" "./././././././././"; do
      path="${dots}data${slashes}img/${inner}street.jpg"
      [ "$path" = "data/img/street.jpg" ] && continue
      [ "$n" -ge 199 ] && break 3
      printf '{"id":"spelling%d","path":"%s","type":"IMAGE","preload":true},\n' "$n" "$path" >>"$entries"
      n=$((n + 1))
    done
  done
done
[ "$n" -eq 199 ] || e2e_fail "made $n spellings, not 199"
long="$(printf 'y%.0s' $(seq 250))"
mkdir -p "$COPY/data/font/"$'\e]0;owned\a\e[2J'
echo "not a font" >"$COPY/data/font/"$'\e]0;owned\a\e[2J'"/$long.ttf"
printf '{"id":"hostile font","path":"data/font/\\u001b]0;owned\\u0007\\u001b[2J/%s.ttf","type":"FONT","preload":true},\n' \
  "$long" >>"$entries"
sed -i "/^  \[\$/r $entries" "$COPY/manifest/default.json"
[ "$(grep -c '"spelling' "$COPY/manifest/default.json")" -eq 199 ] || e2e_fail "the spellings are not in the manifest"
log="$E2E_TMP/spellings.log"
game_start "$log" hello
wait_for_text "$shots/hostile_spellings.png" "$YOKO_TEXT" 200 \
  "the opening's text never showed with 199 more spellings of its background: $(cat -v "$log")"
# Each decoding of the 2048 x 1024 background would add about 4 MB (about 790 MB in all).
peak="$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$E2E_PID/status")"
echo "peak memory with 199 more spellings of the background: ${peak:-?} kB"
[ -n "$peak" ] && [ "$peak" -lt 153600 ] || e2e_fail "the game took ${peak:-?} kB with 199 spellings of one picture"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
E2E_PID=""
grep -q "street.jpg" "$log" && e2e_fail "a spelling of the background was named: $(cat -v "$log")"
grep -q $'\e\|\a' "$log" && e2e_fail "a control reached stderr: $(cat -v "$log")"
[ "$(grep -c '^Font: ".*…y*\.ttf" is not a font file$' "$log")" -eq 1 ] ||
  e2e_fail "the hostile font is not named once, cut and masked: $(cat -v "$log")"
[ "$(awk 'length > 300' "$log" | wc -l)" -eq 0 ] || e2e_fail "a line of stderr is not cut: $(cat -v "$log")"
grep -q '^argument "hello": not a window option' "$log" ||
  e2e_fail "the bare argument is not named: $(cat -v "$log")"

# --- The stage font cut short, then overwritten with the other font, while the game runs.
game_copy cut
log="$E2E_TMP/cut.log"
game_start "$log"
wait_for_text "$E2E_TMP/cut_first.png" "$YOKO_TEXT" 200 "no text at start"
font="$COPY/data/font/BIZUDPMincho-Regular.ttf"
: >"$font"
# Every page of the opening draws characters for the first time.
click_until 600 680 60 "the choice buttons never appeared with the font cut short" \
  shows "$E2E_TMP/cut_now.png" brightness "$YOKO_BUTTONS" -gt 180
cp "$COPY/data/font/tarvikPen.ttf" "$font"
click_at 600 280
wait_for_text "$shots/hostile_font_cut.png" "$YOKO_TEXT" 200 \
  "no text after the first choice with the font overwritten"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the game ended with the font cut short: $(cat "$log")"
kill -TERM "$E2E_PID"
wait "$E2E_PID"
rc=$?
E2E_PID=""
[ "$rc" -eq 0 ] || e2e_fail "the game ended with $rc, not 0, after its font changed: $(cat "$log")"
[ -s "$log" ] && e2e_fail "the game wrote on stderr after its font changed: $(cat "$log")"

# --- A manifest broken at line 120, without a display: the report on stderr, and -1.
game_copy badmanifest
sed -i '120s/$/ oops/' "$COPY/manifest/default.json"
log="$E2E_TMP/badmanifest.log"
(cd "$E2E_TMP" && unset DISPLAY WAYLAND_DISPLAY && export SDL_VIDEODRIVER=offscreen &&
  e2e_dialog_helper "$E2E_TMP/helpers" && exec timeout 20 "$GAME") >"$log" 2>&1
rc=$?
[ "$rc" -eq 255 ] || e2e_fail "with a broken manifest the game ended with $rc: $(cat "$log")"
grep -q "^The game's data cannot be read: the manifest $COPY/manifest/default.json is not valid JSON (parse error at line 120, column [0-9]*: syntax error .*)$" "$log" ||
  e2e_fail "the report does not name the manifest and the parser's reason: $(cat "$log")"
grep -q "…" "$log" && e2e_fail "the reason is cut: $(cat "$log")"
grep -q "stage_yoko" "$log" && e2e_fail "the report names a layout, not the manifest: $(cat "$log")"

echo "1 passed, 0 failed"
