"""The jokes the joke presenter tells: texts in scenes/data/jokes.json and one recorded
voice per joke in scenes/data/voices/joke<n>.ogg (espeak-ng, finished with sox).

Each joke is a set-up and a punchline; the text shows them on two lines and the voice
leaves a short pause between them.
"""
import json
import os
import subprocess

from svgkit import DATA, HERE
from synth import duration

TMP = os.path.join(HERE, ".build", "voices")
OUT = os.path.join(DATA, "voices")
VOICE = "en-gb+m3"
WORDS_PER_MINUTE = "145"
PITCH = "55"
MAX_SECONDS = 12.0

JOKES = [
    ("Why did the bin go to the doctor?", "It was feeling a bit rubbish."),
    ("How do you know a bin is sad?", "It's always down in the dumps."),
    ("Why are recycling bins so cheerful?", "They're full of cans!"),
    ("Why did the banana go to the doctor?", "It wasn't peeling very well."),
    ("Why didn't the fish bone go to the party?", "It had no body to go with."),
    ("Why did the old tyre go to bed early?", "It was exhausted."),
    ("What happens to old shoes in the bin?", "They lose their soles."),
    ("What did the crumpled paper say to the bin?", "I think I'm falling for you!"),
    ("I'd tell you a joke about pizza...", "but it's a little too cheesy."),
    ("What did the jam jar say when it got stuck in the bin?", "I'm in a real jam!"),
    ("What do you call a sleeping rubbish truck?", "A bull-dozer."),
    ("Why did the can crusher quit his job?", "Because it was soda pressing."),
    ("Why is a bin no good at hide and seek?", "Because it always gets picked up."),
    ("What did the milk carton say to the recycling bin?", "I'm dairy happy to be here!"),
]


def speak(setup, punchline, wav):
    ssml = '<speak>%s<break time="700ms"/>%s</speak>' % (setup, punchline)
    subprocess.run(["espeak-ng", "-m", "-v", VOICE, "-s", WORDS_PER_MINUTE, "-p", PITCH, "-w", wav, ssml], check=True)


def main():
    os.makedirs(TMP, exist_ok=True)
    os.makedirs(OUT, exist_ok=True)
    entries = []
    for nr, (setup, punchline) in enumerate(JOKES, start=1):
        wav = os.path.join(TMP, "joke%d.wav" % nr)
        ogg = os.path.join(OUT, "joke%d.ogg" % nr)
        speak(setup, punchline, wav)
        # mono, 22050 Hz, a little warmth and a short tail of silence before the sting
        subprocess.run(["sox", "-R", wav, "-C", "2", "-c", "1", "-r", "22050", ogg, "highpass", "90", "bass", "+3",
                        "gain", "-n", "-1.5", "pad", "0.05", "0.25"], check=True)
        seconds = duration(ogg)
        if seconds > MAX_SECONDS:
            raise SystemExit("joke %d is %.1f s long (at most %.0f s)" % (nr, seconds, MAX_SECONDS))
        entries.append({"jokeNr": nr, "jokeTxt": setup + "\n" + punchline, "voice": "voices/joke%d.ogg" % nr})
        print("joke %2d %5.2f s  %s" % (nr, seconds, setup))
    with open(os.path.join(DATA, "jokes.json"), "w") as f:
        json.dump(entries, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
