"""Checks the generated data besides the piece catalogue: the bin, the scene art, the UI
skin, the sounds and the jokes, and the total size of scenes/data.

Exit status 1 and one line per fault when anything is wrong.
"""
import array
import json
import math
import os
import subprocess
import sys

from svgkit import DATA, png_size

SOUND_NAMES = ["background", "coinCling", "whoosh", "descendLoose", "tadaWinner", "blinkFlutter",
               "hitImpactRisePitch", "badumz"]
MAX_DATA_BYTES = 20 * 1024 * 1024
faults = []


def load(name):
    with open(os.path.join(DATA, name)) as f:
        return json.load(f)


def soxi(path, flag):
    return subprocess.run(["soxi", flag, path], check=True, capture_output=True, text=True).stdout.strip()


def check_png(rel, size=None):
    path = os.path.join(DATA, rel)
    if not os.path.isfile(path):
        faults.append("%s is missing" % rel)
        return None
    w, h = png_size(path)
    if size and (w, h) != tuple(size):
        faults.append("%s is %dx%d, expected %dx%d" % (rel, w, h, size[0], size[1]))
    return w, h


def check_bin():
    b = load("bin.json")
    inside = b["inside"]
    if (inside["left"], inside["right"], inside["floorTop"]) != (-0.85, 0.85, -1.34):
        faults.append("bin.json: inside is not x -0.85..0.85 over a floor at y -1.34")
    boxes = {c["name"]: c for c in b["colliders"]}
    floor = boxes.get("BinFloor")
    if not floor or abs(floor["center"][1] + floor["size"][1] / 2 - inside["floorTop"]) > 1e-6:
        faults.append("bin.json: the floor box's top is not the floor top")
    for side, sign in (("BinWallLeft", -1), ("BinWallRight", 1)):
        wall = boxes.get(side)
        if not wall or abs(wall["center"][0] - sign * wall["size"][0] / 2 - sign * 0.85) > 1e-6:
            faults.append("bin.json: %s does not meet the inside edge" % side)
    for key in ("front", "back"):
        s = b[key]
        w, h = check_png(s["sprite"]) or (0, 0)
        if abs(w / s["pixelsPerUnit"] - s["size"][0]) > 1e-6 or abs(h / s["pixelsPerUnit"] - s["size"][1]) > 1e-6:
            faults.append("bin.json: %s size does not match its sprite" % key)
    # every solid box must lie inside the front sprite
    fx, fy = b["front"]["position"]
    fw, fh = b["front"]["size"]
    for c in b["colliders"]:
        (cx, cy), (w, h) = c["center"], c["size"]
        if cx - w / 2 < fx - fw / 2 or cx + w / 2 > fx + fw / 2 or cy - h / 2 < fy - fh / 2 or cy + h / 2 > fy + fh / 2:
            faults.append("bin.json: %s reaches outside the bin's sprite" % c["name"])


def check_art():
    art = load("art.json")
    check_png(art["background"]["sprite"], (1080, 1920))
    for key in ("explode", "appear"):
        e = art[key]
        check_png(e["sprite"], (e["frameWidth"] * e["frames"], e["frameHeight"]))
    check_png(art["testMarker"]["sprite"])
    clouds = art.get("clouds", [])
    if not clouds:
        faults.append("art.json: the sky has no clouds")
    for c in clouds:
        ppu = c["pixelsPerUnit"]
        check_png(c["sprite"], (round(c["size"][0] * ppu), round(c["size"][1] * ppu)))
        if not 0 < c.get("speed", 0) < 0.5:
            faults.append("art.json: %s drifts at %s units/s (0..0.5 expected)" % (c["sprite"], c.get("speed")))


def check_ui():
    skin = load("ui.json")["images"]
    needed = ["button-normal", "button-pressed", "button-disabled", "panel", "nameplate-active", "nameplate-dim",
              "toggle-on", "toggle-off", "dropdown-arrow", "share-frame", "logo"] + [
        "icon-" + n for n in ("settings", "share", "help", "credits", "home", "sound-on", "sound-off", "music-on",
                              "music-off", "close")]
    for n in needed:
        if n not in skin:
            faults.append("ui.json: %s is missing" % n)
    for n, e in skin.items():
        size = check_png(e["file"], e["size"])
        if size and "border" in e:
            bd = e["border"]
            if bd["left"] + bd["right"] >= size[0] or bd["top"] + bd["bottom"] >= size[1]:
                faults.append("ui.json: %s borders leave no middle to stretch" % n)


def check_sounds():
    listed = {e["name"]: e for e in load("sounds.json")}
    for name in SOUND_NAMES:
        path = os.path.join(DATA, "sounds", name + ".ogg")
        if not os.path.isfile(path) or name not in listed:
            faults.append("sound %s is missing" % name)
            continue
        if soxi(path, "-t") != "vorbis" or soxi(path, "-c") != "1" or soxi(path, "-r") not in ("22050", "44100"):
            faults.append("sound %s is not mono Ogg Vorbis at 22050 or 44100 Hz" % name)
        seconds = float(soxi(path, "-D"))
        if name == "background" and not 30 <= seconds <= 60:
            faults.append("background music is %.1f s (30..60 s expected)" % seconds)
        if name != "background" and seconds > 3:
            faults.append("sound %s is %.1f s, too long for an effect" % (name, seconds))


def check_music_loop():
    """The music restarts from its first sample after its last: neither end may fade, and the two
    samples that meet at the loop point must lie close together (no click)."""
    path = os.path.join(DATA, "sounds", "background.ogg")
    if not os.path.isfile(path):
        return
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-"], check=True,
                         capture_output=True).stdout
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) // 2 * 2])
    if sys.byteorder == "big":
        samples.byteswap()
    window = int(soxi(path, "-r")) // 20  # 50 ms

    def rms(part):
        return math.sqrt(sum(v * v for v in part) / max(1, len(part)))

    whole = rms(samples)
    for name, part in (("start", samples[:window]), ("end", samples[-window:])):
        if rms(part) < whole / 3:
            faults.append("background music fades at its %s: %.0f RMS against %.0f overall" % (name, rms(part), whole))
    peak = max(abs(v) for v in samples) or 1
    if abs(samples[-1] - samples[0]) > 0.1 * peak:
        faults.append("background music jumps at its loop point (%d to %d)" % (samples[-1], samples[0]))


def check_jokes():
    jokes = load("jokes.json")
    if len(jokes) < 12:
        faults.append("jokes.json has %d jokes (12 or more expected)" % len(jokes))
    for i, j in enumerate(jokes, start=1):
        if j.get("jokeNr") != i or not j.get("jokeTxt") or j.get("voice") != "voices/joke%d.ogg" % i:
            faults.append("joke %d: number, text or voice path wrong" % i)
            continue
        path = os.path.join(DATA, j["voice"])
        if not os.path.isfile(path):
            faults.append("joke %d: voice missing" % i)
        elif float(soxi(path, "-D")) > 12:
            faults.append("joke %d: voice longer than 12 s" % i)


def check_size():
    total = 0
    for root, dirs, files in os.walk(DATA):
        if os.path.relpath(root, DATA).startswith("locales"):
            continue
        total += sum(os.path.getsize(os.path.join(root, f)) for f in files)
    if total > MAX_DATA_BYTES:
        faults.append("scenes/data is %.1f MB (under 20 MB expected)" % (total / 1e6))
    return total


def main():
    check_bin()
    check_art()
    check_ui()
    check_sounds()
    check_music_loop()
    check_jokes()
    total = check_size()
    for f in faults:
        print(f)
    if faults:
        sys.exit(1)
    print("data: bin, art, ui, sounds and jokes valid; %.2f MB in total" % (total / 1e6))


if __name__ == "__main__":
    main()
