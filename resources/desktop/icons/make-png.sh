#!/usr/bin/env bash
# Renders the PNG sizes of the icon from the SVG (libvips with librsvg). Run after changing the SVG and commit
# the PNGs with it.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  vips thumbnail cz.lumivo.Lumivo.svg "cz.lumivo.Lumivo-${size}.png[strip]" "$size" --height "$size"
done
