"""A very small synthesiser: tones, noise, filters and envelopes on plain Python lists.

Sounds are rendered to 16-bit mono WAV here and then finished (reverb, level, fades)
and encoded to Ogg Vorbis with sox.
"""
import math
import os
import random
import struct
import subprocess
import wave

RATE = 22050
TAU = 2 * math.pi


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def note_freq(name):
    """'A4' -> 440 Hz; sharps with '#', flats with 'b'."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semis -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semis + 12 * (octave - 4)) / 12)


def mix(buf, start_s, samples, gain=1.0):
    """Adds samples into buf from start_s seconds on, growing buf if needed."""
    i0 = int(start_s * RATE)
    end = i0 + len(samples)
    if end > len(buf):
        buf.extend([0.0] * (end - len(buf)))
    for i, v in enumerate(samples):
        buf[i0 + i] += v * gain


def tone(seconds, freq, partials=((1, 1.0),), attack=0.005, decay=None, release=0.05, vibrato=(0.0, 0.0),
         glide=None, phase_jitter=0.0):
    """A tone of summed partials (harmonic number, amplitude).

    decay: time constant of an exponential fall after the attack (None = held);
    glide: end frequency, reached by an exponential slide over the tone;
    vibrato: (rate Hz, depth in semitones)."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phases = [random.random() * phase_jitter for _ in partials]
    f0, f1 = freq, (glide if glide else freq)
    vr, vd = vibrato
    rel_n = max(1, int(release * RATE))
    att_n = max(1, int(attack * RATE))
    norm = sum(abs(a) for _, a in partials)
    ph = [0.0] * len(partials)
    for i in range(n):
        t = i / RATE
        f = f0 * (f1 / f0) ** (i / n) if f1 != f0 else f0
        if vd:
            f *= 2 ** (vd * math.sin(TAU * vr * t) / 12)
        v = 0.0
        for k, (h, a) in enumerate(partials):
            ph[k] += TAU * f * h / RATE
            v += a * math.sin(ph[k] + phases[k])
        env = min(1.0, i / att_n)
        if decay:
            env *= math.exp(-max(0.0, t - attack) / decay)
        if i > n - rel_n:
            env *= (n - i) / rel_n
        out[i] = v * env / norm
    return out


def noise(seconds, seed=1):
    rnd = random.Random(seed)
    return [rnd.uniform(-1.0, 1.0) for _ in range(int(seconds * RATE))]


def envelope(samples, points):
    """Multiplies by a piecewise-linear envelope given as (seconds, level) points."""
    out = []
    j = 0
    for i, v in enumerate(samples):
        t = i / RATE
        while j < len(points) - 2 and t > points[j + 1][0]:
            j += 1
        (t0, l0), (t1, l1) = points[j], points[j + 1]
        if t <= t0:
            level = l0
        elif t >= t1:
            level = l1
        else:
            level = l0 + (l1 - l0) * (t - t0) / (t1 - t0)
        out.append(v * level)
    return out


def bandpass(samples, centre, q=1.0):
    """Biquad band-pass; centre is a number or a function of time (seconds)."""
    out = []
    x1 = x2 = y1 = y2 = 0.0
    fn = centre if callable(centre) else (lambda t: centre)
    coef = None
    for i, x in enumerate(samples):
        if i % 32 == 0:
            f = min(fn(i / RATE), RATE * 0.45)
            w = TAU * f / RATE
            alpha = math.sin(w) / (2 * q)
            a0 = 1 + alpha
            coef = (alpha / a0, 0.0, -alpha / a0, -2 * math.cos(w) / a0, (1 - alpha) / a0)
        b0, b1, b2, a1, a2 = coef
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def lowpass(samples, cutoff):
    """One-pole low-pass."""
    a = math.exp(-TAU * cutoff / RATE)
    y = 0.0
    out = []
    for x in samples:
        y = (1 - a) * x + a * y
        out.append(y)
    return out


def highpass(samples, cutoff):
    lp = lowpass(samples, cutoff)
    return [x - l for x, l in zip(samples, lp)]


def normalise(samples, peak=0.89):
    m = max(1e-9, max(abs(v) for v in samples))
    return [v * peak / m for v in samples]


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(v * 32767)))) for v in samples))


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getnchannels() == 1 and w.getsampwidth() == 2
        raw = w.readframes(w.getnframes())
    return [v / 32767 for v in struct.unpack("<%dh" % (len(raw) // 2), raw)]


def sox(args):
    subprocess.run(["sox", "-R"] + args, check=True)


def encode_ogg(wav_path, ogg_path, quality=3, effects=()):
    """Encodes to mono Ogg Vorbis with sox, running the given sox effects on the way."""
    os.makedirs(os.path.dirname(ogg_path), exist_ok=True)
    sox([wav_path, "-C", str(quality), "-c", "1", "-r", str(RATE), ogg_path] + list(effects))


def duration(path):
    out = subprocess.run(["soxi", "-D", path], check=True, capture_output=True, text=True).stdout
    return float(out.strip())
