#!/bin/sh
# The demo's visual regression check: the recorded session replayed
# headless with a fixed step, its frames compared with the reference frames
# made the same way (reference: make them; check: compare with varn-shot-diff).
#   replay_check.sh reference|check OUT_DIR GAME SESSION RUNNER SHOT_DIFF [EMULATOR...]
set -eu
mode=$1 out=$2 game=$3 session=$4 runner=$5 diff=$6
shift 6
frames="15 40"
case $mode in
  reference) dir=$out/reference ;;
  check) dir=$out/replay ;;
  *) echo "replay_check.sh: reference or check, not $mode" >&2; exit 2 ;;
esac
rm -rf "$dir"
mkdir -p "$dir"
shots=""
for f in $frames; do shots="$shots --screenshot-at $f:$dir/frame$f.png"; done
# shellcheck disable=SC2086
"$@" "$runner" "$game" --headless --size 1136x640 --fixed-dt 0.0166667 --frames 45 \
  --writable "$dir/writable" --events "$session" $shots
[ "$mode" = check ] || exit 0
status=0
for f in $frames; do
  "$@" "$diff" "$out/reference/frame$f.png" "$dir/frame$f.png" || status=1
  cmp "$out/reference/frame$f.png" "$dir/frame$f.png" || status=1
done
exit $status
