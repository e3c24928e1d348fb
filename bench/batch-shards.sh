#!/usr/bin/env bash
# A batch split into shards: a manifest of 6 re-encoding merges (two
# 60-second 640x480 sources each into the AVI preset 0, through the
# intermediates) run whole as one shard (velmora-join --batch m.json
# --shard 1/1) and as two shards at once through GNU parallel
# (parallel velmora-join --batch m.json --shard {}/2 ::: 1 2), alternately.
# Each merge of the manifest uses one processor ("jobs": 1, "threads": 1),
# so on a machine of two processors the two shards can keep both busy.
# Prints the mean wall times and the ratio two shards / one shard (goal: at
# most 0.6), and the processors each kept busy.
#   bench/batch-shards.sh [rounds]     (default 2; the sources are made once)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-2}
# shellcheck source=bench/timing.sh
source bench/timing.sh
prepare_velmora_join
if ! command -v parallel >/dev/null; then
  echo "$0 needs GNU parallel (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

work=out/bench/batch
mkdir -p "$work"
for name in a b; do
  if [ ! -s "$work/source-$name.mpg" ] ||
    [ "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/source-$name.mpg" | cut -d. -f1)" != 60 ]; then
    echo "Making $work/source-$name.mpg (once)..."
    ffmpeg -hide_banner -nostdin -loglevel error -y \
      -f lavfi -i "testsrc2=size=640x480:rate=25:duration=60" \
      -f lavfi -i "sine=frequency=440:duration=60" \
      -c:v mpeg2video -b:v 4M -c:a mp2 -b:a 192k "$work/source-$name.mpg"
  fi
done

# One folder per form, each with its manifest, its sources (links to the two
# made once, under a name per merge, so that each output has its own name)
# and its outputs; emptied before each run, so that no run finds the merges
# done.
prepare_form() {
  local folder=$work/$1
  rm -rf "$folder"
  mkdir -p "$folder/out"
  local manifest="["
  for merge in 1 2 3 4 5 6; do
    ln "$work/source-a.mpg" "$folder/merge$merge-a.mpg"
    ln "$work/source-b.mpg" "$folder/merge$merge-b.mpg"
    manifest+="{\"sources\": [\"merge$merge-a.mpg\", \"merge$merge-b.mpg\"], \"preset\": 0,"
    manifest+=" \"jobs\": 1, \"threads\": 1, \"output-folder\": \"out\"}"
    if [ "$merge" -lt 6 ]; then manifest+=","; fi
  done
  echo "$manifest]" >"$folder/m.json"
}

# Each form's merges must all have passed: six outputs.
check_outputs() {
  local count
  count=$(find "$work/$1/out" -name 'ALL_*.avi' | wc -l)
  if [ "$count" -ne 6 ]; then
    echo "$1: $count outputs instead of 6; see $work/log-$1.txt" >&2
    exit 1
  fi
}

declare -A total peak
run_one() {
  prepare_form one
  measured one "$join" --batch "$work/one/m.json" --shard 1/1
  check_outputs one
}
run_two() {
  prepare_form two
  measured two parallel "$join" --batch "$work/two/m.json" --shard '{}/2' ::: 1 2
  check_outputs two
}

for ((round = 1; round <= rounds; round++)); do
  if ((round % 2)); then
    run_one
    run_two
  else
    run_two
    run_one
  fi
done

awk -v one="${total[one]}" -v two="${total[two]}" -v n="$rounds" \
  -v cpuOne="${cpu[one]}" -v cpuTwo="${cpu[two]}" 'BEGIN {
  printf "6 merges: one shard %7.2f s, two shards through GNU parallel %7.2f s (mean of %d)\n",
    one / n, two / n, n
  printf "ratio two shards / one shard %.3f (goal <= 0.6); processors busy: one shard %.2f, two shards %.2f\n",
    two / one, cpuOne / one, cpuTwo / two
}'
