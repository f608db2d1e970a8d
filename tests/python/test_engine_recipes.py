"""The cluster recipes (docs/recipes.md), run as they stand on real local engines:
Spark in local mode with two cores (with the pinned pandas and pyspark,
and with the newest), and a Dask cluster of two worker processes. Each
stems a column of real running text with nulls among it, and must agree
with a plain local map."""

import json
import os
import shutil
import subprocess
import sys
import types
from pathlib import Path

import pytest
from conftest import DOES_NOT_APPLY, EMULATED, REPO, corpus_text, python_block, require, unavailable

import korvel

pytestmark = pytest.mark.thirdparty

ROWS = 120_000


@pytest.fixture(scope="module")
def words():
    tokens = corpus_text("hr-text-tokens.txt").split("\n")[:ROWS]
    # A null in every ninth row, the first and the last among them.
    return [None if i % 9 == 0 or i == ROWS - 1 else token for i, token in enumerate(tokens)]


def expected(words):
    return [None if word is None else korvel.stem(word) for word in words]


def recipe(first_line, name):
    """The recipe's block run as a module of its own. The module cannot be
    imported by name, so the engines send its functions by value, as they
    would a user's script."""
    module = types.ModuleType(name)
    exec(compile(python_block(first_line), f"docs: {first_line}", "exec"), module.__dict__)
    return module


def nulls_as_none(values):
    pandas = require("pandas")
    return [None if pandas.isna(value) else value for value in values]


SPARK_DRIVER = """
import json
import os
import pwd
import sys

import pandas
import pyspark
from pyspark.sql import SparkSession

import spark_stems

words = json.loads(open(sys.argv[1], encoding="utf-8").read())
spark = (
    SparkSession.builder.master("local[2]")
    .appName("korvel-recipe-test")
    .config("spark.ui.enabled", "false")
    # Everything on loopback: the driver and its executors talk to nothing
    # beyond this machine.
    .config("spark.driver.bindAddress", "127.0.0.1")
    .config("spark.driver.host", "127.0.0.1")
    .config("spark.sql.execution.arrow.pyspark.enabled", "true")
    .getOrCreate()
)
try:
    # The UDF is pickled by reference to its module, so the workers need
    # the module too, as on a cluster.
    spark.sparkContext.addPyFile(spark_stems.__file__)
    frame = spark.createDataFrame(pandas.DataFrame({"word": pandas.Series(words, dtype=object)}), "word string")
    rows = spark_stems.with_stems(frame).select("word", "stem").collect()
    # A JVM that keeps perf data keeps it in /tmp/hsperfdata_<user>/<its pid>.
    jvm = spark.sparkContext._jvm.java.lang.ProcessHandle.current().pid()
    perf_data = os.path.exists(f"/tmp/hsperfdata_{pwd.getpwuid(os.getuid()).pw_name}/{jvm}")
finally:
    spark.stop()
result = {
    "perf data": perf_data,
    "versions": {"pandas": pandas.__version__, "pyspark": pyspark.__version__},
    "words": [row.word for row in rows],
    "stems": [row.stem for row in rows],
}
open(sys.argv[2], "w", encoding="utf-8").write(json.dumps(result))
"""


def pins(requirements):
    """The versions of pandas and pyspark that a requirements file pins."""
    lines = (REPO / "requirements" / requirements).read_text(encoding="utf-8").splitlines()
    found = dict(line.split("==") for line in lines if line.startswith(("pandas==", "pyspark==")))
    assert set(found) == {"pandas", "pyspark"}, requirements
    return found


@pytest.mark.parametrize("requirements", ["thirdparty.txt", "spark-newest.txt"])
def test_spark_recipe(words, requirements, tmp_path):
    """The recipe as a user runs it: a script started with a venv's python,
    the venv not activated, PYSPARK_PYTHON naming that python, and the
    recipe's module shipped to the workers."""
    if requirements == "thirdparty.txt":
        require("pandas")
        require("pyarrow")
        require("pyspark.sql")
        python = sys.executable
    else:
        if EMULATED:
            # The newest releases are tried once, on the host; emulation
            # runs the recipe with the pinned set.
            pytest.skip(DOES_NOT_APPLY + "the newest pandas and pyspark are tried on the host, not under emulation")
        python = os.environ.get("KORVEL_SPARK_NEWEST_PYTHON")
        if not python:
            unavailable("KORVEL_SPARK_NEWEST_PYTHON is not set: tests/run_python_suite.sh --thirdparty makes that venv")
    if shutil.which("java") is None:
        unavailable("Spark needs Java: apt-get install default-jre-headless")
    (tmp_path / "spark_stems.py").write_text(python_block("# spark_stems.py"), encoding="utf-8")
    (tmp_path / "driver.py").write_text(SPARK_DRIVER, encoding="utf-8")
    (tmp_path / "words.json").write_text(json.dumps(words), encoding="utf-8")
    env = {key: value for key, value in os.environ.items() if key not in ("VIRTUAL_ENV", "PYTHONPATH")}
    venv_bin = str(Path(python).parent)
    env["PATH"] = os.pathsep.join(part for part in env.get("PATH", "").split(os.pathsep) if part != venv_bin)
    env["PYSPARK_PYTHON"] = python
    # Spark looks its host's name up unless told its address, and a machine
    # whose name does not resolve would fail the test; and every JVM of the
    # run would leave /tmp/hsperfdata_<user> behind, outside the run's own
    # temporary folder, without -XX:-UsePerfData.
    env["SPARK_LOCAL_IP"] = "127.0.0.1"
    env["JAVA_TOOL_OPTIONS"] = " ".join(filter(None, [env.get("JAVA_TOOL_OPTIONS"), "-XX:-UsePerfData"]))
    done = subprocess.run(
        [python, "driver.py", "words.json", "result.json"], cwd=tmp_path, env=env, capture_output=True, text=True
    )
    assert done.returncode == 0, done.stderr[-4000:]
    result = json.loads((tmp_path / "result.json").read_text(encoding="utf-8"))
    assert not result["perf data"], "the driver's JVM writes perf data under /tmp"
    assert result["versions"] == pins(requirements)
    assert result["words"] == words
    assert result["stems"] == expected(words)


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
