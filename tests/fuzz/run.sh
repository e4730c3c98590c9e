#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them all at once, each for
# KELVOR_FUZZ_SECONDS seconds (default 30), over the committed seeds and
# regression inputs. New corpus entries go to a scratch folder that is
# removed afterwards. Fails when a target crashes, leaks or hangs; the input
# that did it stays under DIR/fuzz-artifacts/<target>/.
# Usage: tests/fuzz/run.sh [DIR]   (build folder, default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-fuzz}
seconds=${KELVOR_FUZZ_SECONDS:-30}

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DKELVOR_FUZZ=ON -DBUILD_TESTING=OFF -DKELVOR_WERROR=ON >/dev/null
cmake --build "$dir" --target fuzz_targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=$dir/fuzz-artifacts
rm -rf "$artifacts"
targets=()
pids=()
for seeds in tests/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  mkdir -p "$scratch/$target" "$artifacts/$target"
  # The first folder takes what the run finds; the others are only read.
  inputs=("$scratch/$target" "$seeds")
  [ -d "tests/fuzz/regressions/$target" ] && inputs+=("tests/fuzz/regressions/$target")
  "$dir/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target/" "${inputs[@]}" >"$scratch/$target.log" 2>&1 &
  targets+=("$target")
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=$scratch/$target.log
  if wait "${pids[$i]}"; then
    echo "fuzz $target: $(grep -E '^Done' "$log" || echo 'no summary')"
  else
    echo "fuzz $target: FAILED"
    grep -v '^INFO' "$log" | tail -n 40
    echo "inputs kept: $(ls "$artifacts/$target")"
    failed=1
  fi
done
exit "$failed"
