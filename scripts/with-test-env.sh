#!/usr/bin/env bash
# Runs a command the way the tests expect: a private HOME whose ALSA default is a null device,
# private XDG folders, and an Xvfb display at 1024x768x24 (started here unless DISPLAY is set).
set -euo pipefail
env_dir=$(mktemp -d /tmp/bq-test-env.XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$env_dir"
}
trap cleanup EXIT

export HOME=$env_dir/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$HOME/.asoundrc"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# For a ThreadSanitizer build: Mesa's software renderer is not instrumented (README).
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")" && pwd)/tsan-suppressions.txt halt_on_error=1}
export LIBGL_ALWAYS_SOFTWARE=1

if [ -z "${DISPLAY:-}" ]; then
  # The server picks a free display itself and writes its number: a free number chosen here could
  # be taken by a run started at the same moment, which would then lose its display when the
  # other run ends. -noreset: by default the server resets whenever its last client leaves and
  # refuses the clients that connect meanwhile, which tests that open and close the display often
  # hit.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$env_dir/display" >"$env_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$env_dir/display" ] && break; sleep 0.1; done
  n=$(head -n1 "$env_dir/display")
  [ -n "$n" ] || { echo "Xvfb did not start:" >&2; cat "$env_dir/xvfb.log" >&2; exit 1; }
  # Ready when it answers, not when its socket appears: a client that connects too early falls
  # back to another video driver.
  for _ in $(seq 100); do xdpyinfo -display ":$n" >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY=":$n"
fi

"$@"
