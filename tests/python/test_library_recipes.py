"""The recipes (docs/recipes.md and the README) for the libraries users already have, run as they
stand: each recipe is saved under its own name and imported, as a user's
module would be, and must agree with a plain local map over real tokens."""

import importlib
import pickle
import re
import subprocess
import sys

import pytest
from conftest import REPO, corpus_text, python_block, require

import korvel

pytestmark = pytest.mark.thirdparty


@pytest.fixture(scope="module")
def tokens():
    words = corpus_text("hr-text-tokens.txt").split("\n")[:50_000]
    return words + ["Najljepsih,", "kuca", "NAJVIŠE", "e-mail", ""]


@pytest.fixture(scope="module")
def recipes(tmp_path_factory):
    """Imports a recipe of the pages, by the file name in its first line."""
    folder = tmp_path_factory.mktemp("recipes")
    sys.path.insert(0, str(folder))

    def load(name):
        (folder / f"{name}.py").write_text(python_block(f"# {name}.py"), encoding="utf-8")
        return importlib.import_module(name)

    yield load
    sys.path.remove(str(folder))


def with_nulls(words, null):
    return [null if i % 11 == 0 else word for i, word in enumerate(words)]


def test_pandas(recipes, tokens):
    pandas = require("pandas")
    recipe = recipes("pandas_stems")
    words = pandas.Series(with_nulls(tokens, float("nan")), dtype=object)
    stems = recipe.stem_series(words)
    assert [None if pandas.isna(s) else s for s in stems] == [None if pandas.isna(w) else korvel.stem(w) for w in words]
    with pytest.raises(TypeError, match="'float' object cannot be converted"):
        words.map(korvel.stem)  # what the recipe avoids


def test_polars(recipes, tokens):
    polars = require("polars")
    recipe = recipes("polars_stems")
    frame = polars.DataFrame({"word": with_nulls(tokens, None)}, schema={"word": polars.String})
    result = recipe.with_stems(frame)
    assert result.schema["stem"] == polars.String
    assert result["stem"].to_list() == [None if w is None else korvel.stem(w) for w in frame["word"].to_list()]


def test_scikit_learn(recipes, tokens):
    require("sklearn")
    recipe = recipes("sklearn_stems")
    documents = [" ".join(tokens[i : i + 40]) for i in range(0, len(tokens), 40)]
    vectorizer = recipe.make_vectorizer()
    matrix = vectorizer.fit_transform(documents)
    expected = {korvel.stem(word) for text in documents for word in recipe.WORD.findall(text)}
    assert set(vectorizer.get_feature_names_out()) == expected
    # The fitted vectorizer pickles and gives the same matrix back.
    again = pickle.loads(pickle.dumps(vectorizer))
    assert abs(again.transform(documents) - matrix).max() < 1e-12


def test_nltk(recipes, tokens):
    require("nltk")
    recipe = recipes("nltk_stems")
    from nltk.stem.api import StemmerI

    stemmer = recipe.KorvelStemmer()
    assert isinstance(stemmer, StemmerI)
    assert list(map(stemmer.stem, tokens)) == list(map(korvel.stem, tokens))


def test_spacy_and_a_saved_pipeline(recipes, tokens, tmp_path):
    require("spacy")
    recipe = recipes("spacy_stems")
    nlp = recipe.make_pipeline()
    text = " ".join(tokens[:3000])
    doc = nlp(text)
    assert [token._.korvel_stem for token in doc] == [korvel.stem(token.text) for token in doc]

    saved = tmp_path / "pipeline"
    nlp.to_disk(saved)
    load = "import spacy, sys\n{}nlp = spacy.load(sys.argv[1])\n"
    load += "print([t._.korvel_stem for t in nlp('Najljepsih kuca')])"
    folder = str(sys.modules["spacy_stems"].__file__).rsplit("/", 1)[0]
    registered = subprocess.run(
        [sys.executable, "-c", load.format(f"sys.path.insert(0, {folder!r}); import spacy_stems\n"), saved],
        capture_output=True,
        text=True,
    )
    assert registered.returncode == 0, registered.stderr
    assert registered.stdout.strip() == str(["ljepš", "kuć"])
    unregistered = subprocess.run([sys.executable, "-c", load.format(""), saved], capture_output=True, text=True)
    assert unregistered.returncode != 0
    assert "Can't find factory for 'korvel_stemmer'" in unregistered.stderr


def test_the_tokenizer(recipes):
    recipe = recipes("words_and_stems")
    text = "Najljepsih, kuca (datoteke) je e-mail: www.index.hr „Grad“ 2.3."
    words = ["Najljepsih", "kuca", "datoteke", "je", "e-mail", "www", "index", "hr", "Grad", "2", "3"]
    assert recipe.words(text) == words
    assert recipe.stems(text) == [korvel.stem(word) for word in recipe.words(text)]


def test_stemming_distinct_tokens_once(recipes, tokens):
    polars = require("polars")
    recipe = recipes("distinct_stems")
    repeated = tokens * 3
    assert recipe.stem_all(repeated) == list(map(korvel.stem, repeated))
    frame = polars.DataFrame({"word": with_nulls(repeated, None)}, schema={"word": polars.String})
    result = recipe.with_stems_of_distinct(frame)
    assert result["word"].to_list() == frame["word"].to_list()
    assert result["stem"].to_list() == [None if w is None else korvel.stem(w) for w in frame["word"].to_list()]


def test_folding_before_stemming(recipes, tokens):
    require("Stemmer")
    recipe = recipes("folded_stems")
    sys.path.insert(0, str(REPO / "bench"))
    try:
        import quality
    finally:
        sys.path.remove(str(REPO / "bench"))
    assert recipe.fold("Čašu ćevapa, ŠUMA i Đurđevac!") == "Casu cevapa, SUMA i Djurdjevac!"
    # The recipe folds as the measured "fold then" methods did.
    assert list(map(recipe.fold, tokens)) == list(map(quality.strip_diacritics, tokens))
    # A text and its plain-ASCII typing give the same stems, with either
    # stemmer, where plain Snowball parts them.
    text = " ".join(tokens[:5000])
    typed = quality.strip_diacritics(text)
    for stems in (recipe.snowball_stems, recipe.korvel_stems):
        assert stems(text) == stems(typed)
    assert recipe.snowball_stems("Kuća kuca") == ["kuc", "kuc"]
    assert recipe.SNOWBALL.stemWords(["kuća", "kuca"]) == ["kuć", "kuc"]  # what folding avoids
    assert recipe.korvel_stems("Kuća, kuca") == [korvel.stem("kuca")] * 2
    assert recipe.snowball_stems("KUĆA Kuće") == recipe.snowball_stems("kuca kuce")  # Snowball needs lower case


def test_ranked_search_with_bm25s(recipes, tokens):
    require("bm25s")
    recipe = recipes("bm25s_search")
    words = tokens[:6000]
    documents = [" ".join(words[start : start + 50]) for start in range(0, len(words) - 49, 50)]
    index = recipe.make_index(documents)
    stems = [{korvel.stem(word) for word in re.findall(recipe.WORD, text.lower())} for text in documents]
    queries = sorted({word for text in documents for word in re.findall(recipe.WORD, text.lower())})[::97]
    assert len(queries) > 20
    for query in queries:
        found = recipe.search(index, query)
        holding = {number for number, held in enumerate(stems) if korvel.stem(query) in held}
        numbers = [number for number, _ in found]
        # Only documents that share the query's stem, best first, and all
        # of them when they are ten or fewer.
        assert set(numbers) <= holding and len(numbers) == min(10, len(holding)), query
        assert [score for _, score in found] == sorted((score for _, score in found), reverse=True)
        # Typed without its diacritics, the query finds the same documents.
        typed = query.translate(str.maketrans("čćšž", "ccsz")).replace("đ", "dj")
        if korvel.stem(typed) == korvel.stem(query):
            assert recipe.search(index, typed) == found, query
    assert recipe.search(index, "qqqq") == []
    assert len(recipe.search(index, documents[0].split()[0], k=500)) <= len(documents)
