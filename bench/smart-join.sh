#!/usr/bin/env bash
# The smart join: five 60-second 1080p30 H.264/AAC clips of one encoder
# setting and one 30-second 1280x720 clip of another, merged into the H264
# MP4 type with velmora-join --copy=smart and with --one-pass (at the clips'
# 1920x1080, 16:9 and 30 pictures a second). Prints, from the same run:
#   - the wall times and the ratio smart / one pass (goal: at most 0.25);
#   - whether each of the five clips' video packets is in the smart output
#     byte for byte (per-packet checksums of the ffmpeg tool's framemd5);
#   - the odd clip's PSNR against its source in both outputs (goal: smart at
#     least one pass's minus 0.5 dB);
#   - whether the ffmpeg tool decodes the whole smart output without an error;
#   - every joint's distance between a flash and its beep (goal: 45 ms);
#   - velmora-join --copy of the five clips alone against the ffmpeg tool's
#     concat demuxer with -c copy (goal: at most 1.0).
#   bench/smart-join.sh [rounds]     (default 1; the sources are made once)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-1}
# shellcheck source=bench/timing.sh
source bench/timing.sh
prepare_velmora_join
encoders=$(ffmpeg -hide_banner -encoders 2>/dev/null)
if ! grep -q " libx264 " <<<"$encoders"; then
  echo "bench/smart-join.sh needs the ffmpeg tool with libx264" >&2
  exit 1
fi

work=out/bench
mkdir -p "$work"
# Every clip flashes white and beeps (1 kHz, 50 ms) at 0.5 s and 1 s before
# its end: one pair on each side of every joint.
make_clip() {  # path seconds size x264-preset bit-rate
  local path=$1 seconds=$2 size=$3 preset=$4 rate=$5
  [ -s "$path" ] && return
  echo "Making $path (once)..."
  local late
  late=$(awk -v s="$seconds" 'BEGIN { print s - 1 }')
  ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "testsrc2=size=$size:rate=30:duration=$seconds" \
    -f lavfi -i "aevalsrc='0.8*sin(2*PI*1000*t)*(between(t,0.5,0.55)+between(t,$late,$late+0.05))':s=48000:c=stereo:d=$seconds" \
    -vf "drawbox=color=white:t=fill:enable='between(t,0.5,0.6)+between(t,$late,$late+0.1)'" \
    -c:v libx264 -preset "$preset" -b:v "$rate" -pix_fmt yuv420p -c:a aac -b:a 128k "$path"
}
clips=()
for i in 1 2 3 4 5; do
  clips+=("$PWD/$work/smart-$i.mp4")
  make_clip "${clips[-1]}" 60 1920x1080 veryfast 6M
done
odd=$PWD/$work/smart-odd.mp4
make_clip "$odd" 30 1280x720 faster 3M
# The odd clip in the middle: joints between copied and encoded parts on both sides.
sources=("${clips[0]}" "${clips[1]}" "$odd" "${clips[2]}" "${clips[3]}" "${clips[4]}")

declare -A total peak
smart_dir=$work/smart-velmora
pass_dir=$work/smart-one-pass
smart_out=$smart_dir/ALL_smart-1.mp4
pass_out=$pass_dir/ALL_smart-1.mp4
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$smart_dir" "$pass_dir"
  measured smart "$join" --copy=smart -p 5 -o "$smart_dir" "${sources[@]}"
  measured onepass "$join" --one-pass -p 5 --size 1920x1080 --aspect 16:9 --frame-rate 30 \
    --video-quality 2000 -o "$pass_dir" "${sources[@]}"
done
if grep -q "one pass instead" "$work/log-smart.txt"; then
  echo "the smart join went through one pass:" >&2
  grep "one pass instead" "$work/log-smart.txt" >&2
fi
awk -v s="${total[smart]}" -v p="${total[onepass]}" -v n="$rounds" 'BEGIN {
  printf "smart join %7.2f s  one pass %7.2f s  (mean of %d)  ratio %.3f (goal <= 0.25)\n",
    s / n, p / n, n, s / p
}'

checksums() {
  ffmpeg -hide_banner -nostdin -loglevel error -i "$1" -map 0:v -c copy -f framemd5 - |
    grep -v '^#' | awk -F', *' '{ print $NF }'
}
checksums "$smart_out" >"$work/smart-out.md5"
for clip in "${clips[@]}"; do
  checksums "$clip" >"$work/smart-clip.md5"
  if python3 - "$work/smart-out.md5" "$work/smart-clip.md5" <<'PY'
import sys
out = open(sys.argv[1]).read().split()
clip = open(sys.argv[2]).read().split()
found = any(out[i:i + len(clip)] == clip for i in range(len(out) - len(clip) + 1))
sys.exit(0 if found and clip else 1)
PY
  then echo "$(basename "$clip"): $(wc -l <"$work/smart-clip.md5") video packets identical in the output"
  else echo "$(basename "$clip"): its video packets are NOT all in the output"
  fi
done

psnr() {  # output start-seconds
  ffmpeg -hide_banner -nostdin -ss "$2" -t 30 -i "$1" -i "$odd" -lavfi \
    "[1:v]scale=1920:1080,setsar=1[ref];[0:v]setsar=1[part];[part][ref]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR .*average:\([0-9.inf]*\).*/\1/p'
}
smart_psnr=$(psnr "$smart_out" 120)
pass_psnr=$(psnr "$pass_out" 120)
awk -v s="$smart_psnr" -v p="$pass_psnr" 'BEGIN {
  printf "odd clip PSNR  smart %.2f dB  one pass %.2f dB  difference %+.2f dB (goal >= -0.5)\n", s, p, s - p
}'

errors=$(ffmpeg -hide_banner -nostdin -loglevel error -i "$smart_out" -f null - 2>&1 | wc -l)
echo "ffmpeg decodes the whole smart output: $errors error lines"

# Flash onsets from the pictures' mean luma, beep onsets where silence ends.
ffmpeg -hide_banner -nostdin -loglevel error -i "$smart_out" -map 0:v \
  -vf "scale=64:36,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=$work/smart-luma.txt" \
  -f null -
ffmpeg -hide_banner -nostdin -i "$smart_out" -map 0:a -af silencedetect=noise=-30dB:d=0.2 \
  -f null - 2>"$work/smart-silence.txt" || true
python3 - "$work/smart-luma.txt" "$work/smart-silence.txt" <<'PY'
import re, sys
flashes, bright, t = [], False, 0.0
for line in open(sys.argv[1]):
    m = re.search(r'pts_time:([0-9.]+)', line)
    if m:
        t = float(m.group(1))
        continue
    m = re.search(r'YAVG=([0-9.]+)', line)
    if m:
        now = float(m.group(1)) > 200
        if now and not bright:
            flashes.append(t)
        bright = now
beeps = [float(x) for x in re.findall(r'silence_end: ([0-9.]+)', open(sys.argv[2]).read())]
# Each flash against the beep nearest to it (the silence that runs to the
# end of the file ends there too, with no beep).
worst = max(min(abs(f - b) for b in beeps) for f in flashes) if flashes and beeps else float('nan')
print(f"flashes {len(flashes)}, beeps {len(beeps)}; largest flash-to-beep distance "
      f"{worst * 1000:.1f} ms (goal <= 45 ms)")
PY

# The five matching clips alone, without re-encoding.
list=$work/smart-list.txt
printf "file '%s'\n" "${clips[@]}" >"$list"
for ((round = 1; round <= 3; round++)); do
  rm -rf "$work/smart-copy"
  measured copy "$join" --copy -p 5 -o "$work/smart-copy" "${clips[@]}"
  measured concat ffmpeg -hide_banner -nostdin -loglevel error -y -f concat -safe 0 -i "$list" \
    -c copy "$work/smart-concat.mp4"
done
awk -v v="${total[copy]}" -v f="${total[concat]}" 'BEGIN {
  printf "copy of the five clips  velmora %6.2f s  ffmpeg concat %6.2f s  (mean of 3)  ratio %.3f (goal <= 1.0)\n",
    v / 3, f / 3, v / f
}'
