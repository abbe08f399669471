"""The jokes the joke presenter tells: texts in scenes/data/jokes.json and one recorded
voice per joke in scenes/data/voices/joke<n>.ogg (espeak-ng, finished with sox).

Each joke is a set-up and a punchline; the text shows them on two lines and the voice
leaves a short pause between them. Every language has jokes of its own, told by a voice
of that language (a pun does not survive a translation); the presenter picks among the
jokes of the player's language. Numbers run on across the languages, English first.
"""
import json
import os
import subprocess

from svgkit import DATA, HERE
from synth import duration

TMP = os.path.join(HERE, ".build", "voices")
OUT = os.path.join(DATA, "voices")
VOICES = {"en": "en-gb+m3", "de": "de+m3", "es": "es+m3", "fr": "fr-fr+m3", "it": "it+m3"}
WORDS_PER_MINUTE = "145"
PITCH = "55"
MAX_SECONDS = 12.0
NARROW_NO_BREAK_SPACE = "\u202f"

JOKES = {
    "en": [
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
    ],
    "de": [
        ("Warum ist die Mülltonne so beliebt?", "Sie nimmt jeden, wie er ist."),
        ("Was ist grün und klopft an die Tür?", "Ein Klopfsalat."),
        ("Was ist orange und wandert durch den Wald?", "Eine Wanderine."),
        ("Wie nennt man einen Bumerang, der nicht zurückkommt?", "Einen Stock."),
        ("Was sagt die Bananenschale zur Biotonne?", "Bei dir fühle ich mich wie zu Hause!"),
        ("Warum hat die Mülltonne so gute Laune?", "Heute wird sie abgeholt!"),
    ],
    "es": [
        ("¿Qué le dijo la papelera al papel?", "¡Tírate, que yo te recojo!"),
        ("¿Qué le dice una uva verde a una morada?", "¡Respira, respira!"),
        ("¿Qué hace una abeja en el gimnasio?", "¡Zum-ba!"),
        ("¿Por qué el cubo de basura está siempre contento?", "Porque cada noche lo sacan a pasear."),
        ("¿Cuál es el colmo de un jardinero?", "Que su novia se llame Rosa y lo deje plantado."),
        ("¿Por qué los pájaros no usan Facebook?", "Porque ya tienen Twitter."),
    ],
    "fr": [
        ("Quel est le comble pour une poubelle\u202f?", "Se faire jeter\u202f!"),
        ("Qu'est-ce qui est jaune et qui attend\u202f?", "Jonathan."),
        ("Que fait une fraise sur un cheval\u202f?", "Tagada, tagada\u202f!"),
        ("Pourquoi les plongeurs plongent-ils toujours en arrière\u202f?", "Parce que sinon, ils tombent dans le bateau."),
        ("Pourquoi la poubelle est-elle toujours de bonne humeur\u202f?", "Parce qu'elle se vide la tête tous les jours."),
        ("Que dit une bouteille vide au bac de recyclage\u202f?", "Je me sens renaître\u202f!"),
    ],
    "it": [
        ("Perché il pomodoro non riesce a dormire?", "Perché l'insalata russa!"),
        ("Che cosa dice un muro a un altro muro?", "Ci vediamo all'angolo!"),
        ("Perché il libro di matematica è sempre triste?", "Perché ha troppi problemi."),
        ("Qual è il colmo per un bidone della spazzatura?", "Essere sempre pieno e non mangiare mai."),
        ("Perché il bidone della spazzatura è così felice?", "Perché ogni sera esce a fare un giro!"),
        ("Che cosa dice la bottiglia di vetro alla campana del riciclo?", "Con te mi sento rinascere!"),
    ],
}


def speak(voice, setup, punchline, wav):
    spoken = [part.replace(NARROW_NO_BREAK_SPACE, " ") for part in (setup, punchline)]
    ssml = '<speak>%s<break time="700ms"/>%s</speak>' % tuple(spoken)
    subprocess.run(["espeak-ng", "-m", "-v", voice, "-s", WORDS_PER_MINUTE, "-p", PITCH, "-w", wav, ssml], check=True)


def main():
    os.makedirs(TMP, exist_ok=True)
    os.makedirs(OUT, exist_ok=True)
    entries = []
    told = [(locale, joke) for locale, jokes in JOKES.items() for joke in jokes]
    for nr, (locale, (setup, punchline)) in enumerate(told, start=1):
        wav = os.path.join(TMP, "joke%d.wav" % nr)
        ogg = os.path.join(OUT, "joke%d.ogg" % nr)
        speak(VOICES[locale], setup, punchline, wav)
        # mono, 22050 Hz, a little warmth and a short tail of silence before the sting
        subprocess.run(["sox", "-R", wav, "-C", "2", "-c", "1", "-r", "22050", ogg, "highpass", "90", "bass", "+3",
                        "gain", "-n", "-1.5", "pad", "0.05", "0.25"], check=True)
        seconds = duration(ogg)
        if seconds > MAX_SECONDS:
            raise SystemExit("joke %d is %.1f s long (at most %.0f s)" % (nr, seconds, MAX_SECONDS))
        entries.append({"jokeNr": nr, "locale": locale, "jokeTxt": setup + "\n" + punchline,
                        "voice": "voices/joke%d.ogg" % nr})
        print("joke %2d %s %5.2f s  %s" % (nr, locale, seconds, setup))
    with open(os.path.join(DATA, "jokes.json"), "w") as f:
        json.dump(entries, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
