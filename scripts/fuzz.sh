#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang (ASan, UBSan) in their own build folder and
# runs each for SECONDS (default 20), starting from the seed corpora the build makes from the
# sample content. usage: scripts/fuzz.sh [SECONDS] [HARNESS...]   (harnesses: storydata save
# omake settings targa ogg; default all). BQ_FUZZ_BUILD_DIR sets the build folder; BQ_FUZZ_JOBS
# the harnesses run at once (default 1); BQ_FUZZ_TIMEOUT the seconds one input may take
# (default 60); BQ_WERROR=ON makes a compiler warning fail the build (scripts/test.sh sets it
# under CI). Inputs that grow coverage collect in
# <build>/fuzz/corpus/<harness>; a finding (crash, leak, timeout) is written to
# <build>/fuzz/findings/<harness>/ and the script fails. Turn a finding into a fixture of the
# reader's own tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BQ_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-20}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(storydata save omake settings targa ogg)
jobs=${BQ_FUZZ_JOBS:-1}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
      -DBQ_FUZZ=ON -DBQ_BUILD_TESTS=OFF -DBQ_BUILD_BENCH=OFF -DBQ_WERROR="${BQ_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target bq_fuzz -j"${BQ_FUZZ_BUILD_JOBS:-$(nproc)}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
out=$build/fuzz
run() {
  local name=$1
  mkdir -p "$out/corpus/$name" "$out/findings/$name"
  local log=$out/findings/$name/last-run.log
  if "$out/fuzz_$name" -max_total_time="$seconds" -timeout="${BQ_FUZZ_TIMEOUT:-60}" -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/findings/$name/" \
        "$out/corpus/$name" "$out/seeds/$name" >"$log" 2>&1; then
    echo "fuzz $name: $(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}') executions in ${seconds} s, no finding"
  else
    echo "fuzz $name: FINDING (see $log)" >&2
    tail -n 40 "$log" >&2
    return 1
  fi
}

status=0
pids=()
for name in "${harnesses[@]}"; do
  [ -x "$out/fuzz_$name" ] || { echo "fuzz: no harness '$name'" >&2; exit 2; }
  run "$name" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
