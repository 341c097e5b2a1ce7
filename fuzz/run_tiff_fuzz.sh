#!/usr/bin/env bash
# Builds the TIFF reader (and JPEG decoder) fuzz targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them for a bounded time at low priority.
#   fuzz/run_tiff_fuzz.sh [seconds] [target]     target: tiff (default) or jpeg
# Work files go to $FUZZ_DIR (default build-fuzz/ in the repository). Exit status 0 means no finding.
set -euo pipefail
seconds=${1:-600}
target=${2:-tiff}
root=$(cd "$(dirname "$0")/.." && pwd)
work=${FUZZ_DIR:-$root/build-fuzz}
mkdir -p "$work/obj" "$work/corpus-$target" "$work/artifacts-$target"

command -v clang++ >/dev/null || { echo "clang++ is needed" >&2; exit 2; }
flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -ffp-contract=off
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$root" $(pkg-config --cflags Qt6Core Qt6Gui))
libs=($(pkg-config --libs Qt6Core Qt6Gui) -ljpeg)
sources=("$root/formats/core/gfx_tiff.cpp" "$root/formats/core/gfx_compression.cpp"
         "$root/formats/core/PictureBuffer.cpp" "$root/formats/core/JpegCodec.cpp"
         "$root/formats/core/PixelSwap.cpp")
binary="$work/${target}_fuzz"
clang++ "${flags[@]}" "$root/fuzz/${target}_fuzz.cpp" "${sources[@]}" "${libs[@]}" -o "$binary"

if [ ! -d "$work/seeds" ]; then
  /usr/bin/python3 "$root/fuzz/make_seeds.py" "$work/seeds"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$work"
# A JPEG header may rightly ask for a picture of up to 1.6 GB before its data turns out to be missing.
malloc_limit=1024
[ "$target" = jpeg ] && malloc_limit=2048
exec nice -n 19 "$binary" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2560 \
  -malloc_limit_mb="$malloc_limit" -print_final_stats=1 -artifact_prefix="$work/artifacts-$target/" \
  "$work/corpus-$target" "$work/seeds/$target"
