"""Stems as Python sees them: whole words through korvel.stem, in both modes."""

import pytest

from korvel import stem

# (word, aggressive stem, conservative stem)
WORDS = [
    ("", "", ""),
    ("najbolji", "bolj", "bolj"),
    ("velika", "velik", "vel"),
    ("postoji", "st", "stoj"),
    ("gradovi", "grad", "grad"),
    ("mogao", "mo", "mog"),
    ("vremena", "vremen", "vremen"),
    ("moramo", "mor", "moram"),
    ("najam", "jam", "jam"),
    ("očima", "oko", "oko"),
    ("ljudi", "ljud", "čovjek"),
    ("dođem", "đem", "doći"),  # only Conservative has the form; Aggressive strips "do"
    ("čuti", "ču", "čut"),
    ("automobil", "auto", "automobil"),
    ("brat", "brat", "brat"),
    # Case folding decides these: a word with any lower-case letter is
    # lowered; one without keeps its capitals and no affix matches them.
    ("Velika", "velik", "vel"),
    ("Ljudi", "ljud", "čovjek"),
    ("NAJVIŠE", "NAJVIŠE", "NAJVIŠE"),
    ("BRAĆA", "BRAĆA", "BRAĆA"),
    ("Braća", "brat", "brat"),
    ("A", "a", "a"),
    # Punctuation goes before the irregular forms are looked up.
    ("Može?", "moći", "moći"),
    ("očima,", "oko", "oko"),
    ("?!", "", ""),
    ("e-mail", "e-mail", "e-mail"),
    # Spelling is repaired before any affix is cut.
    ("Najljepsih,", "ljepš", "ljepš"),
    ("kuca", "kuć", "kuć"),
    ("isao", "iš", "ići"),
    ("nece", "nehtjeti", "nehtjeti"),
    ("deca", "dijete", "dijete"),  # the dialect table gives djeca, an irregular form
    ("covek", "čovjek", "čovjek"),
    ("gdje", "gdj", "gdj"),
    ("isao,", "isa", "isa"),  # the comma hides the dictionary word; the rules change nothing
    # Typed as they stand, these irregular forms are rewritten by the letter
    # rules (psi → pši, sunce → sunče, djeca → đeca, ...), so they miss the
    # irregular table and go on to the affix stages.
    ("psi", "pši", "pši"),
    ("sunce", "sunč", "sunč"),
    ("djeca", "đec", "đec"),
    ("djecu", "đeč", "đeč"),
    ("djeci", "đeč", "đeč"),
    ("djece", "đeč", "đeč"),
    ("vrapci", "vrapč", "vrapč"),
    ("vrapce", "vrapč", "vrapč"),
    ("vrapcu", "vrapč", "vrapč"),
]


@pytest.mark.parametrize("word, aggressive, conservative", WORDS)
def test_stems_in_both_modes(word, aggressive, conservative):
    assert stem(word) == aggressive
    assert stem(word, "aggressive") == aggressive
    assert stem(word, mode="conservative") == conservative


@pytest.mark.parametrize("mode", ["conservative", "Conservative", "CONSERVATIVE", "cOnSeRvAtIvE"])
def test_conservative_in_any_letter_case(mode):
    assert stem("ljudi", mode) == "čovjek"
    assert stem("ljudi", mode=mode) == "čovjek"
    assert stem(mode=mode, word="ljudi") == "čovjek"


@pytest.mark.parametrize(
    "mode", ["", "aggressive", "AGGRESSIVE", " conservative", "conservative ", "conservatives", "conservativ", "x"]
)
def test_every_other_mode_text_is_aggressive(mode):
    assert stem("ljudi", mode) == "ljud"


class Text(str):
    pass


def built_at_run_time(text):
    """An equal str that is a new object, not the interned literal."""
    return "".join(list(text))


@pytest.mark.parametrize("make", [built_at_run_time, Text], ids=["built at run time", "str subclass"])
@pytest.mark.parametrize(
    "mode, stem_of_ljudi", [("conservative", "čovjek"), ("aggressive", "ljud"), ("Conservative", "čovjek")]
)
def test_mode_texts_that_equal_the_literals_but_are_other_objects(make, mode, stem_of_ljudi):
    # The literals first, so that the call already knows their objects.
    assert stem("ljudi", "conservative") == "čovjek"
    assert stem("ljudi", mode="aggressive") == "ljud"
    other = make(mode)
    assert other is not mode
    assert stem("ljudi", other) == stem_of_ljudi
    assert stem("ljudi", mode=other) == stem_of_ljudi
    assert stem(**{make("word"): "ljudi", make("mode"): other}) == stem_of_ljudi


@pytest.mark.parametrize(
    "word, expected",
    [
        ("kuca", "kuć"),
        ("čovječe", "čovječ"),
        ("x", "x"),
        ("ž", "ž"),
        ("Ǆa", "ǆa"),
        ("日本語", "日本語"),
        ("a😀", "a😀"),
    ],
)
def test_stems_of_every_width_are_exact_strs(word, expected):
    result = stem(word)
    assert type(result) is str
    assert result == expected
    # Equal to the same text decoded from UTF-8, down to its hash.
    assert hash(result) == hash(expected.encode().decode())


class Word(str):
    pass


# Each way the result is made: a copy of the word's own characters when the
# stem is a proper prefix of it, else from the stem's text.
@pytest.mark.parametrize(
    "word, expected",
    [
        ("gradovi", "grad"),  # a proper prefix, ASCII
        ("kućama", "kuć"),  # a proper prefix beyond ASCII
        ("ženama", "žen"),  # a proper prefix that starts beyond ASCII
        ("日本語ima", "日本語"),  # a proper prefix of a wider kind
        (Word("gradovi"), "grad"),  # a proper prefix of a str subclass
        ("grad", "grad"),  # the whole word
        ("kuć", "kuć"),  # the whole word beyond ASCII
        (Word("grad"), "grad"),  # the whole word as a str subclass
        ("Gradovi", "grad"),  # a prefix of the lowered word only
        ("kuca", "kuć"),  # respelt: a prefix of the word's bytes less one
        ("ž!", "ž"),  # one character above U+00FF
        ("a\x00b", "a\x00b"),  # a NUL inside
    ],
)
@pytest.mark.parametrize(
    "call",
    [lambda w: stem(w), lambda w: stem(w, "aggressive"), lambda w: stem(word=w)],
    ids=["word", "word and mode", "word by keyword"],
)
def test_every_result_is_a_new_exact_str(call, word, expected):
    result = call(word)
    assert type(result) is str
    assert result == expected
    assert hash(result) == hash(expected.encode().decode())
    assert result is not word


# The empty stem and one-character stems below U+0100 are the interpreter's
# shared objects, as every str of that text is, whichever way it is made.
@pytest.mark.parametrize(
    "word, expected",
    [("!", ""), ("a!", "a"), ("a", "a"), ("é.", "é"), ("ÿ", "ÿ"), (Word("a!"), "a")],
)
def test_the_shortest_results_are_the_shared_objects(word, expected):
    for result in (stem(word), stem(word, "aggressive"), stem(word=word)):
        assert result == expected
        assert result is (chr(ord(expected)) if expected else "a"[:0])
