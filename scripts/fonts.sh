#!/usr/bin/env bash
# Installs the faces of the user interface: the npm font packages into build/fonts and a
# TrueType copy of each face the application uses in build/fonts/ttf, which the build copies
# into the bundle's Resources/Fonts. Idempotent and quiet when everything is present.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build/fonts"
out="$dir/ttf"

packages=(@fontsource/nunito@5 @fontsource/ubuntu@5 @fontsource/ubuntu-mono@5
          @fontsource/league-gothic@5 @fontsource/michroma@5)
faces=(nunito/nunito-latin-400-normal nunito/nunito-latin-700-normal
       ubuntu/ubuntu-latin-400-normal ubuntu/ubuntu-latin-700-normal
       ubuntu-mono/ubuntu-mono-latin-400-normal league-gothic/league-gothic-latin-400-normal
       michroma/michroma-latin-400-normal)

missing=0
for face in "${faces[@]}"; do
  [ -s "$out/$(basename "$face").ttf" ] || missing=1
done
[ "$missing" -eq 0 ] && exit 0

mkdir -p "$dir" "$out"
if [ ! -f "$dir/package.json" ]; then
  echo '{ "name": "kitloom-fonts", "private": true }' > "$dir/package.json"
fi
# npm writes its errors to stderr: a registry that fails shows why.
if ! npm install --prefix "$dir" --no-audit --no-fund --loglevel=error "${packages[@]}" >/dev/null; then
  echo "fonts: npm could not install ${packages[*]}" >&2
  exit 1
fi

# fontconfig indexes no WOFF2, and not every FreeType build reads WOFF: convert to plain sfnt
# with the system's fontTools (Debian's interpreter, whatever python3 is first on PATH).
for face in "${faces[@]}"; do
  src="$dir/node_modules/@fontsource/${face%%/*}/files/$(basename "$face").woff"
  dst="$out/$(basename "$face").ttf"
  /usr/bin/python3 - "$src" "$dst" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
font.flavor = None
font.save(sys.argv[2])
PY
done
