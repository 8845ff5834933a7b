# Sourced by run.sh: waiting for the game with a deadline on the clock.
#
# wait_until_deadline <pid> <seconds>: returns when the process has ended or
# when <seconds> have passed by the clock since the call, whichever comes
# first.
#
# wait_for_line <pid> <file> <text> <seconds>: waits until <file> holds a
# line with <text> (0), the deadline has passed (1) or the process has ended
# (2), whichever comes first; a process that wrote the line and ended counts
# as the line seen.
#
# Each look costs a sleep of a tenth of a second, but the time the looks and
# sleeps take on a busy machine counts against the deadline, so a wait never
# lasts longer than asked (by more than one look).

# Milliseconds on the wall clock.
clock_ms() {
  local now
  now=$(date +%s%N)
  echo $((now / 1000000))
}

wait_until_deadline() {
  local pid=$1 seconds=$2
  local deadline=$(($(clock_ms) + seconds * 1000))
  while kill -0 "$pid" 2>/dev/null && (($(clock_ms) < deadline)); do
    sleep 0.1
  done
}

wait_for_line() {
  local pid=$1 file=$2 text=$3 seconds=$4
  local deadline=$(($(clock_ms) + seconds * 1000))
  while true; do
    if [[ -f "$file" ]] && grep -qF -- "$text" "$file"; then
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      return 2
    fi
    if (($(clock_ms) >= deadline)); then
      return 1
    fi
    sleep 0.1
  done
}
