#!/usr/bin/env bash
# Renders the README's pictures into docs/: the main window during a merge
# (three sources, the second at 40 %) in its built look and in three skins,
# the main window after a merge refused a removed source (in three looks),
# the media information window for a generated H.264/AAC phone clip, a
# conversion's preview window, the two windows of the advanced-options
# wizard (its second window also in three skins) and the open-file dialog in
# Chinese. Needs no
# display: Qt draws offscreen, with the CJK font of the install script.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VELMORA_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target velmora-screenshot velmora-wizard-screenshots velmora_ui_tests
shoot() { QT_QPA_PLATFORM=offscreen "$build/tests/ui/velmora-screenshot" "$@"; }
shoot main docs/main-window.png
shoot main docs/skin-macos.png skin1
shoot main docs/skin-deeporange.png skin11
shoot main docs/skin-sportsblack.png skin15
shoot refused docs/refused-source.png
shoot refused docs/refused-source-deeporange.png skin11
shoot refused docs/refused-source-sportsblack.png skin15
shoot info docs/media-info.png skin18
shoot filedialog docs/file-dialog.png skin11
QT_QPA_PLATFORM=offscreen VELMORA_PREVIEW_SCREENSHOT="$PWD/docs/preview-window.png" \
  "$build/tests/ui/velmora_ui_tests" --gtest_filter='PreviewWindow.*' >/dev/null
wizard() { QT_QPA_PLATFORM=offscreen "$build/tests/ui/velmora-wizard-screenshots" "$@"; }
wizard docs/format-chooser.png docs/advanced-options.png
scratch=$(mktemp -d)
for skin in MacOS1:macos DeepOrange1:deeporange SportsBlack1:sportsblack; do
  wizard "$scratch/chooser.png" "docs/advanced-options-${skin#*:}.png" "${skin%%:*}"
done
rm -rf "$scratch"
echo "Wrote docs/main-window.png, docs/skin-*.png, docs/refused-source*.png, docs/media-info.png,"
echo "docs/preview-window.png,"
echo "docs/format-chooser.png, docs/advanced-options*.png and docs/file-dialog.png"
