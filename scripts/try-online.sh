#!/usr/bin/env bash
# Starts a lobby service and three headless peers on loopback, for a manual
# try of online play between processes:
#   scripts/try-online.sh [seconds]      (default 20)
# The service picks a free port. The first peer creates a public lobby; the
# other two find it by search and join. Each peer prints, every five seconds,
# one line per link: the messages and blobs it received, whether the ticket
# checked out, and whether a peer left. The outputs go to build/release/online-try/.
# Ctrl-C stops everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
bin="$root/build/release/tools"
if [[ ! -x "$bin/fjlobby" || ! -x "$bin/fjpeer" ]]; then
  "$root/scripts/setup.sh"
  "$root/scripts/build.sh" release
fi
work="$root/build/release/online-try"
mkdir -p "$work"
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT INT TERM

"$bin/fjlobby" 127.0.0.1 0 > "$work/fjlobby.log" 2>&1 &
pids+=($!)
service=""
for _ in $(seq 1 100); do
  service=$(sed -n 's/^fjlobby: listening on //p' "$work/fjlobby.log")
  [[ -n "$service" ]] && break
  sleep 0.1
done
[[ -n "$service" ]] || { echo "try-online: the service did not start"; cat "$work/fjlobby.log"; exit 1; }
echo "try-online: lobby service at $service"

peer() {
  "$bin/fjpeer" --service "$service" --user-id "$1" --name "$2" --seconds "$seconds" \
    --loss 0.05 --jitter-ms 30 > "$work/$2.log" 2>&1 &
  pids+=($!)
}
peer 76561197960266001 Astrid
sleep 1
peer 76561197960266002 Bjorn
peer 76561197960266003 Cecilie
echo "try-online: three peers for ${seconds}s; logs in $work"
wait "${pids[1]}" "${pids[2]}" "${pids[3]}" || true
for name in Astrid Bjorn Cecilie; do
  echo "--- $name (last report)"
  grep -E '^(at|link)' "$work/$name.log" | tail -3
done
