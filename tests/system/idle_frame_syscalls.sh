#!/usr/bin/env bash
# An idle headless frame makes no system call: the settled salon run for SHORT frames
# and for LONG frames, each under strace, must make exactly as many calls. Clock reads
# through the vDSO are not system calls and do not show.
# Usage: idle_frame_syscalls.sh SALON_EXE
# Exit 77 (skipped) when strace cannot trace here (no ptrace in this sandbox).
set -euo pipefail
salon=$1
short=200
long=2200

if ! command -v strace >/dev/null; then
  echo "strace is missing: scripts/install-deps installs it" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! strace -f -o /dev/null true 2>"$work/probe"; then
  echo "SKIP: strace cannot trace processes here: $(head -1 "$work/probe")"
  exit 77
fi

# A first run makes the data directory and the preferences file, so both measured
# runs start from the same files.
"$salon" --video none --frames 1 --data-dir "$work/data" >/dev/null 2>&1

calls() {  # frames -> "name count" lines for the whole run
  if ! strace -f -c -U name,calls -o "$work/calls-$1" "$salon" --video none --frames "$1" --data-dir "$work/data" \
    >/dev/null 2>"$work/err-$1"; then
    echo "FAIL: salon did not run $1 frames under strace: $(tail -3 "$work/err-$1")" >&2
    exit 1
  fi
  awk '$2 ~ /^[0-9]+$/ { print $1, $2 }' "$work/calls-$1" | sort
}
calls $short >"$work/short"
calls $long >"$work/long"
a=$(awk '$1 == "total" { print $2 }' "$work/short")
b=$(awk '$1 == "total" { print $2 }' "$work/long")
echo "system calls: $a in $short frames, $b in $long frames"
if [ -z "$a" ] || [ "$a" != "$b" ]; then
  echo "FAIL: $((b - a)) system calls in $((long - short)) idle frames; calls by name:" >&2
  diff "$work/short" "$work/long" >&2 || true
  exit 1
fi
echo "PASS: no system call in $(( long - short )) idle headless frames"
