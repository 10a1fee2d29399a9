#!/usr/bin/env bash
# scripts/setup and scripts/run in a small tree of their own, with stand-ins for dpkg-query,
# apt-get, cmake and the game that write down how they are called:
#   - setup asks dpkg once for all its packages; when some are missing (never installed, or
#     only their configuration left) it runs apt-get update, then installs exactly those;
#   - run starts the game at once, without asking make, when nothing changed since its last
#     build; it builds first when a file of the tree was changed, added or removed, when a
#     package was installed, when the last build failed, and when a file was saved while the
#     last build ran.
# Usage: run_script.sh <build dir> (not used: the real build is not touched)
source "$(dirname "$0")/lib.sh"
src="$(cd "$(dirname "$0")/../.." && pwd)"
tree="$E2E_TMP/tree"
bin="$E2E_TMP/bin"
calls="$E2E_TMP/calls"
mkdir -p "$tree/scripts" "$tree/data/event" "$tree/data/img" "$tree/build/manifest" "$bin" \
  "$E2E_TMP/dpkg"
cp "$src/scripts/setup" "$src/scripts/run" "$tree/scripts/"
echo "the opening" >"$tree/data/event/opn.dat"
echo "the ending" >"$tree/data/event/end.dat"
: >"$E2E_TMP/dpkg/status"
export DPKG_ADMINDIR="$E2E_TMP/dpkg"

# dpkg-query: every package is installed, except those listed in $E2E_TMP/absent (dpkg has
# never heard of them) and in $E2E_TMP/removed (only their configuration is left).
cat >"$bin/dpkg-query" <<EOF
#!/usr/bin/env bash
echo "dpkg-query" >>"$calls"
shift 2  # -W and the format
rc=0
for p in "\$@"; do
  if grep -qx "\$p" "$E2E_TMP/absent" 2>/dev/null; then
    echo "dpkg-query: no packages found matching \$p" >&2; rc=1
  elif grep -qx "\$p" "$E2E_TMP/removed" 2>/dev/null; then
    echo "config-files \$p"
  else
    echo "installed \$p"
  fi
done
exit \$rc
EOF
cat >"$bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "apt-get \$*" >>"$calls"
EOF
cat >"$bin/sudo" <<'EOF'
#!/usr/bin/env bash
exec "$@"
EOF
# cmake: configuring writes the cache; a build fails while $E2E_TMP/fail exists, and saves
# the file named in $E2E_TMP/save-during while it runs.
cat >"$bin/cmake" <<EOF
#!/usr/bin/env bash
echo "cmake \$1" >>"$calls"
if [ "\$1" = -S ]; then touch "$tree/build/CMakeCache.txt"; exit 0; fi
[ -f "$E2E_TMP/save-during" ] && echo "saved" >>"\$(cat "$E2E_TMP/save-during")"
[ -f "$E2E_TMP/fail" ] && { echo "main.cpp:1: error: stand-in"; exit 2; }
touch "$tree/build/manifest/.stamp"
exit 0
EOF
cat >"$tree/build/Quenda2" <<EOF
#!/usr/bin/env bash
echo "game \$*" >>"$calls"
EOF
chmod +x "$bin"/* "$tree/build/Quenda2"
export PATH="$bin:$PATH"

# Every file of the tree (the build aside) and the package database ten seconds old.
settle() {
  local old="@$(($(date +%s) - 10))"
  find "$tree" -path "$tree/build" -prune -o -exec touch -h -d "$old" {} +
  touch -d "$old" "$E2E_TMP/dpkg/status"
}
# Runs a script of the tree; its output in $E2E_TMP/out, the calls it made in $calls.
run() {
  : >"$calls"
  (cd "$E2E_TMP" && bash "$tree/scripts/$1" "${@:2}") >"$E2E_TMP/out" 2>&1
}
expect_calls() {  # label, the calls expected, one per line
  local got
  got="$(cat "$calls")"
  [ "$got" = "$2" ] || e2e_fail "$1: the calls were
$got
expected
$2"
}

# setup
settle
run setup || e2e_fail "setup failed: $(cat "$E2E_TMP/out")"
expect_calls "setup, all installed" "dpkg-query"
[ ! -s "$E2E_TMP/out" ] || e2e_fail "setup, all installed, printed: $(cat "$E2E_TMP/out")"

echo "xdotool" >"$E2E_TMP/absent"
echo "cmake" >"$E2E_TMP/removed"
run setup || e2e_fail "setup failed: $(cat "$E2E_TMP/out")"
expect_calls "setup, two missing" "dpkg-query
apt-get update -qq
apt-get install -y -qq --no-install-recommends cmake xdotool"
[ "$(cat "$E2E_TMP/out")" = "setup: installing cmake xdotool" ] ||
  e2e_fail "setup, two missing, printed: $(cat "$E2E_TMP/out")"
rm -f "$E2E_TMP/absent" "$E2E_TMP/removed"
echo "setup: one query; apt-get update, then the two missing packages"

# run
settle
run run --window-width=600 || e2e_fail "the first run failed: $(cat "$E2E_TMP/out")"
expect_calls "the first run" "dpkg-query
cmake -S
cmake --build
game --window-width=600"
grep -q "^run: building" "$E2E_TMP/out" || e2e_fail "the first run did not say it builds"

run run --window-width=600 || e2e_fail "the second run failed: $(cat "$E2E_TMP/out")"
expect_calls "nothing changed" "dpkg-query
game --window-width=600"
[ ! -s "$E2E_TMP/out" ] || e2e_fail "nothing changed, and run printed: $(cat "$E2E_TMP/out")"
echo "run: nothing changed, the game starts without make"

# Each change: the next run builds, and the one after it starts at once.
change_builds() {  # label, command that makes the change
  settle
  eval "$2"
  run run || e2e_fail "$1: run failed: $(cat "$E2E_TMP/out")"
  expect_calls "$1" "dpkg-query
cmake --build
game "
  settle
  run run
  expect_calls "$1, then nothing" "dpkg-query
game "
  echo "run: $1: built once, then started at once"
}
change_builds "a changed file" 'echo "more" >>"$tree/data/event/opn.dat"'
change_builds "a new file" 'echo "new" >"$tree/data/img/new.png"'
change_builds "a removed file" 'rm "$tree/data/img/new.png"'
change_builds "a package installed" 'touch "$E2E_TMP/dpkg/status"'

settle
echo "broken" >>"$tree/data/event/opn.dat"
touch "$E2E_TMP/fail"
run run && e2e_fail "run went on after a failed build"
grep -q "the build failed" "$E2E_TMP/out" || e2e_fail "a failed build is not reported: $(cat "$E2E_TMP/out")"
grep -q "^game" "$calls" && e2e_fail "the game started after a failed build"
rm "$E2E_TMP/fail"
run run
expect_calls "after a failed build" "dpkg-query
cmake --build
game "
echo "run: a failed build is built again next time"

# Without its mark the tree is built; the file saved meanwhile is newer than the new mark.
settle
rm "$tree/build/.run-built"
echo "$tree/data/event/end.dat" >"$E2E_TMP/save-during"
run run
rm "$E2E_TMP/save-during"
run run
expect_calls "a file saved while it built" "dpkg-query
cmake --build
game "
echo "run: a file saved during the build is built next time"
echo "PASS"
