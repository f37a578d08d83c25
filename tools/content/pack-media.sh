#!/usr/bin/env bash
# pack-media.sh MKMEDIA MKOGG MANIFEST STAGING CONTENT PASSWORD-FILE [DOLL-MANIFEST]
# Writes the placeholder media of MANIFEST into STAGING (pictures, sounds and lip data with
# MKMEDIA, Ogg streams with MKOGG; an empty MKOGG leaves the streams out) and packs them with
# Allegro's dat tool into CONTENT/datafiles/media/{tavoni,lod0,lod1a,lod2}.dat and high/lod.dat.
# The paper-doll pictures of DOLL-MANIFEST (datafiles "dollNNMM") go into high/NNMM.dat.
# CONTENT/datafiles/checksums.txt lists each datafile's CRC-32 and size, which the game checks
# before it reads one.
# The datafile password is read from PASSWORD-FILE, so build logs never show it.
set -euo pipefail
mkmedia=$1 mkogg=$2 manifest=$3 staging=$4 content=$5
password=$(cat "$6")

rm -rf "$staging"
mkdir -p "$staging"
"$mkmedia" "$manifest" "$staging"
dolls=${7:-}
[ -z "$dolls" ] || "$mkmedia" "$dolls" "$staging"

# Ogg streams: "seconds" for Vorbis, "size", "frames", "fps" and "audio" for Theora.
while read -r datafile file options; do
  case "$file" in *.ogg|*.ogv) ;; *) continue ;; esac
  [ -n "$mkogg" ] || continue
  args=()
  for option in $options; do
    key=${option%%=*} value=${option#*=}
    case "$key" in
      seconds) args+=(--seconds "$value") ;;
      size) args+=(--picture "${value%x*}" "${value#*x}") ;;
      frames) args+=(--frames "$value") ;;
      fps) args+=(--fps "$value") ;;
      audio) [ "$value" = 0 ] && args+=(--no-audio) ;;
    esac
  done
  [ "${file##*.}" = ogg ] && args+=(--no-video)
  mkdir -p "$staging/$datafile"
  "$mkogg" "$staging/$datafile/$file" "${args[@]}" >/dev/null
done < <(sed -e 's/#.*//' "$manifest")

media=$content/datafiles/media
mkdir -p "$media/high"
pack() { # pack FOLDER DATAFILE
  local folder=$1 target=$2
  rm -f "$target"
  [ -d "$folder" ] || return 0
  (
    cd "$folder"
    shopt -s nullglob
    local png=(*.png) tga=(*.tga) wav=(*.wav) raw=(*.ogg *.ogv *.lip)
    dat() { command dat -007 "$password" -c1 -s1 -a "$@" >/dev/null; }
    [ ${#png[@]} -eq 0 ] || dat -t PNG "$target" "${png[@]}"
    [ ${#tga[@]} -eq 0 ] || dat -t BMP -bpp 32 "$target" "${tga[@]}"
    [ ${#wav[@]} -eq 0 ] || dat "$target" "${wav[@]}"
    [ ${#raw[@]} -eq 0 ] || dat -t DATA "$target" "${raw[@]}"
  )
}
pack "$staging/main" "$media/tavoni.dat"
pack "$staging/lod0" "$media/lod0.dat"
pack "$staging/lod1a" "$media/lod1a.dat"
pack "$staging/lod2" "$media/lod2.dat"
pack "$staging/high" "$media/high/lod.dat"
for folder in "$staging"/doll*; do
  [ -d "$folder" ] || continue
  pack "$folder" "$media/high/${folder##*/doll}.dat"
done

# "%08x SIZE PATH" per datafile, paths as the game opens them; the CRC-32 is the one gzip keeps
# in its trailer (little-endian).
(
  cd "$content"
  for file in datafiles/media/*.dat datafiles/media/*/*.dat; do
    [ -f "$file" ] || continue
    crc=$(gzip -c "$file" | tail -c8 | od -An -tx1 -N4 | awk '{print $4 $3 $2 $1}')
    printf '%s %s %s\n' "$crc" "$(stat -c %s "$file")" "$file"
  done
) >"$content/datafiles/checksums.txt.tmp"
mv "$content/datafiles/checksums.txt.tmp" "$content/datafiles/checksums.txt"
