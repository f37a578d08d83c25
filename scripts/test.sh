#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole test suite under Xvfb with an ALSA null device.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BQ_TEST_BUILD_DIR:-$root/build-test}
# Under CI a new compiler warning fails the build; elsewhere it is only shown.
werror=OFF
[ "${CI:-}" = true ] && werror=ON
export BQ_WERROR=$werror

"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"

# What an earlier build compiled comes from the compiler cache, wherever the checkout lies.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBQ_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS="-O1 -g" -DCMAKE_C_FLAGS="-O1 -g" -DBQ_WERROR=$werror \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
cmake --build "$build" -j"$(nproc)"

"$root/scripts/with-test-env.sh" ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

# A short run of every fuzzer, where clang and its libFuzzer are installed; three at a time, as
# each runs on one core.
if command -v clang++ >/dev/null 2>&1; then
  BQ_FUZZ_JOBS=${BQ_FUZZ_JOBS:-3} "$root/scripts/fuzz.sh" 20
fi
