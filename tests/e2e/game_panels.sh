#!/usr/bin/env bash
# The settings panel and the backlog window as a player uses them, in both layouts: the
# panel opens on hover and closes when the mouse leaves, the backlog shows the story so far,
# pages and closes, and the slider dragged to 0 makes the next page appear whole.
# Usage: game_panels.sh <build dir>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game.bash"
game_setup "$1"

# Pointer moves are paced: the panel follows the pointer through enter and leave events.
hover() {
  xdotool mousemove --window "$E2E_WIN" "$1" "$2"
  sleep 0.3
}

# One run of the checks. Arguments: a name, then window points (x y) of: the settings tab,
# the log button, the slider's thumb, the slider's left end, the text box, a place away
# from everything, the backlog's close, next and prev buttons; then the regions of the log
# button, the backlog's first rows and the text.
panels() {
  local name="$1"
  local tab_x="$2" tab_y="$3" log_x="$4" log_y="$5" thumb_x="$6" thumb_y="$7" left_x="$8"
  local box_x="$9" box_y="${10}" away_x="${11}" away_y="${12}" close_x="${13}" close_y="${14}"
  local next_x="${15}" next_y="${16}" prev_x="${17}" prev_y="${18}"
  local log_region="${19}" rows_region="${20}" text_region="${21}"
  local s="$shots/panels_$name"

  # Enough pages for two backlog pages: through the opening, $NEED_CHOICES choices, and on.
  local chosen
  for chosen in $(seq 1 "$NEED_CHOICES"); do
    click_until "$box_x" "$box_y" 60 "$name: the choices appeared $((chosen - 1)) times" \
      shows "$E2E_TMP/now.png" brightness "$CHOICE_REGION" -gt 180
    click_at "$CHOICE_X" "$CHOICE_Y"
    poll 20 "$name: the choice buttons stay after choice $chosen" \
      shows "$E2E_TMP/now.png" brightness "$CHOICE_REGION" -lt 170
  done
  local i
  for i in 1 2 3; do
    click_at "$box_x" "$box_y"
    sleep 0.2
  done

  # The panel closes when the mouse leaves the settings area, and opens on hover.
  hover "$tab_x" "$tab_y"
  poll 20 "$name: the settings panel does not open on hover" \
    shows "$s-shown.png" brightness "$log_region" -gt 200
  hover "$away_x" "$away_y"
  poll 20 "$name: the settings panel stays after the mouse left" \
    shows "$s-hidden.png" brightness "$log_region" -lt 170
  hover "$tab_x" "$tab_y"
  poll 20 "$name: the settings panel does not open on hover again" \
    shows "$s-shown.png" brightness "$log_region" -gt 200

  # The backlog window: the oldest page first, then the next page, back, and closed.
  hover "$log_x" "$log_y"
  click_at "$log_x" "$log_y"
  backlog_shown() {
    local f="$s-backlog.png" rows covered
    game_shot "$f"
    rows="$(dark_pixels "$f" "$rows_region")" covered="$(changed_pixels "$s-shown.png" "$f" "$text_region")"
    echo "$rows dark pixels in the backlog's rows, $covered pixels of the text changed"
    [ "$rows" -gt 300 ] && [ "$covered" -gt 2000 ]
  }
  poll 20 "$name: the backlog window does not show the story over the screen" backlog_shown
  # The backlog draws a page at once: when two screenshots agree, the page is whole.
  poll 20 "$name: the backlog does not come to rest" steady "$s-backlog.png" "$rows_region"
  click_at "$next_x" "$next_y"
  poll 20 "$name: the backlog's next page is the same" \
    differs "$s-backlog.png" "$s-backlog-next.png" "$rows_region" -gt 300
  click_at "$prev_x" "$prev_y"
  poll 20 "$name: the backlog's previous page is not the first again" \
    differs "$s-backlog.png" "$s-backlog-prev.png" "$rows_region" -lt 100
  click_at "$close_x" "$close_y"
  poll 20 "$name: the backlog window did not close" \
    differs "$s-shown.png" "$s-closed.png" "$text_region" -lt 2000

  # The slider dragged to 0: the next page appears whole at once.
  hover "$tab_x" "$tab_y"
  poll 20 "$name: the settings panel does not open on hover for the slider" \
    shows "$E2E_TMP/panel.png" brightness "$log_region" -gt 200
  hover "$thumb_x" "$thumb_y"
  xdotool mousedown 1
  local x
  for x in $(seq "$thumb_x" -10 "$left_x"); do xdotool mousemove --window "$E2E_WIN" "$x" "$thumb_y"; done
  xdotool mousemove --window "$E2E_WIN" $((left_x - 40)) "$thumb_y"
  xdotool mouseup 1
  hover "$away_x" "$away_y"
  # The page on screen was finished by the slider: once it rests, a click goes to the next.
  poll 20 "$name: the page does not come to rest with the slider at 0" \
    steady "$s-slider0.png" "$text_region"
  click_at "$box_x" "$box_y"
  next_page() {
    local f="$s-whole.png" changed dark
    game_shot "$f"
    changed="$(changed_pixels "$s-slider0.png" "$f" "$text_region")" dark="$(dark_pixels "$f" "$text_region")"
    echo "$changed text pixels changed, $dark dark"
    [ "$changed" -gt 300 ] && [ "$dark" -gt 200 ]
  }
  poll 20 "$name: no new page with text after the click" next_page
  # Whether the page grew after it first showed: the first screenshot with its text is
  # compared with the page at rest (two screenshots in a row that agree), so a page still
  # appearing character by character fails, however slow the machine.
  poll 20 "$name: the page does not come to rest" steady "$E2E_TMP/later.png" "$text_region"
  local grown
  grown="$(changed_pixels "$s-whole.png" "$E2E_TMP/later.png" "$text_region")"
  [ "$grown" -lt 300 ] || e2e_fail "$name: the page still appeared character by character ($grown)"
}

game_start "$E2E_TMP/game.log"
wait_for_text "$E2E_TMP/first.png" "$YOKO_TEXT" 100 "yoko: no text at start"
CHOICE_REGION="$YOKO_BUTTONS" CHOICE_X=600 CHOICE_Y=280 NEED_CHOICES=1
panels yoko 1100 34 1046 174 964 116 922 600 680 600 420 1085 774 545 774 375 774 \
  "200x30+946+160" "$YOKO_BACKLOG_ROWS" "$YOKO_TEXT"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null

game_start "$E2E_TMP/portrait.log" --window-width=600 --window-height=800
wait_for_text "$E2E_TMP/first.png" "$TATE_TEXT" 100 "tate: no text at start"
CHOICE_REGION="380x120+110+229" CHOICE_X=300 CHOICE_Y=254 NEED_CHOICES=2
panels tate 504 32 444 172 362 114 320 300 600 150 300 520 774 224 774 79 774 \
  "200x30+344+158" "580x180+10+0" "$TATE_TEXT"
kill "$E2E_PID"; wait "$E2E_PID" 2>/dev/null
echo "1 passed, 0 failed"
