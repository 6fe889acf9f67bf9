# Sourced by the LV2 tests that run a host on a JACK server of their own:
# a temporary folder, processes stopped in reverse order on exit, fail, poll,
# the server's start and the way to start a host under the sanitizers. Set
# `server` (a unique name) before sourcing.
work=$(mktemp -d)
export JACK_DEFAULT_SERVER=$server
pids=()
cleanup() {
  # Clients first, the server last; a client that does not stop is killed.
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    for _ in $(seq 40); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.05; done
    kill -9 "${pids[i]}" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.log "$work"/*.out; do [ -f "$f" ] && { echo "== $f"; tail -n 20 "$f"; }; done >&2
  exit 1
}
# Another program loading our plug-in or its UI, started in the background
# (`run_plugin_host PROGRAM ... &`): under the sanitizers with their runtimes
# preloaded, and without leak reports about that program. It replaces the
# background shell, so $! is the program's own pid and the cleanup's TERM
# reaches it (a client left behind keeps jackd from its clean exit, and a
# server killed instead keeps its entry in JACK's table of eight servers).
run_plugin_host() {
  if [ -n "${LUMO_LV2_PRELOAD:-}" ]; then
    LD_PRELOAD=$LUMO_LV2_PRELOAD ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 exec "$@"
  else
    exec "$@"
  fi
}
# Polls a command for up to $1 seconds.
poll() { local limit=$1; shift; for _ in $(seq $((limit * 20))); do "$@" && return 0; sleep 0.05; done; return 1; }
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
