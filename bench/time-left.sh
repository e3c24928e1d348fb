#!/usr/bin/env bash
# How true the time left that a merge tells is, on each road: velmora-join's
# plain lines say, each time another twentieth of the merge is done, the time
# so far and the time left ("[25%] 0:12 so far, about 0:36 left"); each line
# is stamped as it arrives, and once the merge has ended its true remaining
# time at that moment is known. Prints per merge the first estimate made
# after a fifth of the merge's wall time and the largest error of all the
# estimates after that (goal: within ±35 %), leaving out the last seconds,
# where whole seconds say little.
# The merges: three 60-second 640x360 H.264 phone-like clips (one of them at
# 1280x720) through the intermediates into the H.264 MP4 type and into AVI,
# the same in one pass, and six matching clips copied into MP4.
#   bench/time-left.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/timing.sh
source bench/timing.sh
prepare_velmora_join

work=out/bench/time-left
mkdir -p "$work"
clip() {  # name size seconds
  local path=$PWD/$work/$1
  if [ ! -f "$path" ]; then
    ffmpeg -v error -y -f lavfi -i "testsrc2=s=$2:r=30:d=$3" -f lavfi -i "sine=d=$3" \
      -c:v libx264 -preset veryfast -c:a aac "$path"
  fi
  echo "$path"
}
a=$(clip a60.mp4 640x360 60)
b=$(clip b60.mp4 1280x720 60)
c=$(clip c60.mp4 640x360 60)
same=()
for i in 1 2 3 4 5 6; do
  same+=("$(clip "same$i.mp4" 1280x720 120)")
done

# Runs velmora-join with its arguments and prints the judgement of its
# estimates.
judge() {
  local name=$1
  shift
  rm -rf "$work/out"
  "$join" -o "$work/out" "$@" 2>&1 >/dev/null | python3 -c '
import re, sys, time
start = time.monotonic()
samples = []
for line in sys.stdin:
    m = re.match(r"\[(\d+)%\] (\d+):(\d+) so far, about (\d+):(\d+) left", line)
    if m:
        samples.append((time.monotonic() - start, int(m[4]) * 60 + int(m[5])))
total = time.monotonic() - start
late = [(t, left) for t, left in samples if t >= total / 5 and total - t >= 3]
if not late:
    print(f"{sys.argv[1]:34} {total:6.1f} s  (too short to judge)")
    sys.exit(0)
errors = [(left - (total - t)) / (total - t) for t, left in late]
first = errors[0]
worst = max(errors, key=abs)
verdict = "met" if abs(worst) <= 0.35 else "NOT met"
print(f"{sys.argv[1]:34} {total:6.1f} s  at a fifth {first:+6.0%}  worst after {worst:+6.0%}  {verdict}")
' "$name"
}

echo "merge                               wall   time-left error (goal ±35 %)"
judge "intermediates, H.264 MP4" -p 5 "$a" "$b" "$c"
judge "intermediates, AVI" -p 0 --size 640x480 "$a" "$b" "$c"
judge "intermediates, one at a time" -p 5 -j 1 "$a" "$b" "$c"
judge "one pass, H.264 MP4" -p 5 --one-pass "$a" "$b" "$c"
judge "stream copy, MP4" -p 5 --copy "${same[@]}"
