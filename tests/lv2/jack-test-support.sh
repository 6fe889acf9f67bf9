# Sourced by the LV2 tests that run a host on a JACK server of their own:
# host-test-support.sh's folder, processes and helpers, the server's start
# (named after the test script and its process) and the tone played into it.
source "$(dirname "${BASH_SOURCE[0]}")/host-test-support.sh"
server=lumo-$(basename "$0" .sh)-$$
export JACK_DEFAULT_SERVER=$server
jack_rate=48000
# JACK runs at most eight servers on a machine; while other tests hold them
# all, jackd ends at once ("Too many servers") and is started again.
start_jack() {
  local _ jackd_pid
  for _ in $(seq 60); do
    jackd --no-realtime -n "$server" -d dummy -r "$jack_rate" -p 256 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    if jack_wait -w -t 10 >/dev/null 2>&1; then pids+=($jackd_pid); return 0; fi
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
    grep -q "Too many servers" "$work/jackd.log" || break
    sleep 0.5
  done
  fail "jackd did not start"
}
# write_tone FILE SECONDS [CHANNELS]: 445 Hz at half scale, float, at the server's rate.
write_tone() {
  sox -n -r "$jack_rate" -c "${3:-1}" -b 32 -e floating-point "$1" synth "$2" sine 445 vol 0.5
}
