#!/usr/bin/env bash
# Configures and builds into a build folder: build/ (default), build-sanitize/ (--sanitize,
# ASan + UBSan) or build-tsan/ (--tsan, ThreadSanitizer with clang and libomp).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
case "${1:-}" in
  --sanitize)
    dir=build-sanitize
    args=(-DCMAKE_BUILD_TYPE=Debug -DORX_SANITIZE=ON) ;;
  --tsan)
    dir=build-tsan
    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORX_TSAN=ON
          -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
esac
if command -v ccache >/dev/null; then
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
echo "$dir"
