#!/usr/bin/env bash
# make-fixture.sh PICTURE-TOOL OUTPUT-FOLDER PASSWORD
# Packs the particle pictures into OUTPUT-FOLDER/datafiles/media/tavoni.dat (objects PETAL_PNG ...)
# beside an empty media folder "high".
set -euo pipefail
tool=$1 out=$2 password=$3
rm -rf "$out"
"$tool" "$out/inputs"
media=$out/datafiles/media
mkdir -p "$media/high"
cd "$out/inputs"
dat -007 "$password" -c1 -s1 -a -t PNG "$media/tavoni.dat" ./*.png >/dev/null
