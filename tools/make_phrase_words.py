#!/usr/bin/python3
"""Writes src/passwords/lists/phrase_words.txt, the words of the "Frase" mode.

The list must be made of common Spanish words that are read and typed one way
only. Common: a headword of FreeDict's Spanish-English dictionary (a small
dictionary for learners holds everyday words) or a word seen at least twice in
the Spanish fortunes (fortunes-es: some 140,000 words of sayings and quotes).
Read one way: plain a-z only (no accent, no ñ, no ü), and no other word of
Debian's Spanish word list that differs only by accents ("papa" and "papá",
"esta" and "está" are both left out), so that a phrase read aloud or copied by
hand comes out the same. Also: 4 to 9 letters (short enough to type, long
enough not to be a syllable), present in the word list itself (spelled
right), and not in the list of words left out below (insults, sex, violence,
illness, drugs: words nobody wants shown on screen as their password).

Needs the Debian packages wspanish, dict-freedict-spa-eng and fortunes-es.
Run from the repository root: tools/make_phrase_words.py
"""
import collections
import glob
import os
import re
import unicodedata

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "src", "passwords", "lists", "phrase_words.txt")
WORD_LIST = "/usr/share/dict/spanish"
FREEDICT_INDEX = "/usr/share/dictd/freedict-spa-eng.index"
FORTUNES = "/usr/share/games/fortunes/es/*.fortunes"  # not off/: the offensive section
MIN_LETTERS, MAX_LETTERS = 4, 9
MIN_FORTUNE_COUNT = 2

LEFT_OUT = set("""
    puta puto putas putos mierda joder jodido jodida polla pollas culo culos
    cojones cojon verga pendejo pendeja marica maricon zorra zorras perra
    perras cabron cabrona idiota idiotas imbecil estupido estupida tonto
    tonta tontos tontas bobo boba necio necia burro gilipollas capullo
    follar coger cogida cogido pene penes vagina teta tetas pecho pechos
    desnudo desnuda sexo sexual orgasmo violar violador violacion
    matar matanza asesino asesina asesinar asesinato muerte muerto muerta
    muertos morir cadaver suicidio suicida veneno horca fusilar degollar
    guerra bomba bombas pistola fusil balazo sangre herida herido tortura
    torturar nazi nazis racista esclavo esclava esclavos negro negra negros
    enano enana gordo gorda feo fea cojo coja manco manca ciego ciega sordo
    sorda mudo muda loco loca locos locas demente lepra leproso cancer
    tumor sida droga drogas cocaina heroina borracho borracha alcohol
    diablo demonio infierno satanas maldito maldita odio odiar vomitar
    vomito mear cagar orinar excremento pedo pedos basura
    dios diosa jesus cristo virgen papa iglesia biblia islam judio judia
    moro mora gitano gitana
    chupar cornudo ramera concha caca seno bastardo cerda guarro ahorcado
    paja polvo rabo palestino comunista
""".split())


def fold(word):
    """The word without its accents: the form someone typing without them gets."""
    return "".join(c for c in unicodedata.normalize("NFD", word)
                   if unicodedata.category(c) != "Mn")


def main():
    with open(WORD_LIST, encoding="utf-8") as f:
        spelled = [line.strip() for line in f if line.strip()]
    forms = collections.Counter(fold(word) for word in spelled)
    known = set(spelled)

    common = set()
    with open(FREEDICT_INDEX, encoding="utf-8") as f:
        for line in f:
            headword = line.split("\t")[0]
            if not headword.startswith("00database"):
                common.add(headword)
    seen = collections.Counter()
    for path in glob.glob(FORTUNES):
        with open(path, encoding="utf-8", errors="replace") as f:
            seen.update(re.findall(r"[a-záéíóúüñ]+", f.read().lower()))
    common |= {word for word, count in seen.items() if count >= MIN_FORTUNE_COUNT}

    pattern = re.compile("[a-z]{%d,%d}" % (MIN_LETTERS, MAX_LETTERS))
    words = sorted(word for word in common
                   if pattern.fullmatch(word) and word in known and forms[word] == 1
                   and word not in LEFT_OUT)
    with open(OUT, "w", encoding="ascii") as f:
        f.write("".join(word + "\n" for word in words))
    print(f"{len(words)} words written to {os.path.relpath(OUT, ROOT)}")


if __name__ == "__main__":
    main()
