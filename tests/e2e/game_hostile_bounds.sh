#!/usr/bin/env bash
# The game on data within every file's own bound that would take without end as a whole, each
# case in its own copy of the executable and its data: a layout of 100,000 pictures is
# refused with one line naming it; 2,000 ">ending" lines with a 3 MB ending stop appending
# once the event holds what one may, said in one line, and the opening plays; 160,000 tag
# lines naming missing pictures name a hundred of them and the opening shows; a window asked
# for at 16384 x 16384 starts smaller, said in one line, and shows the opening; a request to
# quit while the opening's first page draws 20,000 pictures ends the game within a second.
# Times and memory are printed as figures; the checks wait with generous deadlines.
# Usage: game_hostile_bounds.sh <build dir>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
game_setup "$1"

peak_kb() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null; }

stop_game() {
  kill "$E2E_PID" 2>/dev/null
  wait "$E2E_PID" 2>/dev/null
  E2E_PID=""
}

# Milliseconds since the epoch.
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# --- A layout of 100,000 pictures of the default 100 x 100 (600 KB): 4 GB of canvases.
game_copy many
yoko="$COPY/data/stage_yoko.xml"
{
  sed -n '1,/^<layout>/p' "$build/data/stage_yoko.xml"
  yes '<img/>' | head -n 100000 | tr -d '\n'
  sed -n '/^<layout>/,$p' "$build/data/stage_yoko.xml" | tail -n +2
} >"$yoko"
[ "$(grep -o '<img/>' "$yoko" | wc -l)" -eq 100000 ] || e2e_fail "the layout does not hold 100,000 pictures"
log="$E2E_TMP/many.log"
start="$(now_ms)"
game_start "$log"
e2e_wait_for "$log" 'data/stage_yoko\.xml.* 50331648 pixels' 30 ||
  e2e_fail "the layout of 100,000 pictures was not refused: $(head -c 2000 "$log")"
echo "100,000 pictures: refused after $(($(now_ms) - start)) ms, peak $(peak_kb "$E2E_PID") kB"
[ "$(grep -c 'stage_yoko' "$log")" -eq 1 ] || e2e_fail "the layout is not named exactly once: $(cat "$log")"
stop_game

# --- 2,000 ">ending" lines before the opening (16 KB) and an ending of 3 MB, each file within
# its bound: every ">ending" appends the whole ending, 6 GB in all.
game_copy endings
{ yes '>ending' | head -n 2000; cat "$build/data/event/opn.dat"; } >"$COPY/data/event/opn.dat"
yes 'あめがふるあめがふるあめがふる' | head -n 65000 >"$COPY/data/event/end.dat"
[ "$(stat -c %s "$COPY/data/event/end.dat")" -gt 2900000 ] || e2e_fail "the ending is not 3 MB"
log="$E2E_TMP/endings.log"
start="$(now_ms)"
game_start "$log"
wait_for_text "$shots/hostile_endings.png" "$YOKO_TEXT" 200 \
  "the opening's text never showed with 2,000 endings: $(head -c 2000 "$log")"
echo "2,000 endings: the opening shows after $(($(now_ms) - start)) ms, peak $(peak_kb "$E2E_PID") kB"
e2e_wait_for "$log" '^data/event/opn\.dat: ">ending" left out: with data/event/end\.dat' 10 ||
  e2e_fail "the ending left out is not said: $(head -c 2000 "$log")"
[ "$(grep -c 'left out' "$log")" -eq 1 ] || e2e_fail "the ending left out is said more than once: $(head -c 2000 "$log")"
stop_game

# --- 160,000 tag lines on the opening's first page (1.8 MB), each naming another picture that
# is not there.
game_copy tags
{ seq -f '>img>p%06g' 160000; cat "$build/data/event/opn.dat"; } >"$COPY/data/event/opn.dat"
log="$E2E_TMP/tags.log"
start="$(now_ms)"
game_start "$log"
wait_for_text "$shots/hostile_tags.png" "$YOKO_TEXT" 200 \
  "the opening's text never showed after 160,000 tag lines: $(head -c 2000 "$log")"
echo "160,000 tag lines: the opening shows after $(($(now_ms) - start)) ms"
named="$(grep -c '^Assets:' "$log")"
[ "$named" -le 101 ] || e2e_fail "$named lines name missing pictures, not at most 101"
grep -q 'the rest are not named' "$log" || e2e_fail "no line says the rest go unnamed: $(tail -3 "$log")"
stop_game

# --- A window of 16384 x 16384 (1 GiB of window surface) starts at the largest size of its
# proportions that holds, said in one line, and shows the opening there.
# The window is larger than the screen, so the first page is seen on the time line.
GAME="$build/Quenda2"
log="$E2E_TMP/huge.log"
start="$(now_ms)"
Q2_TIMELINE=1 game_start "$log" --window-width=16384 --window-height=16384
grep -q '^window options: a window of 16384 x 16384 pixels .* starts at 8192 x 8192$' "$log" ||
  e2e_fail "the window's size is not refused at once: $(cat "$log")"
poll 20 "the window did not start at 8192 x 8192" window_is 8192 8192
e2e_wait_for "$log" '^timeline [0-9.]+ first glyph frame$' 30 ||
  e2e_fail "no frame with the opening's text at 8192 x 8192: $(tail -5 "$log")"
echo "16384 x 16384 asked for: the first page at 8192 x 8192 after $(($(now_ms) - start)) ms," \
  "peak $(peak_kb "$E2E_PID") kB"
stop_game

# --- A request to quit while the opening's first page draws one picture after another:
# 20,000 tag lines, each a figure drawn into its layer, take many seconds. The request comes
# once the first layout pass is on the time line; the game must end with 0 before the opening
# has started, that is while it still draws. How long it took is printed; past 10 s it counts
# as not obeyed.
[ -x "$build/close_request" ] || e2e_fail "$build/close_request is not built"
game_copy drawing
{ yes '>img>mio.png' | head -n 20000; cat "$build/data/event/opn.dat"; } >"$COPY/data/event/opn.dat"
for how in TERM close; do
  log="$E2E_TMP/drawing-$how.log"
  Q2_TIMELINE=1 game_start "$log"
  e2e_wait_for "$log" '^timeline [0-9.]+ first layout pass$' || e2e_fail "no first layout pass: $(cat "$log")"
  start="$(now_ms)"
  if [ "$how" = close ]; then "$build/close_request" "$E2E_WIN" || e2e_fail "the close request was not sent"
  else kill -TERM "$E2E_PID"; fi
  while kill -0 "$E2E_PID" 2>/dev/null; do
    [ $(($(now_ms) - start)) -gt 10000 ] && e2e_fail "the game still ran 10 s after the $how request: $(tail -2 "$log")"
    sleep 0.01
  done
  ms=$(($(now_ms) - start))
  wait "$E2E_PID"
  rc=$?
  E2E_PID=""
  [ "$rc" -eq 0 ] || e2e_fail "the game ended with $rc after the $how request: $(tail -5 "$log")"
  grep -q '^timeline [0-9.]* opening started$' "$log" &&
    e2e_fail "the drawing was over before the $how request took effect: $(cat "$log")"
  echo "$how while the opening draws 20,000 pictures: ended within $ms ms of the request"
done

echo "1 passed, 0 failed"
