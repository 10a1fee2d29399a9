#!/usr/bin/env bash
# Where the data lies, each case in its own copy of the game: with the manifest's legal
# "rootPath": "../alt/" and the data moved to alt/, the game plays (its fonts come from there
# too); an opening script that links out of the game's folder is refused, named once, and
# the game goes on without it. Every wait polls, with a deadline of seconds.
# Usage: game_data_root.sh <build dir>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
game_setup "$1"

# --- The data moved below alt/, the manifest pointing there.
game_copy moved
mkdir -p "$COPY/alt"
mv "$COPY/data" "$COPY/alt/data"
sed -i 's|"rootPath" *: *"[^"]*"|"rootPath" : "../alt/"|' "$COPY/manifest/default.json"
grep -q '"rootPath" : "../alt/"' "$COPY/manifest/default.json" || e2e_fail "the manifest has no rootPath"
log="$E2E_TMP/moved.log"
game_start "$log"
wait_for_text "$shots/data_root_moved.png" "$YOKO_TEXT" 200 \
  "the opening's text never showed with the data in alt/"
[ ! -s "$log" ] || e2e_fail "the game reported something with the data in alt/: $(cat "$log")"
# The next page comes from alt/ as well. The page is taken once it has come to rest, so that
# only the clicks can make the difference: the first turns the page, the second shows it whole.
before="$E2E_TMP/moved_before.png"
poll 20 "the opening's page does not come to rest with the data in alt/" \
  steady "$before" "$YOKO_TEXT"
click_at 600 680
click_at 600 680
poll 20 "the story did not go on with the data in alt/" \
  differs "$before" "$shots/data_root_moved_next.png" "$YOKO_TEXT" -gt 200
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
E2E_PID=""

# --- The opening script a link to a file outside the game's folder.
game_copy linked
printf 'THE TEXT FROM OUTSIDE\n' >"$E2E_TMP/outside.dat"
rm "$COPY/data/event/opn.dat"
ln -s "$E2E_TMP/outside.dat" "$COPY/data/event/opn.dat"
log="$E2E_TMP/linked.log"
game_start "$log"
e2e_wait_for "$log" "opn\.dat.*leaves the game's folder; refused" ||
  e2e_fail "the linked opening script is not refused: $(cat "$log")"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the game ended: $(cat "$log")"
[ "$(grep -c "opn\.dat" "$log")" -eq 1 ] || e2e_fail "the refused script is not named exactly once: $(cat "$log")"
echo "2 passed, 0 failed"
