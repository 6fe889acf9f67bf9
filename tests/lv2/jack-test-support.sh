# Sourced by the LV2 tests that run a host on a JACK server of their own:
# host-test-support.sh's folder, processes and helpers, and the server's
# start. Set `server` (a unique name) before sourcing.
source "$(dirname "${BASH_SOURCE[0]}")/host-test-support.sh"
export JACK_DEFAULT_SERVER=$server
# JACK runs at most eight servers on a machine; while other tests hold them
# all, jackd ends at once ("Too many servers") and is started again.
start_jack() {
  local _ jackd_pid
  for _ in $(seq 60); do
    jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    if jack_wait -w -t 10 >/dev/null 2>&1; then pids+=($jackd_pid); return 0; fi
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
    grep -q "Too many servers" "$work/jackd.log" || break
    sleep 0.5
  done
  fail "jackd did not start"
}
