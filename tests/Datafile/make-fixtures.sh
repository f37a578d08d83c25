#!/usr/bin/env bash
# make-fixtures.sh INPUT-TOOL OUTPUT-FOLDER PASSWORD
# Writes the inputs with the input tool and packs them with Allegro's dat tool into
# OUTPUT-FOLDER/datafiles/media/{tavoni,lod0,lod1a,lod2}.dat and high/{lod,0301}.dat.
set -euo pipefail
tool=$1 out=$2 password=$3
rm -rf "$out"
"$tool" "$out/inputs"
media=$out/datafiles/media
mkdir -p "$media/high"

add() { # add DATAFILE FILE... (grabbed by their extension: samples)
    local file=$1; shift
    dat -007 "$password" -c1 -s1 -a "$file" "$@" >/dev/null
}
bitmap() { # bitmap DATAFILE DEPTH FILE
    dat -007 "$password" -c1 -s1 -a -t BMP -bpp "$2" "$1" "$3" >/dev/null
}
data() { # data DATAFILE FILE... (raw bytes)
    local file=$1; shift
    dat -007 "$password" -c1 -s1 -a -t DATA "$file" "$@" >/dev/null
}

cd "$out/inputs/main"
bitmap "$media/tavoni.dat" 24 pic24.bmp
bitmap "$media/tavoni.dat" 32 pic32.tga
dat -007 "$password" -c1 -s1 -a -t PNG "$media/tavoni.dat" pic32.png >/dev/null
add "$media/tavoni.dat" beep.wav
data "$media/tavoni.dat" blob.ogg
dat -007 "$password" -c1 -s1 -a -r -t DATA "$media/tavoni.dat" sub >/dev/null

cd "$out/inputs/lod0"
data "$media/lod0.dat" blob.ogg shared.bin
bitmap "$media/lod0.dat" 32 pic32.tga
cd "$out/inputs/lod1a"
data "$media/lod1a.dat" only1a.bin
add "$media/lod1a.dat" voice.wav
cd "$out/inputs/lod2"
data "$media/lod2.dat" only2.bin
bitmap "$media/lod2.dat" 24 pic24.bmp
cd "$out/inputs/high"
data "$media/high/lod.dat" shared.bin onlyhigh.bin
cd "$out/inputs/doll"
bitmap "$media/high/0301.dat" 32 face.tga
