#!/usr/bin/env bash
# Makes the pictures of docs/effects.md: one small rendering of the bundled teapot per
# family of paint effects, each stroke of the family painted by daubwerk-cli paint
# and the result drawn by daubwerk-cli render. Run it again after the effects change.
#
#   scripts/effect_gallery.sh [OUTDIR]     (default docs/effects; builds daubwerk-cli if needed)
#
# The strokes run across the teapot's body from top to bottom, in the order the
# families below list them; docs/effects.md names each with the options it used.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
out="${1:-docs/effects}"
cli="${DAUBWERK_CLI:-$root/build/default/bin/daubwerk-cli}"
if [[ ! -x "$cli" ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target daubwerk-cli
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A home of its own: the user's profile (map paths, undo settings) plays no part.
export DAUBWERK_HOME="$work/home"
mkdir -p "$DAUBWERK_HOME" "$out"

size=256x192
model="$root/samples/teapot.3ds"
# Rows of the body in the 256 x 192 front view, top to bottom; each stroke crosses it.
rows=(82 98 114 130 146)
left=76
right=180
# Every stroke: yellow foreground at strength 200 over a blue background, brush scale 2.
common=(--size "$size" --colour FFC000 --strength 200 --background 2050C0 --scale 2)

project=""
stroke=0

# begin NAME: a fresh project of the teapot for one family's picture.
begin() {
  project="$work/$1.dwk"
  stroke=0
  "$cli" convert "$model" "$project" >/dev/null
}

# paint OPTIONS...: the family's next stroke, one row further down.
paint() {
  local y="${rows[$stroke]}"
  "$cli" paint "$project" "$project" --stroke "$left,$y $right,$y" "${common[@]}" "$@" >/dev/null
  stroke=$((stroke + 1))
}

# finish NAME: the picture.
finish() {
  "$cli" render "$project" --out "$out/$1.png" --size "$size" >/dev/null
  echo "$out/$1.png"
}

begin default
paint --effect default
paint --effect default --dirtiness 160
paint --effect default --area wash --area-level 120
paint --effect default --area highlight --area-level 120
finish default

# Darken, Lighten and Desaturate change the brick itself; Inverse needs a layer beneath.
begin tone
paint --effect darken --special-a 160
paint --effect lighten --special-a 160
paint --effect desaturate --special-a 255
paint --effect inverse --new-layer
finish tone

# On a new layer, so that every one of them has the brick beneath to read.
begin beneath
paint --effect multiply --new-layer
paint --effect pointillist
paint --effect chiaroscuro --special-a 128
paint --effect "self masking" --special-a 90
paint --effect "replace paint" --special-a 90
finish beneath

begin patterns
paint --effect checkers --special-a 6
paint --effect "alpha checkers" --special-a 6
paint --effect "horizontal bands" --special-a 4
paint --effect "vertical bands" --special-a 4
finish patterns

begin colour-per-dab
paint --effect gradient
paint --effect halo
paint --effect "randomise luma" --special-a 120
paint --effect rainbow --special-a 200
finish colour-per-dab

begin texture
paint --effect brushed --special-a 60
paint --effect drybrush
paint --effect blur --special-a 255
paint --effect spread
finish texture

begin smudge
paint --effect smudge --special-a 200
paint --effect "smudge and paint" --special-a 200
finish smudge

begin alpha
paint --effect "alpha masked"
paint --effect "alpha intensify"
paint --effect "alpha remover"
finish alpha

begin noise
paint --effect marbled --special-a 200 --special-b 128 --seed 7
paint --effect marbled --special-a 120 --special-b 160 --seed 7
paint --effect "cloud effect" --special-a 200 --special-b 128 --seed 7
paint --effect "cloud effect" --special-a 200 --special-b 128 --seed 8
finish noise

begin bitmap
paint --bitmap-paint "$root/samples/CHECKER.PNG" --bitmap-scale 0.25
paint --bitmap-paint "$root/samples/CHECKER.PNG" --bitmap-scale 0.5
finish bitmap

# Clone sources on the spout and low on the body; each stroke copies from around its own.
begin clone
paint --clone-source 210,80
paint --clone-source 120,140
finish clone
