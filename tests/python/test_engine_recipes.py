"""The README's cluster recipes, run as they stand on real local engines:
Spark in local mode with two cores, and a Dask cluster of two worker
processes. Each stems a column of real running text with nulls among it,
and must agree with a plain local map."""

import shutil
import sys
import types

import pytest
from conftest import SHARED, readme_python_block, require, unavailable

import korvel

pytestmark = pytest.mark.thirdparty

ROWS = 120_000


@pytest.fixture(scope="module")
def words():
    corpus = SHARED / "corpus" / "hr-text-tokens.txt"
    if not corpus.is_file():
        unavailable(f"{corpus} is missing")
    tokens = corpus.read_text(encoding="utf-8").split("\n")[:ROWS]
    # A null in every ninth row, the first and the last among them.
    return [None if i % 9 == 0 or i == ROWS - 1 else token for i, token in enumerate(tokens)]


def expected(words):
    return [None if word is None else korvel.stem(word) for word in words]


def recipe(first_line, name):
    """The README's block run as a module of its own. The module cannot be
    imported by name, so the engines send its functions by value, as they
    would a user's script."""
    module = types.ModuleType(name)
    exec(compile(readme_python_block(first_line), f"README.md: {first_line}", "exec"), module.__dict__)
    return module


def nulls_as_none(values):
    pandas = require("pandas")
    return [None if pandas.isna(value) else value for value in values]


def test_spark_recipe(words, monkeypatch):
    require("pandas")
    require("pyarrow")
    sql = require("pyspark.sql")
    if shutil.which("java") is None:
        unavailable("Spark needs Java: apt-get install openjdk-17-jre-headless")
    # The Python workers are this interpreter, which has korvel installed.
    monkeypatch.setenv("PYSPARK_PYTHON", sys.executable)
    monkeypatch.setenv("PYSPARK_DRIVER_PYTHON", sys.executable)
    spark_stems = recipe("# spark_stems.py", "spark_stems")
    spark = (
        sql.SparkSession.builder.master("local[2]")
        .appName("korvel-recipe-test")
        .config("spark.ui.enabled", "false")
        # Everything on loopback: the driver and its executors talk to
        # nothing beyond this machine.
        .config("spark.driver.bindAddress", "127.0.0.1")
        .config("spark.driver.host", "127.0.0.1")
        .config("spark.sql.execution.arrow.pyspark.enabled", "true")
        .getOrCreate()
    )
    try:
        import pandas

        frame = spark.createDataFrame(pandas.DataFrame({"word": pandas.Series(words, dtype=object)}), "word string")
        rows = spark_stems.with_stems(frame).select("word", "stem").collect()
    finally:
        spark.stop()
    assert [row.word for row in rows] == words
    assert [row.stem for row in rows] == expected(words)


def test_dask_recipe(words):
    pandas = require("pandas")
    require("dask.dataframe")
    distributed = require("distributed")
    dask_stems = recipe("# dask_stems.py", "dask_stems")
    import dask.dataframe as dd

    with (
        distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster,
        distributed.Client(cluster),
    ):
        frame = dd.from_pandas(pandas.DataFrame({"word": pandas.Series(words, dtype=object)}), npartitions=8)
        stems = dask_stems.stems_of(frame).compute()
        workers = len(cluster.workers)
    assert workers == 2
    assert nulls_as_none(stems.tolist()) == expected(words)
