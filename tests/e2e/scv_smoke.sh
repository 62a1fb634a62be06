#!/usr/bin/env bash
# A smoke journey through the real scv in a real terminal (tmux): the start-up screens, the main menu,
# starting an executable file from "View Executable File", quitting, and a damaged copy of scv.
#   scv_smoke.sh PATH/TO/scv
set -euo pipefail

scv=$(readlink -f "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/scv-smoke-XXXXXX")
sock="$work/tmux.sock"
conf="$work/tmux.conf"
printf 'set -g status off\nset -g default-terminal xterm-256color\n' >"$conf"
tm() { tmux -S "$sock" -f "$conf" "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  tm capture-pane -p -t smoke 2>/dev/null >&2 || true
  exit 1
}

# Waits until the screen shows the text (a fixed string), at most the given seconds.
wait_for() {
  local text=$1 limit=${2:-10}
  local end=$((SECONDS + limit))
  while ((SECONDS <= end)); do
    if tm capture-pane -p -t smoke 2>/dev/null | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "the screen never showed: $text"
}

# Waits for the program's exit code, written by the shell that started it.
wait_exit() {
  local limit=${1:-10}
  local end=$((SECONDS + limit))
  while ((SECONDS <= end)); do
    if [ -s "$work/rc" ]; then cat "$work/rc"; return 0; fi
    sleep 0.1
  done
  fail "the program did not end"
}

# Starts a program in a fresh 80 x 25 session in `dir`.
start() {
  local dir=$1 prog=$2
  rm -f "$work/rc"
  tm kill-server 2>/dev/null || true
  tm new-session -d -s smoke -x 80 -y 25 -c "$dir" \
    "env TERM=xterm-256color LANG=C.UTF-8 sh -c '\"$prog\"; echo \$? > \"$work/rc\"'"
}

keys() { tm send-keys -t smoke "$@"; }

# 1. Start-up screens in their order, then the menu; View Executable File starts NAME.EXE typed as NAME.
docs="$work/docs"
mkdir -p "$docs"
cat >"$docs/NAME.EXE" <<EOF
#!/bin/sh
pwd > "$work/child-ran"
cd /
EOF
chmod 755 "$docs/NAME.EXE"

start "$docs" "$scv"
wait_for "Performing Virus check on"
wait_for "$(basename "$scv")"
wait_for "Passed.. program clear."
wait_for "Halvorin Text Systems" 5
keys Space
wait_for "Version 1.1" 5
keys Space
wait_for "Scrivona Ver 1.1" 5
wait_for "View Executable File"

keys v
wait_for "Enter name of EXE file."
keys N A M E Enter
wait_for "Scrivona Ver 1.1" 10
[ -s "$work/child-ran" ] || fail "NAME.EXE did not run"
[ "$(cat "$work/child-ran")" = "$(readlink -f "$docs")" ] || fail "NAME.EXE ran in $(cat "$work/child-ran")"
wait_for "compile One Text File"
wait_for "HyperText Utilities"

# A missing file is reported and the menu comes back.
keys v
wait_for "Enter name of EXE file."
keys M I S S I N G Enter
wait_for "The file MISSING.EXE was not found."
keys Space
wait_for "Scrivona Ver 1.1"

keys q
rc=$(wait_exit)
[ "$rc" = 0 ] || fail "Quit ended with exit code $rc"

# 2. A copy of scv with one byte changed shows the warning and, after a key, ends with exit code 2.
bad="$work/scvbad"
cp "$scv" "$bad"
size=$(stat -c %s "$bad")
offset=$((size / 2))
byte=$(od -An -tu1 -j "$offset" -N1 "$bad" | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$bad" bs=1 seek="$offset" conv=notrunc status=none

start "$docs" "$bad"
wait_for "WARNING!!!"
wait_for "scvbad has failed the self-verification test!!"
wait_for "Please run your Anti-virus program to check your PC."
keys Space
rc=$(wait_exit)
[ "$rc" = 2 ] || fail "the damaged copy ended with exit code $rc"

echo "scv smoke journey passed"
