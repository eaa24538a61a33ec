#!/usr/bin/env bash
# The sanitizer pass: builds with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/, runs every test there, then runs the fuzz target of each reader for
# a short time (MIRVEL_FUZZ_SECONDS, 25 by default), seeded from the files in tests/data.
cd "$(dirname "$0")"
source ./scripts_common.sh
mirvel_install_packages

dir=build-asan
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_CXX_COMPILER=clang++-14 -DMIRVEL_SANITIZE=ON -DMIRVEL_FUZZ=ON -DMIRVEL_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}"
[ -x /usr/lib/llvm-14/bin/llvm-symbolizer ] && export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp:print_suppressions=0}"
(cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 900)

seconds="${MIRVEL_FUZZ_SECONDS:-25}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# target | seed files
fuzz_runs=(
  "text_points_fuzz|tests/data/*.txt"
  "dxf_points_fuzz|tests/data/*.dxf"
  "geojson_points_fuzz|tests/data/*.geojson tests/data/*.json"
  "project_file_fuzz|tests/data/project_*.json"
)
for run in "${fuzz_runs[@]}"; do
  target=${run%%|*}
  mkdir -p "$work/$target/seeds" "$work/$target/corpus"
  # shellcheck disable=SC2086
  cp ${run#*|} "$work/$target/seeds/"
  seeds=$(ls "$work/$target/seeds" | wc -l)
  if ! "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
        -artifact_prefix="$work/$target/" "$work/$target/corpus" "$work/$target/seeds" \
        >"$work/$target/log" 2>&1; then
    tail -n 60 "$work/$target/log"
    for found in "$work/$target"/crash-* "$work/$target"/leak-* "$work/$target"/timeout-* "$work/$target"/oom-*; do
      [ -e "$found" ] && { echo "finding: $found"; base64 -w 0 "$found"; echo; }
    done
    echo "fuzz: $target found a fault" >&2
    exit 1
  fi
  echo "fuzz: $target, $seeds seeds, $(ls "$work/$target/corpus" | wc -l) inputs added," \
       "$(grep -o 'cov: [0-9]*' "$work/$target/log" | tail -n 1), $seconds s"
done
