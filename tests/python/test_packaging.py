"""What a new user installs: type information, metadata, and the wheel and
the sdist, each installed into a fresh virtual environment."""

import importlib.metadata
import importlib.util
import re
import shutil
import subprocess
import sys
import tarfile
import textwrap
import zipfile
from pathlib import Path

import pytest
from conftest import REPO, fresh_environment, only_where, pip_into

pytestmark = pytest.mark.packaging

STEM_CHECK = "import korvel; assert korvel.stem('Najljepsih,') == 'ljepš'; print(korvel.__file__)"


def run(*command, cwd=None):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True, cwd=cwd)


def mypy(tmp_path, source):
    checked = tmp_path / "use_korvel.py"
    checked.write_text(textwrap.dedent(source), encoding="utf-8")
    return run(sys.executable, "-m", "mypy", "--strict", "--no-incremental", checked, cwd=tmp_path)


def test_mypy_accepts_correct_calls(tmp_path):
    result = mypy(
        tmp_path,
        """
        import korvel
        from korvel import stem

        first: str = stem("kuca")
        second: str = korvel.stem("kuca", mode="conservative")
        names: list[str] = korvel.__all__
        """,
    )
    assert result.returncode == 0, result.stdout + result.stderr


def test_mypy_reports_a_word_that_is_not_a_str(tmp_path):
    result = mypy(tmp_path, "import korvel\nkorvel.stem(5)\n")
    assert result.returncode == 1
    assert 'Argument 1 to "stem" has incompatible type "int"; expected "str"' in result.stdout


def test_metadata_is_complete():
    metadata = importlib.metadata.metadata("korvel")
    assert metadata["Name"] == "korvel"
    assert metadata["Version"] == importlib.metadata.version("korvel")
    assert metadata["Summary"]
    assert metadata["License-Expression"] == "MIT"
    assert metadata["Author"] == "The korvel project"
    assert metadata["Requires-Python"]
    assert "# korvel" in metadata["Description"]
    classifiers = metadata.get_all("Classifier")
    assert "Programming Language :: Python :: 3.11" in classifiers
    assert "Programming Language :: C++" in classifiers
    assert metadata.get_all("Project-URL") is None
    assert not hasattr(__import__("korvel"), "__version__")


# What the clone's .gitignore keeps out of the sdist, at its top: the
# build outputs, which can be many thousands of files.
BUILD_OUTPUTS = {"build", "dist", ".git"}


@pytest.fixture(scope="module")
def distributions(tmp_path_factory):
    # Built from a copy of the clone without its build outputs: the sdist
    # leaves them out anyway, but the build backend walks every folder
    # first, which in a clone whose build/ holds the test venvs takes
    # longer than the build (minutes under emulation).
    source = tmp_path_factory.mktemp("source") / "korvel"
    shutil.copytree(
        REPO, source, ignore=lambda folder, names: BUILD_OUTPUTS & set(names) if folder == str(REPO) else ()
    )
    out = tmp_path_factory.mktemp("dist")
    result = run(sys.executable, "-m", "build", "--outdir", out, source)
    assert result.returncode == 0, result.stdout[-3000:] + result.stderr[-3000:]
    (wheel,) = out.glob("*.whl")
    (sdist,) = out.glob("*.tar.gz")
    return wheel, sdist


def test_the_sdist_holds_what_a_build_from_scratch_needs(distributions):
    _, sdist = distributions
    with tarfile.open(sdist) as archive:
        names = {Path(name).relative_to(Path(name).parts[0]).as_posix() for name in archive.getnames()}
    for needed in (
        "pyproject.toml",
        "CMakeLists.txt",
        "src/lib.cpp",
        "src/exports.map",
        "src/korvel.pyi",
        "src/data/unicode_case_data.hpp",
        "tools/generate_unicode_case.py",
        "LICENSE",
        "LICENSE-UNICODE",
        "README.md",
        "CHANGELOG.md",
    ):
        assert needed in names, needed


def test_neither_archive_carries_the_test_data(distributions):
    # tests/data is for a clone's tests: the sdist leaves it out, and so
    # the wheel built from it.
    wheel, sdist = distributions
    with tarfile.open(sdist) as archive:
        in_sdist = [name for name in archive.getnames() if "/tests/data/" in name or name.endswith(".xz")]
    with zipfile.ZipFile(wheel) as archive:
        in_wheel = [name for name in archive.namelist() if "tests/" in name or name.endswith((".xz", ".txt", ".json"))]
    assert in_sdist == [] and in_wheel == []


@pytest.mark.parametrize("which", ["wheel", "sdist"])
def test_installs_into_a_fresh_environment_and_stems(distributions, tmp_path, which):
    wheel, sdist = distributions
    environment = tmp_path / "env"
    python = fresh_environment(environment)
    # The sdist is built where it is unpacked, away from the repository and
    # without its tests/data.
    install = pip_into(python, "install", "-q", wheel if which == "wheel" else sdist, cwd=tmp_path)
    assert install.returncode == 0, install.stdout[-3000:] + install.stderr[-3000:]
    check = run(python, "-c", STEM_CHECK, cwd=tmp_path)
    assert check.returncode == 0, check.stderr
    assert str(environment) in check.stdout
    installed = run(python, "-c", "import importlib.metadata as m; print(m.version('korvel'))", cwd=tmp_path)
    assert installed.stdout.strip() == importlib.metadata.version("korvel")
    stubs = list((environment / "lib").glob("python3.*/site-packages/korvel-stubs/__init__.pyi"))
    assert stubs and list((environment / "lib").glob("python3.*/site-packages/korvel.pyi"))


def test_stem_has_no_runtime_docstring_but_the_stub_documents_it():
    import ast

    import korvel

    assert korvel.stem.__doc__ is None  # help() shows the signature alone
    stub = Path(korvel.__file__).with_name("korvel.pyi")
    tree = ast.parse(stub.read_text(encoding="utf-8"))
    (function,) = [node for node in tree.body if isinstance(node, ast.FunctionDef)]
    doc = ast.get_docstring(function)
    for needed in ('"aggressive"', '"conservative"', "any letter case", "TypeError", "UnicodeEncodeError", ">>> stem("):
        assert needed in doc, needed
    assert ast.unparse(function.args.args[1].annotation) == "str"  # any str is valid at run time


@only_where(
    importlib.util.find_spec("_sqlite3") is not None,
    "this CPython has no sqlite3 (the minimal musl build of tools/build_musl_python.sh), and mypy's stubtest"
    " stops on mypy's note that it falls back to a cache without it",
)
def test_stubtest_finds_the_stub_true_to_the_module(tmp_path):
    result = run(sys.executable, "-m", "mypy.stubtest", "korvel", cwd=tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr


def test_every_pinned_package_has_one_version():
    # Each environment installs one file of requirements/; a package that
    # two of them pin must be the same release in both (the Spark recipe's
    # second set, which tries the newest pandas and pyspark, aside).
    pins = {}
    for path in sorted((REPO / "requirements").glob("*.txt")):
        if path.name == "spark-newest.txt":
            continue
        for line in path.read_text(encoding="utf-8").splitlines():
            line = line.split("#")[0].strip()
            if "==" in line:
                name, version = line.split("==")
                name = re.sub(r"\[.*\]", "", name).strip().lower()
                pins.setdefault(name, {})[path.name] = version.strip()
    assert pins
    assert {name: found for name, found in pins.items() if len(set(found.values())) > 1} == {}
