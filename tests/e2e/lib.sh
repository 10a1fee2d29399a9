#!/usr/bin/env bash
# Helpers for end-to-end tests in a real X server. Source it, then:
#   e2e_start_x                      Xvfb on a free display, killed on exit
#   e2e_run <log> <program> [args]   starts a program (pid in E2E_PID), output to <log>
#   e2e_window [name]                waits for the program's window; id in E2E_WIN
#   e2e_shot <file.png> [window]     screenshot of the root (or of a window)
#   e2e_click <x> <y>                left click at window coordinates of E2E_WIN
#   e2e_resize <w> <h>               resizes E2E_WIN
#   e2e_pixel <file.png> <x> <y>     prints the pixel as RRGGBB
#   e2e_wait_for <log> <regex> [s]   waits until the log has a matching line (default: 20 s)
#   poll <s> <what> <check> [args]   re-runs the check until it succeeds, at most <s> seconds;
#                                    else fails with <what> and what the check printed last
#   e2e_ended <pid>                  a check: the process has ended
#   e2e_dialog_helper <dir>          a stand-in for dialog helpers (zenity) in <dir>, first on
#                                    PATH: it only says on stderr that it ran
#   e2e_fail <message>               prints and exits 1
# Waits are deadlines, never fixed sleeps: a loaded two-core machine may take seconds where a
# quiet one takes a few milliseconds.
set -uo pipefail

E2E_TMP="${E2E_TMP:-$(mktemp -d /tmp/q2-e2e.XXXXXX)}"
E2E_XVFB_PID=""
E2E_PID=""
E2E_WIN=""
CONVERT=/usr/bin/convert
[ -x "$CONVERT" ] || CONVERT=convert

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

e2e_cleanup() {
  if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then kill "$E2E_PID" 2>/dev/null; fi
  if [ -n "$E2E_XVFB_PID" ] && kill -0 "$E2E_XVFB_PID" 2>/dev/null; then kill "$E2E_XVFB_PID" 2>/dev/null; fi
  wait 2>/dev/null
}
trap e2e_cleanup EXIT

e2e_start_x() {
  command -v Xvfb >/dev/null || e2e_fail "Xvfb is not installed (package xvfb)"
  local n
  for n in $(seq 90 190); do
    [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
    # Without -noreset the server resets whenever its last client leaves, and a program that
    # connects during the reset finds no display: the helpers below come and go all the time.
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    local i
    for i in $(seq 1 200); do
      # The lock names the server that owns the display: another test's Xvfb may have
      # taken it a moment before ours.
      if [ "$( { tr -d ' \n' <"/tmp/.X${n}-lock"; } 2>/dev/null)" = "$E2E_XVFB_PID" ] &&
        DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
    E2E_XVFB_PID=""
  done
  e2e_fail "no X display could be started"
}

e2e_run() {
  local log="$1"; shift
  "$@" >"$log" 2>&1 &
  E2E_PID=$!
}

e2e_window() {
  local name="${1:-}" i
  E2E_WIN=""
  for i in $(seq 1 400); do
    E2E_WIN="$(xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null | head -1)"
    if [ -z "$E2E_WIN" ] && [ -n "$name" ]; then
      E2E_WIN="$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -1)"
    fi
    [ -n "$E2E_WIN" ] && return 0
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended before showing its window"
    sleep 0.05
  done
  e2e_fail "no window appeared in 20 s"
}

e2e_window_size() {
  xdotool getwindowgeometry "$E2E_WIN" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'
}

e2e_shot() {
  local file="$1" win="${2:-root}"
  import -window "$win" "$file" 2>/dev/null || e2e_fail "screenshot failed"
}

e2e_click() {
  xdotool mousemove --window "$E2E_WIN" "$1" "$2"
  sleep 0.1
  xdotool click 1
}

e2e_resize() {
  xdotool windowsize "$E2E_WIN" "$1" "$2"
}

e2e_pixel() {
  "$CONVERT" "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | head -1
}

e2e_wait_for() {
  local log="$1" re="$2" secs="${3:-20}" i
  for i in $(seq 1 $((secs * 20))); do
    grep -qE "$re" "$log" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

poll() {
  local secs="$1" what="$2" out="" now end
  shift 2
  end=$(($(date +%s%N) / 1000000 + secs * 1000))
  while :; do
    out="$("$@" 2>&1)" && return 0
    # A program that ended will not reach the state: no need to wait for the deadline.
    if [ -n "$E2E_PID" ] && ! kill -0 "$E2E_PID" 2>/dev/null; then
      e2e_fail "$what: the program ended (last seen: ${out:-nothing})"
    fi
    now=$(($(date +%s%N) / 1000000))
    [ "$now" -lt "$end" ] || e2e_fail "$what (last seen, after $secs s: ${out:-nothing})"
    sleep 0.1
  done
}

e2e_ended() {
  if kill -0 "$1" 2>/dev/null; then echo "process $1 still runs"; return 1; fi
}

e2e_dialog_helper() {
  mkdir -p "$1"
  printf '#!/bin/sh\necho "dialog helper $(basename "$0") ran: $*" >&2\n' >"$1/zenity"
  chmod +x "$1/zenity"
  export PATH="$1:$PATH"
}
