#!/usr/bin/env bash
# make-fixtures.sh INPUT-TOOL OGG-TOOL OUTPUT-FOLDER PASSWORD
# Writes the inputs with the two tools and packs them with Allegro's dat tool into
# OUTPUT-FOLDER/datafiles/media/{tavoni,lod0,lod1a,lod2}.dat and high/{lod,0301,0401,0402,0501}.dat.
# The streams (lod2.dat): clip.ogv (40x24, 10 frames at 25 fps, a tone), silent.ogv (no audio),
# tone.ogg (0.4 s, no video), big.ogv (320x240, 2 frames), anim.ogv (4 s at 5 fps), short.ogv
# (0.2 s), and broken copies of clip.ogv past its headers: truncated.ogv (the last page cut
# short), corrupt.ogv (one byte changed in a data page), and garbage.ogv (not Ogg).
set -euo pipefail
tool=$1 oggtool=$2 out=$3 password=$4
rm -rf "$out"
"$tool" "$out/inputs"
streams=$out/inputs/lod2
"$oggtool" "$streams/clip.ogv"
"$oggtool" "$streams/silent.ogv" --no-audio
"$oggtool" "$streams/tone.ogg" --no-video --seconds 0.4
"$oggtool" "$streams/big.ogv" --picture 320 240 --frames 2 --no-audio
"$oggtool" "$streams/anim.ogv" --frames 20 --fps 5 --no-audio
"$oggtool" "$streams/short.ogv" --frames 5 --no-audio
size=$(stat -c %s "$streams/clip.ogv")
head -c $((size - 300)) "$streams/clip.ogv" > "$streams/truncated.ogv"
cp "$streams/clip.ogv" "$streams/corrupt.ogv"
byte=$(od -An -tu1 -j $((size - 1000)) -N1 "$streams/clip.ogv")
printf "\\x$(printf %02x $((byte ^ 0xff)))" | dd of="$streams/corrupt.ogv" bs=1 seek=$((size - 1000)) conv=notrunc status=none
echo "not an ogg stream" > "$streams/garbage.ogv"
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
# The quit box's interface sounds.
cp beep.wav uiaudio_buttonmouseover.wav
cp beep.wav uiaudio_buttondown.wav
add "$media/tavoni.dat" uiaudio_buttonmouseover.wav uiaudio_buttondown.wav
data "$media/tavoni.dat" blob.ogg
dat -007 "$password" -c1 -s1 -a -r -t DATA "$media/tavoni.dat" sub >/dev/null

cd "$out/inputs/lod0"
data "$media/lod0.dat" blob.ogg shared.bin
bitmap "$media/lod0.dat" 32 pic32.tga
cd "$out/inputs/lod1a"
data "$media/lod1a.dat" only1a.bin
add "$media/lod1a.dat" voice.wav
cd "$out/inputs/lod2"
data "$media/lod2.dat" only2.bin clip.ogv silent.ogv tone.ogg truncated.ogv corrupt.ogv garbage.ogv \
    big.ogv anim.ogv short.ogv
bitmap "$media/lod2.dat" 24 pic24.bmp
cd "$out/inputs/high"
data "$media/high/lod.dat" shared.bin onlyhigh.bin
cd "$out/inputs/doll"
bitmap "$media/high/0301.dat" 32 face.tga
bitmap "$media/high/0301.dat" 32 strip.tga
# Doll pictures stored as PNG: RGBA ones, more of them than are decoded at once, and an RGB one,
# which is decoded; and a doll whose second picture is cut short.
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do cp ../main/pic32.png "look$i.png"; done
dat -007 "$password" -c1 -s1 -a -t PNG "$media/high/0301.dat" look*.png rgb.png >/dev/null
head -c 60 ../main/pic32.png > broken.png
dat -007 "$password" -c1 -s1 -a -t PNG "$media/high/0401.dat" look1.png broken.png >/dev/null
# A doll whose second picture has a wrong sum of its data chunk, which fails the load; and one
# whose second picture's data is damaged with the chunk's sum written anew, which loads.
dat -007 "$password" -c1 -s1 -a -t PNG "$media/high/0402.dat" look1.png badsum.png >/dev/null
dat -007 "$password" -c1 -s1 -a -t PNG "$media/high/0501.dat" look1.png damaged.png >/dev/null
