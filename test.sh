#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless under Xvfb.
#   ./test.sh              normal build in build/
#   ./test.sh --sanitize   ASan + UBSan build in build-sanitize/
#   ./test.sh --tsan       ThreadSanitizer build in build-tsan/ (clang, libomp with Archer);
#                          any report fails the test that made it
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh "$@"
dir=$(tools/build.sh "$@" | tail -n 1)
case "${1:-}" in
  --sanitize)
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ;;
  --tsan)
    # Archer tells the sanitizer how libomp orders its threads; libomp itself and the other
    # uninstrumented libraries are not watched.
    export OMP_TOOL_LIBRARIES=/usr/lib/llvm-14/lib/libarcher.so
    export TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 suppressions=$PWD/tools/tsan.supp" ;;
esac
cd "$dir"
# -noreset: the display tests take turns, each the only client, and a server that reset
# itself as each one ended would refuse the next one's connection while resetting.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$(nproc)" --timeout 600
