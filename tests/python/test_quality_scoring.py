"""The scoring of bench/quality.py on a hand-made gold of a dozen forms,
whose indices were worked out by hand below."""

import sys
from fractions import Fraction

import pytest
from conftest import REPO

sys.path.insert(0, str(REPO / "bench"))
import quality  # noqa: E402  (a script beside the benchmarks, not a package)

sys.path.remove(str(REPO / "bench"))

GOLD = {
    **dict.fromkeys(["kuća", "kuće", "kući", "kućom"], "kuća"),
    **dict.fromkeys(["grad", "grada", "gradovi"], "grad"),
    **dict.fromkeys(["gradić", "gradića"], "gradić"),
    **dict.fromkeys(["je", "su", "bio"], "biti"),
}
# kuća whole, grad and gradić merged into one stem, biti left apart.
STEMS = {
    **dict.fromkeys(["kuća", "kuće", "kući", "kućom"], "kuć"),
    **dict.fromkeys(["grad", "grada", "gradovi", "gradić", "gradića"], "grad"),
    "je": "je",
    "su": "su",
    "bio": "bio",
}


def f1(precision, recall):
    return 2 * precision * recall / (precision + recall)


def expect(scores, ui, oi, precision, recall):
    assert scores.ui == pytest.approx(float(ui))
    assert scores.oi == pytest.approx(float(oi))
    assert scores.precision == pytest.approx(float(precision))
    assert scores.recall == pytest.approx(float(recall))
    assert scores.f1 == pytest.approx(float(f1(precision, recall)) if precision + recall else 0.0)


def test_distinct_forms():
    # Pairs within a lemma: 6 (kuća) + 3 (grad) + 1 (gradić) + 3 (biti) = 13.
    # Of those, one stem: 6 + 3 + 1 + 0 = 10, so 3 are unachieved.
    # Pairs given one stem: 6 (kuć) + 10 (grad, five forms) = 16, so 6 are
    # wrong: grad's three forms with gradić's two.
    # All pairs: 12 * 11 / 2 = 66, of which 66 - 13 = 53 of different lemmas.
    expect(quality.score(STEMS, GOLD), Fraction(3, 13), Fraction(6, 53), Fraction(10, 16), Fraction(10, 13))


def test_weighted_by_frequency():
    weights = {"kuća": 2, "kuće": 1, "grad": 3, "gradić": 1, "je": 4, "su": 1}
    # Only forms that occur take part; a pair weighs the product.
    # Within a lemma: kuća-kuće 2, je-su 4: 6. One stem of those: kuća-kuće 2.
    # One stem: kuća-kuće 2, grad-gradić 3: 5, of which 3 wrong.
    # All pairs: (12 ** 2 - 32) / 2 = 56, of which 50 of different lemmas.
    scores = quality.score(STEMS, GOLD, weights)
    expect(scores, Fraction(4, 6), Fraction(3, 50), Fraction(2, 5), Fraction(2, 6))


def test_no_stemming_and_one_stem_for_all():
    expect(quality.score({form: form for form in GOLD}, GOLD), 1, 0, 1, 0)
    expect(quality.score(dict.fromkeys(GOLD, "x"), GOLD), 0, 1, Fraction(13, 66), 1)


def test_gold_typed_without_diacritics_drops_what_becomes_ambiguous():
    gold = {"kuća": "kuća", "kuca": "kucati", "kuće": "kuća", "đak": "đak", "grad": "grad"}
    stripped, ambiguous = quality.stripped_gold(gold)
    assert stripped == {"kuce": "kuća", "djak": "đak", "grad": "grad"}
    assert ambiguous == 1


@pytest.mark.parametrize(
    "form, reason",
    [
        ("kuća", None),
        ("gradovâ", "mark a long vowel (â), which running text does not write"),
        ("e-mail", "hold a mark that is not a letter (hyphen, apostrophe, dot)"),
        ("taxi", "hold q, w, x or y (foreign names and words)"),
        ("2d", "hold a digit"),
        ("müller", "hold another letter outside the Croatian alphabet"),
    ],
)
def test_what_is_left_out_of_the_gold(form, reason):
    assert quality.drop_reason(form) == reason


@pytest.mark.parametrize(
    "token, normalised",
    [("Kuća,", "kuća"), ("„Grad“", "grad"), ("(datoteke)", "datoteke"), ("e-mail.", "e-mail"), ("...", "")],
)
def test_running_text_tokens_are_matched_lower_cased_without_edge_punctuation(token, normalised):
    assert quality.normalise_token(token) == normalised
