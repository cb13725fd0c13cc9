#!/bin/sh
# Draws the two faces of the Panic button into res/ (50 x 49, a screaming
# face with a raised and a pressed edge). Needs ImageMagick's convert. The
# PNGs are kept in the tree; run this only to draw them anew. The program
# icon is res/pelorin.svg, rendered by scripts/render-icon.sh.
set -eu

out="$(cd "$(dirname "$0")/.." && pwd)/res"
mkdir -p "$out"

# The face, drawn on a 50 x 49 button face; $1 and $2 shift it (a pressed
# button's picture moves one pixel down and right).
face() {
    dx=$1
    dy=$2
    cat <<DRAW
fill #f2d27a stroke #5a3a14 stroke-width 1
ellipse $((25 + dx)),$((24 + dy)) 12,16 0,360
fill #e8b860 stroke #5a3a14
ellipse $((11 + dx)),$((28 + dy)) 4,9 0,360
ellipse $((39 + dx)),$((28 + dy)) 4,9 0,360
fill #ffffff stroke #202020
ellipse $((20 + dx)),$((18 + dy)) 3,4 0,360
ellipse $((30 + dx)),$((18 + dy)) 3,4 0,360
fill #202020 stroke none
ellipse $((20 + dx)),$((19 + dy)) 1,2 0,360
ellipse $((30 + dx)),$((19 + dy)) 1,2 0,360
fill #3a0a0a stroke #202020
ellipse $((25 + dx)),$((32 + dy)) 4,7 0,360
DRAW
}

# A two-pixel edge: light top and left with dark bottom and right when
# raised, the reverse when pressed.
edge() {
    light=$1
    dark=$2
    cat <<DRAW
fill none stroke-width 1
stroke $light line 0,0 48,0 line 0,0 0,47
stroke $dark line 0,48 49,48 line 49,0 49,48
stroke $3 line 1,1 47,1 line 1,1 1,46
stroke $4 line 1,47 48,47 line 48,1 48,47
DRAW
}

draw() {
    file=$1
    shift
    convert -size 50x49 xc:'#c0c0c0' -draw "$(cat)" -strip -colors 256 "PNG8:$file"
}

{ face 0 0; edge '#ffffff' '#000000' '#dfdfdf' '#808080'; } | draw "$out/panic-raised.png"
{ face 1 1; edge '#000000' '#ffffff' '#808080' '#dfdfdf'; } | draw "$out/panic-pressed.png"
