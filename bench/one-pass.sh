#!/usr/bin/env bash
# A merge against the ffmpeg tool's one-pass concat filter doing the same
# work: three 10-second 25 fps sources (1280x720 H.264, 960x540 MPEG-4,
# 1920x1080 H.264, each with sound) into "H264视频格式 (*.MP4)" at 1280x720,
# 2000 kbit/s, AAC 128 kbit/s. The tool scales each picture into the frame
# with bands (scale, pad, setsar), joins with concat and encodes once.
# velmora-join runs its one-pass road (--one-pass); ROAD="" runs its default
# road, ROAD="--copy=auto" or any other velmora-join option can be
# given in the environment instead.
# Prints, alternating the order each round: the mean wall times and the
# ratio velmora/ffmpeg with the tool's default threads (goal with one pass:
# at most 0.9) and with one codec thread on both sides (goal: at most 1.0),
# the processor time of both and how many processors each kept busy on
# average, the peak memory of both (goal: at most 1.2x), and each source's part of
# both outputs in PSNR against that source scaled to 1280x720 (the tool's
# psnr filter, aligned per source), with their means (goal: velmora's at
# least the tool's minus 0.2 dB).
#   bench/one-pass.sh [rounds]     (default 3; the sources are made once)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
# shellcheck source=bench/timing.sh
source bench/timing.sh
prepare_velmora_join
encoders=$(ffmpeg -hide_banner -encoders 2>/dev/null)
if [[ $encoders != *" libx264 "* ]]; then
  echo "bench/one-pass.sh needs the ffmpeg tool with libx264" >&2
  exit 1
fi

work=out/bench
mkdir -p "$work"
clip_seconds=10
sizes=(1280x720 960x540 1920x1080)
codecs=("-c:v libx264 -preset veryfast -b:v 4M" "-c:v mpeg4 -b:v 3M" \
        "-c:v libx264 -preset veryfast -b:v 6M")
sources=()
for i in 0 1 2; do
  source=$PWD/$work/one-pass-$i.mp4
  sources+=("$source")
  if [ ! -s "$source" ]; then
    echo "Making $source (once)..."
    # shellcheck disable=SC2086  # the codec list is split on purpose
    ffmpeg -hide_banner -nostdin -loglevel error -y \
      -f lavfi -i "testsrc2=size=${sizes[$i]}:rate=25:duration=$clip_seconds" \
      -f lavfi -i "sine=frequency=$((330 + 110 * i)):duration=$clip_seconds" \
      ${codecs[$i]} -c:a aac -shortest "$source"
  fi
done

road=${ROAD---one-pass}
fit="scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1"
graph="[0:v]$fit[v0];[1:v]$fit[v1];[2:v]$fit[v2];[v0][0:a][v1][1:a][v2][2:a]concat=n=3:v=1:a=1[v][a]"

declare -A total peak
velmora_out() { echo "$work/one-pass-velmora-$1/ALL_one-pass-0.mp4"; }
ffmpeg_out() { echo "$work/one-pass-ffmpeg-$1.mp4"; }
run_velmora() {  # default | single
  local threads=()
  if [ "$1" = single ]; then threads=(--threads 1 --jobs 1); fi
  rm -rf "$work/one-pass-velmora-$1"
  # shellcheck disable=SC2086  # the road's options are split on purpose
  measured "velmora-$1" "$join" -p 5 --size 1280x720 --video-quality 2000 \
    --aspect 16:9 "${threads[@]}" $road -o "$work/one-pass-velmora-$1" "${sources[@]}"
}
run_ffmpeg() {
  # One codec thread: each input's decoder (-threads before it), the
  # filters and the encoder (-threads after the inputs).
  local decoder=() threads=()
  if [ "$1" = single ]; then decoder=(-threads 1); threads=(-threads 1 -filter_threads 1); fi
  measured "ffmpeg-$1" ffmpeg -hide_banner -nostdin -loglevel error -y \
    "${decoder[@]}" -i "${sources[0]}" "${decoder[@]}" -i "${sources[1]}" \
    "${decoder[@]}" -i "${sources[2]}" "${threads[@]}" \
    -filter_complex "$graph" -map "[v]" -map "[a]" -r 25 \
    -c:v libx264 -b:v 2000k -c:a aac -b:a 128k "$(ffmpeg_out "$1")"
}
for ((round = 1; round <= rounds; round++)); do
  for form in default single; do
    if ((round % 2)); then run_velmora $form; run_ffmpeg $form; else run_ffmpeg $form; run_velmora $form; fi
  done
done

# The PSNR of source `k`'s part of an output against the source itself.
part_psnr() {
  local output=$1 k=$2
  ffmpeg -hide_banner -nostdin -i "$output" -i "${sources[$k]}" -filter_complex \
    "[0:v]trim=start=$((k * clip_seconds)):duration=$clip_seconds,setpts=PTS-STARTPTS[o];[1:v]$fit[s];[o][s]psnr" \
    -f null - 2>&1 | sed -n 's/.*PSNR .* average:\([0-9.inf]*\).*/\1/p' | tail -1
}

road_name=${road:-the default road}
echo "velmora-join with $road_name against the ffmpeg tool's concat filter, mean of $rounds:"
for form in default single; do
  awk -v v="${total[velmora-$form]}" -v f="${total[ffmpeg-$form]}" -v n="$rounds" \
    -v vm="${peak[velmora-$form]}" -v fm="${peak[ffmpeg-$form]}" -v form="$form" \
    -v vc="${cpu[velmora-$form]}" -v fc="${cpu[ffmpeg-$form]}" -v cores="$(nproc)" 'BEGIN {
    goal = form == "default" ? "0.9" : "1.0"
    printf "%-8s threads  velmora %6.2f s  ffmpeg %6.2f s  ratio %.3f (goal <= %s)   peak memory velmora %6.1f MiB  ffmpeg %6.1f MiB  ratio %.2f (goal <= 1.2)\n",
      form, v / n, f / n, v / f, goal, vm / 1024, fm / 1024, vm / fm
    printf "%-8s threads  processor time velmora %6.2f s  ffmpeg %6.2f s  ratio %.3f   processors busy velmora %.2f  ffmpeg %.2f of %d\n",
      form, vc / n, fc / n, vc / fc, vc / v, fc / f, cores
  }'
done
# With the same work on every processor, the wall-time ratio cannot go below
# the processor-time ratio times the tool's share of busy processors.
velmora_sum=0 ffmpeg_sum=0
for k in 0 1 2; do
  v=$(part_psnr "$(velmora_out default)" $k)
  f=$(part_psnr "$(ffmpeg_out default)" $k)
  printf "source %d (%s): PSNR velmora %s dB  ffmpeg %s dB\n" $((k + 1)) "${sizes[$k]}" "$v" "$f"
  velmora_sum=$(awk -v a="$velmora_sum" -v b="$v" 'BEGIN { print a + b }')
  ffmpeg_sum=$(awk -v a="$ffmpeg_sum" -v b="$f" 'BEGIN { print a + b }')
done
awk -v v="$velmora_sum" -v f="$ffmpeg_sum" 'BEGIN {
  printf "mean PSNR velmora %.2f dB  ffmpeg %.2f dB  difference %+.2f dB (goal >= -0.2)\n", v / 3, f / 3, v / 3 - f / 3
}'
