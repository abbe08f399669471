#!/usr/bin/env bash
# Regenerates everything under scenes/data/ (except locales/) from the sources in this folder:
# piece sprites and the catalogue, the bin and scene art, the UI skin, the sounds, the jokes'
# voices, and the contact sheet. Needs python3, rsvg-convert (librsvg2-bin), sox and espeak-ng,
# all installed by tools/install-deps.sh; the game build itself only reads the committed results.
# The output is reproducible: running it again on the same sources gives the same files.
set -euo pipefail
cd "$(dirname "$0")"

for tool in python3 rsvg-convert sox soxi espeak-ng; do
  command -v "$tool" >/dev/null || { echo "build-assets: $tool is missing (run tools/install-deps.sh)" >&2; exit 1; }
done

python3 build_pieces.py
python3 verify_catalogue.py
python3 scene_art.py
python3 decor.py
python3 ui_skin.py
python3 sounds.py
python3 jokes.py
python3 app_icon.py
python3 verify_data.py
python3 contact_sheet.py
echo "build-assets: done"
