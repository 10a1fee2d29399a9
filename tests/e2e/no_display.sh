#!/usr/bin/env bash
# The game started where no window can be shown: without DISPLAY and WAYLAND_DISPLAY, and
# with a DISPLAY that names no running server, it ends on its own with -1 and one stderr line
# that names the display and what to set, instead of running unseen on a driver that shows
# nothing. A driver the user names (SDL_VIDEODRIVER) is still used.
# Usage: no_display.sh <build dir>
source "$(dirname "$0")/lib.sh"
build="$(cd "$1" && pwd)"
game="$build/Quenda2"
[ -x "$game" ] || e2e_fail "$game is not built"
runtime="$E2E_TMP/runtime"  # no Wayland socket in it
mkdir -p "$runtime"

# A display number no server holds.
free=""
for n in $(seq 250 299); do
  [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] || { free=":$n"; break; }
done
[ -n "$free" ] || e2e_fail "no free display number"

# A dialog helper that SDL's message box falls back on prints its own complaint when it finds
# no display; a stand-in on PATH says on stderr that it ran, so the check below catches a box
# attempted without a display whether or not the machine has the real one.
e2e_dialog_helper "$E2E_TMP/helpers"

# <label> <DISPLAY value or "-" for unset> <text the line must hold>
check() {
  local label="$1" display="$2" expect="$3" log="$E2E_TMP/$1.log" start rc ms lines
  start=$(date +%s%N)
  (
    unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
    [ "$display" = "-" ] || export DISPLAY="$display"
    export XDG_RUNTIME_DIR="$runtime"
    cd "$E2E_TMP" && exec timeout 20 "$game"
  ) >"$log" 2>&1
  rc=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  echo "$label: exit $rc after $ms ms: $(cat "$log")"
  [ "$rc" -ne 124 ] || e2e_fail "$label: the game kept running with no window to show"
  [ "$rc" -eq 255 ] || e2e_fail "$label: the game ended with $rc, not -1"
  lines="$(wc -l <"$log")"
  [ "$lines" -eq 1 ] || e2e_fail "$label: $lines lines of output, not one: $(cat "$log")"
  grep -qF -- "$expect" "$log" || e2e_fail "$label: the line does not say '$expect'"
  grep -qF "set DISPLAY" "$log" || e2e_fail "$label: the line does not say what to set"
}

check unset - "DISPLAY is not set, WAYLAND_DISPLAY is not set"
check unreachable "$free" "DISPLAY=\"$free\""

# A driver named by the user is used, even one that shows nothing: the game runs and draws
# its first text (its time line says so).
log="$E2E_TMP/chosen.log"
(unset DISPLAY WAYLAND_DISPLAY; export SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR="$runtime" Q2_TIMELINE=1
 cd "$E2E_TMP" && exec "$game") >"$log" 2>&1 &
E2E_PID=$!
drawn() { grep -E "^timeline [0-9.]+ first glyph frame$|Cannot" "$log" || { tail -1 "$log"; return 1; }; }
poll 20 "with SDL_VIDEODRIVER=offscreen the game did not draw its text: $(cat "$log")" drawn
grep -q "Cannot open a window" "$log" && e2e_fail "the named driver was refused: $(cat "$log")"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "with SDL_VIDEODRIVER=offscreen the game ended: $(cat "$log")"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
E2E_PID=""
echo "1 passed, 0 failed"
