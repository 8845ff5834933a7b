#!/usr/bin/env bash
# run-deadline-test.sh <path to run-deadline.sh>: run.sh's wait for the game
# ends at the deadline by the clock, however long each look takes. The clock
# and the sleeps are fakes: every sleep moves the fake clock by the time a
# look takes, and the test counts the looks.
set -uo pipefail
. "$1"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

fake_ns=0
step_ms=100
sleeps=0
date() { echo "$fake_ns"; }
sleep() {
  sleeps=$((sleeps + 1))
  fake_ns=$((fake_ns + step_ms * 1000000))
}

# A process that lives through the whole test.
command sleep 60 &
alive=$!
trap 'kill "$alive" 2>/dev/null' EXIT

# case <ms per look> <seconds> <looks expected>
check() {
  step_ms=$1
  fake_ns=1700000000000000000
  sleeps=0
  wait_until_deadline "$alive" "$2"
  if ((sleeps != $3)); then
    fail "$2 s at $1 ms a look: $sleeps looks, expected $3"
  fi
}
# An idle machine: a tenth of a second a look.
check 100 2 20
# A busy machine: each look takes a quarter of a second, or a whole one.
check 250 2 8
check 1000 40 40
# No time at all: no look.
check 100 0 0

# A process that has ended is not waited for.
command true &
gone=$!
wait "$gone"
sleeps=0
wait_until_deadline "$gone" 10
((sleeps == 0)) || fail "waited $sleeps looks for an ended process"

# wait_for_line: the log gains the line after some looks; the wait ends
# there, at the deadline when it never comes, or when the game has ended.
log=$(mktemp)
trap 'kill "$alive" 2>/dev/null; rm -f "$log"' EXIT
line_at=0
sleep() {
  sleeps=$((sleeps + 1))
  fake_ns=$((fake_ns + step_ms * 1000000))
  if ((line_at > 0 && sleeps == line_at)); then
    echo "12:00:01 [General] The main menu waits for a press of start" >>"$log"
  fi
}
# line <ms per look> <seconds> <look the line comes at, 0 never> <status> <looks>
line() {
  step_ms=$1
  line_at=$3
  fake_ns=1700000000000000000
  sleeps=0
  : >"$log"
  echo "12:00:00 [General] Starting" >>"$log"
  local status=0
  wait_for_line "${6:-$alive}" "$log" "waits for a press of start" "$2" || status=$?
  if ((status != $4 || sleeps != $5)); then
    fail "line at look $3, $2 s at $1 ms a look: status $status after $sleeps looks, expected $4 after $5"
  fi
}
line 100 12 30 0 30
line 1000 12 5 0 5
# Never shown: the deadline by the clock, however slow the looks.
line 100 2 0 1 20
line 1000 40 0 1 40
# The game ended first: no wait at all.
line 100 12 0 2 0 "$gone"
# A game that showed the page and then ended has shown it.
step_ms=100
sleeps=0
echo "12:00:01 [General] The main menu waits for a press of start" >>"$log"
status=0
wait_for_line "$gone" "$log" "waits for a press of start" 12 || status=$?
((status == 0 && sleeps == 0)) || fail "a line written before the game ended: status $status"

((failures == 0)) && echo "run-deadline: all cases pass"
exit $((failures > 0))
