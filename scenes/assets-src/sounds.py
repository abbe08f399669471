"""Synthesises the game's sound effects, the drum sting and the background music loop.

Writes scenes/data/sounds/<name>.ogg for the sounds the sound player knows by name
(background, coinCling, whoosh, descendLoose, tadaWinner, blinkFlutter,
hitImpactRisePitch), badumz.ogg for the joke's closing sting, and sounds.json with
each sound's length and a suggested playing volume.
"""
import json
import math
import os
import random

from svgkit import DATA, HERE
from synth import (RATE, TAU, bandpass, duration, encode_ogg, envelope, highpass, lowpass, mix, noise, normalise,
                   note_freq, read_wav, silence, sox, tone, write_wav)

TMP = os.path.join(HERE, ".build", "sounds")
OUT = os.path.join(DATA, "sounds")

BRASS = [(1, 1.0), (2, 0.7), (3, 0.5), (4, 0.32), (5, 0.2), (6, 0.12), (7, 0.07)]
BELL = [(1, 1.0), (2.76, 0.35), (5.4, 0.15), (8.93, 0.06)]
MALLET = [(1, 1.0), (4.0, 0.12), (10.0, 0.03)]


def whoosh():
    n = noise(0.5, seed=11)
    swept = bandpass(n, lambda t: 350 + 2600 * math.sin(math.pi * min(1.0, t / 0.5)) ** 2, q=1.8)
    swept2 = bandpass(n, lambda t: 200 + 900 * (t / 0.5), q=1.2)
    out = [a + 0.5 * b for a, b in zip(swept, swept2)]
    return envelope(out, [(0, 0.0), (0.2, 1.0), (0.3, 0.8), (0.5, 0.0)])


def hit_impact_rise_pitch():
    buf = silence(0.45)
    mix(buf, 0.0, tone(0.16, 140, [(1, 1.0), (2, 0.2)], attack=0.002, decay=0.045, glide=55), 1.0)
    click = envelope(lowpass(noise(0.03, seed=5), 2500), [(0, 1.0), (0.03, 0.0)])
    mix(buf, 0.0, click, 0.6)
    mix(buf, 0.035, tone(0.3, 330, [(1, 1.0), (2, 0.3), (3, 0.12)], attack=0.006, decay=0.12, glide=990,
                         release=0.05), 0.85)
    mix(buf, 0.07, tone(0.26, 660, [(1, 1.0)], attack=0.004, decay=0.09, glide=1760, release=0.05), 0.3)
    return buf


def brass_note(seconds, name, vib=(5.5, 0.0), bright_time=0.08):
    f = note_freq(name)
    body = tone(seconds, f, BRASS, attack=0.025, release=0.12, vibrato=vib)
    # brass gets brighter as the note opens: blend a softer copy in at the start
    soft = tone(seconds, f, [(1, 1.0), (2, 0.2)], attack=0.02, release=0.12, vibrato=vib)
    out = []
    for i, (b, s) in enumerate(zip(body, soft)):
        k = min(1.0, i / (bright_time * RATE))
        out.append(s * (1 - k) + b * k)
    return out


def tada_winner():
    buf = silence(1.9)
    for name in ("G4", "B4", "D5"):
        mix(buf, 0.0, brass_note(0.14, name), 0.3)
    for name in ("C5", "E5", "G5", "C6"):
        mix(buf, 0.17, envelope(brass_note(1.45, name, vib=(5.5, 0.12)), [(0, 1.0), (0.9, 0.85), (1.45, 0.0)]), 0.3)
    for k, name in enumerate(("C6", "E6", "G6", "C7", "G6", "C7")):
        mix(buf, 0.22 + 0.07 * k, tone(0.6, note_freq(name), BELL, attack=0.002, decay=0.18), 0.12)
    cymbal = envelope(highpass(noise(1.2, seed=9), 3500), [(0, 0.0), (0.01, 1.0), (1.2, 0.0)])
    mix(buf, 0.17, [v * math.exp(-i / (RATE * 0.35)) for i, v in enumerate(cymbal)], 0.25)
    return buf


def descend_loose():
    """Four sad trombone notes, the last one long and wobbling."""
    buf = silence(2.3)
    notes = [("Bb3", 0.0, 0.36), ("A3", 0.4, 0.36), ("Ab3", 0.8, 0.36), ("G3", 1.2, 1.0)]
    for name, start, length in notes:
        vib = (6.0, 0.35) if length > 0.5 else (0.0, 0.0)
        n = brass_note(length, name, vib=vib, bright_time=0.12)
        # a mute opening and closing on every note: the "wah"
        wah = bandpass(n, lambda t, L=length: 500 + 1300 * math.sin(math.pi * min(1.0, t / L)), q=0.9)
        mixed = [0.55 * a + 0.8 * b for a, b in zip(n, wah)]
        mix(buf, start, envelope(mixed, [(0, 1.0), (length * 0.8, 0.9), (length, 0.0)]), 0.6)
    return buf


def blink_flutter():
    """A quick glittering flutter of high bells, rising and settling."""
    buf = silence(1.0)
    seq = ["E6", "G#6", "B6", "E7", "B6", "G#6", "B6", "E7", "G#7", "E7", "B6", "E7"]
    for k, name in enumerate(seq):
        t = 0.035 * k
        mix(buf, t, tone(0.35, note_freq(name), BELL, attack=0.002, decay=0.08), 0.35 * (0.6 + 0.4 * math.sin(k)))
    mix(buf, 0.0, envelope(bandpass(noise(0.6, seed=4), 6000, q=2.0), [(0, 0.0), (0.1, 0.5), (0.6, 0.0)]), 0.3)
    flutter = tone(0.55, note_freq("E5"), [(1, 1.0), (2, 0.3)], attack=0.01, decay=0.25)
    flutter = [v * (0.5 + 0.5 * math.sin(TAU * 28 * i / RATE)) for i, v in enumerate(flutter)]
    mix(buf, 0.0, flutter, 0.3)
    return buf


def coin_cling():
    buf = silence(0.65)
    square = [(1, 1.0), (3, 0.33), (5, 0.2), (7, 0.14)]
    mix(buf, 0.0, tone(0.085, note_freq("B5"), square, attack=0.002, release=0.01), 0.35)
    mix(buf, 0.08, tone(0.55, note_freq("E6"), square, attack=0.002, decay=0.16, release=0.05), 0.35)
    mix(buf, 0.08, tone(0.55, note_freq("E7"), BELL, attack=0.001, decay=0.12), 0.15)
    return buf


def drum(seconds, f_start, f_end, decay, noise_amount, seed):
    body = tone(seconds, f_start, [(1, 1.0), (1.5, 0.25)], attack=0.001, decay=decay, glide=f_end, release=0.02)
    hit = envelope(bandpass(noise(0.05, seed=seed), 1800, q=0.8), [(0, 1.0), (0.05, 0.0)])
    out = list(body)
    for i, v in enumerate(hit):
        out[i] += v * noise_amount
    return out


def badumz():
    """Ba-dum-tss: two toms and a cymbal with a kick."""
    buf = silence(1.8)
    mix(buf, 0.0, drum(0.3, 210, 150, 0.09, 0.6, 21), 0.7)
    mix(buf, 0.19, drum(0.35, 150, 100, 0.1, 0.6, 22), 0.75)
    mix(buf, 0.42, drum(0.35, 120, 45, 0.08, 0.3, 23), 0.9)
    # cymbal: inharmonic square partials and noise, high-passed, with a long ring
    metal = [0.0] * int(1.35 * RATE)
    for f in (205.3, 304.4, 369.6, 522.7, 540.0, 800.0):
        ph = random.Random(int(f)).random()
        step = f * 5.2 / RATE
        for i in range(len(metal)):
            metal[i] += 1.0 if ((ph + step * i) % 1.0) < 0.5 else -1.0
    n = noise(1.35, seed=24)
    sizzle = highpass([0.12 * m + 0.7 * v for m, v in zip(metal, n)], 3000)
    sizzle = [v * math.exp(-i / (RATE * 0.38)) for i, v in enumerate(sizzle)]
    mix(buf, 0.42, envelope(sizzle, [(0, 0.0), (0.004, 1.0), (1.35, 0.0)]), 0.55)
    return buf


# The music: 16 bars in F major at 84 beats a minute, gentle mallet arpeggios over a soft pad.
BPM = 84
BEAT = 60.0 / BPM
BAR = 4 * BEAT
CHORDS = [
    ("F3", ["F3", "A3", "C4", "E4"]), ("D3", ["D3", "F3", "A3", "C4"]),
    ("Bb2", ["Bb2", "D3", "F3", "A3"]), ("C3", ["C3", "E3", "G3", "Bb3"]),
    ("F3", ["F3", "A3", "C4", "E4"]), ("D3", ["D3", "F3", "A3", "C4"]),
    ("Bb2", ["Bb2", "D3", "F3", "A3"]), ("C3", ["C3", "F3", "G3", "C4"]),
    ("G2", ["G3", "Bb3", "D4", "F4"]), ("A2", ["A3", "C4", "E4", "G4"]),
    ("Bb2", ["Bb2", "D3", "F3", "A3"]), ("C3", ["C3", "E3", "G3", "Bb3"]),
    ("F3", ["F3", "A3", "C4", "E4"]), ("D3", ["D3", "F3", "A3", "C4"]),
    ("Bb2", ["Bb2", "D3", "F3", "A3"]), ("C3", ["C3", "F3", "G3", "C4"]),
]
# melody: (bar, beat, note, beats)
MELODY = [
    (4, 0, "C5", 1.5), (4, 1.5, "A4", 0.5), (4, 2, "C5", 1), (4, 3, "D5", 1),
    (5, 0, "F5", 2), (5, 2, "E5", 1), (5, 3, "D5", 1),
    (6, 0, "D5", 1.5), (6, 1.5, "C5", 0.5), (6, 2, "A4", 2),
    (7, 0, "G4", 1), (7, 1, "A4", 1), (7, 2, "C5", 2),
    (12, 0, "A4", 1), (12, 1, "C5", 1), (12, 2, "F5", 1.5), (12, 3.5, "E5", 0.5),
    (13, 0, "D5", 2), (13, 2, "C5", 1), (13, 3, "A4", 1),
    (14, 0, "Bb4", 1), (14, 1, "D5", 1), (14, 2, "F5", 1), (14, 3, "E5", 1),
    (15, 0, "F5", 3),
]
ARP = [0, 1, 2, 3, 4, 3, 2, 1]


def music_dry():
    random.seed(5)
    length = len(CHORDS) * BAR
    buf = silence(length + 4.0)
    for bar, (root, chord) in enumerate(CHORDS):
        t0 = bar * BAR
        # pad: two slightly detuned sines per chord note, slow in and out
        for name in chord:
            f = note_freq(name)
            for detune in (0.998, 1.002):
                pad = tone(BAR + 1.2, f * detune * 2, [(1, 1.0), (2, 0.15)], attack=0.9, release=1.2)
                mix(buf, t0, pad, 0.035)
        # bass on beats one and three
        for beat in (0, 2):
            mix(buf, t0 + beat * BEAT, tone(BEAT * 2, note_freq(root), [(1, 1.0), (2, 0.35), (3, 0.08)], attack=0.01,
                                            decay=0.5, release=0.3), 0.22)
        # mallet arpeggio in eighths over the chord, the top note an octave up
        tones = [note_freq(n) * 2 for n in chord] + [note_freq(chord[0]) * 4]
        for k, idx in enumerate(ARP):
            accent = 1.0 if k % 2 == 0 else 0.75
            swing = 0.02 if k % 2 else 0.0
            mix(buf, t0 + k * BEAT / 2 + swing, tone(1.1, tones[idx], MALLET, attack=0.003, decay=0.28, release=0.2),
                0.11 * accent)
        # a soft shaker on the off-beats
        for k in range(4):
            sh = envelope(bandpass(noise(0.09, seed=bar * 8 + k), 7000, q=1.5), [(0, 0.0), (0.015, 1.0), (0.09, 0.0)])
            mix(buf, t0 + k * BEAT + BEAT / 2, sh, 0.05)
    for bar, beat, name, beats in MELODY:
        t = bar * BAR + beat * BEAT
        mix(buf, t, tone(beats * BEAT + 0.8, note_freq(name), BELL, attack=0.004, decay=0.55, release=0.3,
                         vibrato=(4.5, 0.05)), 0.12)
    return buf, length


def make_loop(wet_path, length, out_path):
    """Folds everything past the loop's end back onto its start, so the loop joins without a seam."""
    samples = read_wav(wet_path)
    n = int(length * RATE)
    loop = samples[:n]
    for i, v in enumerate(samples[n:]):
        loop[i % n] += v
    write_wav(out_path, normalise(loop, 0.7))


def main():
    os.makedirs(TMP, exist_ok=True)
    effects = {
        "whoosh": (whoosh, 0.7),
        "hitImpactRisePitch": (hit_impact_rise_pitch, 0.8),
        "tadaWinner": (tada_winner, 0.9),
        "descendLoose": (descend_loose, 0.9),
        "blinkFlutter": (blink_flutter, 0.7),
        "coinCling": (coin_cling, 0.7),
        "badumz": (badumz, 1.0),
    }
    catalogue = []
    for name, (make, volume) in effects.items():
        wav = os.path.join(TMP, name + ".wav")
        write_wav(wav, normalise(make()))
        ogg = os.path.join(OUT, name + ".ogg")
        encode_ogg(wav, ogg, quality=3, effects=["gain", "-4", "reverb", "12", "50", "40", "gain", "-n", "-1"])
        catalogue.append({"name": name, "file": "sounds/%s.ogg" % name, "seconds": round(duration(ogg), 3),
                          "volume": volume, "loop": False})
    dry, length = music_dry()
    dry_wav = os.path.join(TMP, "background-dry.wav")
    wet_wav = os.path.join(TMP, "background-wet.wav")
    loop_wav = os.path.join(TMP, "background-loop.wav")
    write_wav(dry_wav, normalise(dry, 0.6))
    sox([dry_wav, wet_wav, "gain", "-3", "reverb", "45", "50", "80", "100", "20"])
    make_loop(wet_wav, length, loop_wav)
    ogg = os.path.join(OUT, "background.ogg")
    encode_ogg(loop_wav, ogg, quality=3)
    catalogue.append({"name": "background", "file": "sounds/background.ogg", "seconds": round(duration(ogg), 3),
                      "volume": 0.5, "loop": True})
    with open(os.path.join(DATA, "sounds.json"), "w") as f:
        json.dump(catalogue, f, indent=1)
        f.write("\n")
    for e in catalogue:
        print("sound %-20s %6.2f s" % (e["name"], e["seconds"]))


if __name__ == "__main__":
    main()
