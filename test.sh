#!/usr/bin/env bash
# Installs what is missing, checks that every C++ file is formatted, builds
# Morvain in Release and runs every test, then runs the tests again in a build
# with AddressSanitizer, UndefinedBehaviorSanitizer and assertions, and the
# thread tests in a build with ThreadSanitizer.
source "$(dirname "$0")/scripts/setup.sh"
jobs=$(nproc)

echo "== Format check"
"$root/scripts/format.sh" --check

echo "== Release build and tests"
build build -DCMAKE_BUILD_TYPE=Release
(cd "$root/build" && ctest --output-on-failure -j"$jobs" --timeout 600)

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build with assertions, and tests"
build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DMORVAIN_SANITIZE=address;undefined" -DMORVAIN_ASSERTIONS=ON \
  -DMORVAIN_BUILD_BENCH=OFF
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" --timeout 900 -LE slow)

echo "== ThreadSanitizer build and thread tests"
build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVAIN_SANITIZE=thread -DMORVAIN_BUILD_BENCH=OFF
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" ctest --output-on-failure -j"$jobs" --timeout 900 -L thread)

echo "== All tests passed"
