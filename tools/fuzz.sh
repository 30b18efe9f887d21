#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ in build-fuzz (clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for the given
# seconds, as many at once as the machine has cores:
#
#   tools/fuzz.sh <target|all> <seconds>
#
# A run starts from a copy of fuzz/corpus/<target>/ in build-fuzz/runs/<target>/,
# so runs never change the project's corpus. An input that breaks a target is
# left in build-fuzz/runs/<target>/findings/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t table < <(grep -v '^#' fuzz/targets.txt | grep .)
names=$(printf '%s\n' "${table[@]}" | awk '{print $1}')
if [ $# -ne 2 ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]] || { [ "$1" != all ] && ! grep -qx "$1" <<<"$names"; }; then
  echo "usage: $0 <target|all> <seconds>; targets:" $names >&2
  exit 2
fi
wanted=$1 seconds=$2
build=build-fuzz

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVELARION_GUI=OFF -DVELARION_FUZZ=ON -DVELARION_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs one target; its output goes to build-fuzz/runs/<name>/log.
run_target() {
  local name=$1 max_len=$2 dict=$3
  local dir=$build/runs/$name
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/findings"
  cp fuzz/corpus/"$name"/* "$dir/corpus/"
  local args=(-max_total_time="$seconds" -max_len="$max_len" -timeout=25 -print_final_stats=1
    -artifact_prefix="$dir/findings/")
  [ "$dict" != - ] && args+=(-dict=fuzz/dict/"$dict")
  # Scratch files on a memory file system where there is one: the cache target
  # saves with fsync, which on a disk costs milliseconds per input.
  local scratch
  scratch=$(mktemp -d -p "$([ -w /dev/shm ] && echo /dev/shm || echo "$dir")" velarion-fuzz-XXXXXX)
  local status=0
  TMPDIR=$scratch "$build/fuzz/fuzz_$name" "${args[@]}" "$dir/corpus" >"$dir/log" 2>&1 || status=$?
  rm -rf "$scratch"
  return $status
}

# One line per target: inputs run, their rate, the corpus it ended with.
summary() {
  local name=$1 log=$build/runs/$1/log
  local runs rate corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  corpus=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  printf '%-22s %9s inputs %7s/s  corpus %s\n' "$name" "${runs:-?}" "${rate:-?}" "${corpus:-?}"
}

declare -A pids
failed=()
jobs=$(nproc)
for line in "${table[@]}"; do
  read -r name max_len dict <<<"$line"
  [ "$wanted" = all ] || [ "$wanted" = "$name" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run_target "$name" "$max_len" "$dict" &
  pids[$name]=$!
done
for name in $(printf '%s\n' "${!pids[@]}" | sort); do
  if ! wait "${pids[$name]}"; then
    failed+=("$name")
  fi
  summary "$name"
done

for name in "${failed[@]}"; do
  echo "--- $name failed; the input is in $build/runs/$name/findings/" >&2
  tail -n 40 "$build/runs/$name/log" >&2
done
[ ${#failed[@]} -eq 0 ]
