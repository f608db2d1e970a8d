#!/usr/bin/env python3
"""Every step of korvel's tests: what each runs, what it needs and which tier
it is in. The README's test command (tests/run_all.sh) runs it.

    python3 tests/steps.py              the host tier
    python3 tests/steps.py --all        the full tier, which CI runs
    python3 tests/steps.py --list       lists the steps, their tiers and needs
    python3 tests/steps.py --all --preparations   names the full tier's preparations
    python3 tests/steps.py --only STEP ...   just those steps (and no others)
    python3 tests/steps.py ... --jobs 1  one step at a time, its output shown as it runs
    python3 tests/steps.py ... -- PYTEST_ARGS   passed to every pytest run

What each tier holds is described once, in CONTRIBUTING.md ("Test tiers");
`--list` gives every step. The order the steps run in is stated here alone,
by each step's `needs`: the scripts make nothing that another step makes,
and one run alone without it names the step to run first.

Two steps run at once (--jobs): one step rarely keeps every core busy (it
waits on downloads, or on its one slowest test file), so two side by side
finish sooner. Each step's
output goes to build/logs/STEP.log, and a failed step's log to the terminal
too; with --jobs 1 the steps run one by one and each one's output goes to
the terminal as it runs. Steps that share something (dist/, a build folder)
say so, and never run at once. A step that fails does not stop the others,
but those that need it do not run.
The run ends with a table of each step's wall and processor time, the steps and tests that
could not run here and why (with CI=true any of them fails the run), and,
when something failed, a last line naming it. It is stdlib-only, so that
any CPython from 3.11 on can run it before a venv exists.
"""

from __future__ import annotations

import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BUILD = ROOT / "build"
LOGS = BUILD / "logs"
NOT_RUN_FILE = BUILD / "not-run.txt"
RESULTS_FILE = BUILD / "steps.json"
IN_CI = os.environ.get("CI") == "true"

# What every C++ build needs, and what the tests read the built library with.
BUILD_PACKAGES = ("g++", "cmake", "ninja-build", "libgtest-dev", "nlohmann-json3-dev", "binutils", "xz-utils")
# What the recipes' tests need beside their pip packages: Java, for Spark.
RECIPE_PACKAGES = ("default-jre-headless",)


@dataclass
class Step:
    name: str
    tier: str  # "host" or "full"
    what: str
    command: list[str]
    packages: tuple[str, ...] = ()  # Debian packages it needs on the host
    needs: tuple[str, ...] = ()  # steps that must have passed first
    # A preparation that waits mostly on the network or the disk: it starts
    # at once, beside the other steps, and those that need it wait for it.
    background: bool = False
    environment: dict[str, str] = field(default_factory=dict)
    # What it shares with other steps, so that two never trip over each
    # other: a step that writes a resource runs alone on it. The one
    # resource read is dist/: a step that reads it takes a copy as it starts,
    # with no writer running, and then holds nothing.
    writes: tuple[str, ...] = ()
    reads: tuple[str, ...] = ()


# Every foreground step reads this; fuzzing writes it, so that it fuzzes
# for its full time with the machine to itself.
MACHINE = "machine"
DIST = "dist"


_output = threading.Lock()


def say(text: str) -> None:
    """One line (or block) to the terminal whole, though steps finish at once."""
    with _output:
        sys.stdout.write(text + "\n")
        sys.stdout.flush()


def sh(*parts: str) -> list[str]:
    return ["bash", *parts]


def interpreters() -> list[tuple[str, str]]:
    """The CPython interpreters that tools/find_pythons.sh finds, oldest
    first, each as (3.N, its path)."""
    found = subprocess.run(
        ["bash", str(ROOT / "tools" / "find_pythons.sh"), "--minors"], capture_output=True, text=True, check=False
    )
    sys.stderr.write(found.stderr)
    return [tuple(line.split(" ", 1)) for line in found.stdout.splitlines()]


def debian_python_packages(python: str, minor: str) -> tuple[str, ...]:
    """Debian's own interpreters need their headers and venv module."""
    if os.path.realpath(python).startswith("/usr/bin/python3."):
        return (f"python{minor}-dev", f"python{minor}-venv")
    return ()


def wheel_step(name: str, what: str, script: str, preparation: str) -> Step:
    """A wheel beside the stable-ABI one, which its preparation makes
    possible: after the wheel step, which starts dist/ afresh."""
    return Step(
        name,
        "full",
        what + " into dist/",
        sh(script),
        packages=BUILD_PACKAGES,
        needs=(preparation, "wheel"),
        writes=(DIST,),
    )


def python_tests(name: str, what: str, suite: list[str], **options) -> Step:
    """The Python tests on one interpreter (tests/run_python_suite.sh): the
    wheel in dist/ that it takes, its corpus stems against the reference."""
    options.setdefault("needs", ("wheel",))
    tier = options.pop("tier", "full")
    return Step(name, tier, what, sh("tests/run_python_suite.sh", *suite), reads=(DIST,), **options)


def all_steps(pythons: list[tuple[str, str]], pytest_args: list[str]) -> list[Step]:
    oldest = pythons[0][1] if pythons else "python3"
    steps = [
        Step(
            "style",
            "full",
            "clang-format and ruff over the tree, changing nothing",
            sh("tools/style.sh", "--check"),
        ),
        Step(
            "figures",
            "full",
            "every figure of the docs redrawn from its JSON, byte for byte as committed",
            sh("tools/figures/draw.sh", "--check"),
        ),
        Step(
            "cpp",
            "host",
            "the C++ unit tests (preset tests: warnings as errors, facts checked)",
            sh("tests/run_cpp_preset.sh", "tests", oldest),
            packages=BUILD_PACKAGES,
        ),
        Step(
            "wheel",
            "host",
            "the x86-64 stable-ABI wheel (cp311-abi3, manylinux_2_17) into dist/, warnings as errors",
            sh("tools/build_wheel_abi3.sh"),
            packages=BUILD_PACKAGES,
            writes=(DIST,),
        ),
    ]
    steps += [
        Step(
            "chroot",
            "full",
            "the Debian testing chroot with CPython 3.14 and 3.15 (root, debootstrap)",
            sh("tools/testing_chroot.sh", "make"),
            packages=("debootstrap",),
            background=True,
        ),
        Step(
            "debian-13-root",
            "full",
            "the Debian 13 root with its compilers and python3, and an ordinary user (root, debootstrap)",
            sh("tools/testing_chroot.sh", "--debian-13", "make"),
            packages=("debootstrap",),
            background=True,
        ),
        Step(
            "python-3.13t-build",
            "full",
            "free-threaded CPython 3.13 built into the cache folder (once)",
            sh("tools/build_free_threaded_python.sh"),
            packages=(
                "build-essential",
                "pkg-config",
                "libssl-dev",
                "zlib1g-dev",
                "libbz2-dev",
                "libffi-dev",
                "liblzma-dev",
                "libsqlite3-dev",
            ),
            background=True,
        ),
        Step(
            "sysroot",
            "full",
            "the arm64 sysroot in the cache folder (once), the cross compiler and qemu",
            sh("tools/aarch64_sysroot.sh", "make"),
            packages=("g++-aarch64-linux-gnu", "qemu-user-static"),
            background=True,
        ),
        wheel_step(
            "wheel-3.13t",
            "the free-threaded 3.13 wheel (cp313-cp313t)",
            "tools/build_wheel_free_threaded.sh",
            "python-3.13t-build",
        ),
        Step(
            "musl-python-build",
            "full",
            "a musl CPython 3.11 built with gcc against Debian's musl 1.2.3 into the cache folder (once)",
            sh("tools/build_musl_python.sh"),
            packages=("gcc", "make", "binutils", "xz-utils"),
            background=True,
        ),
        wheel_step(
            "wheel-musl",
            "the x86-64 musl stable-ABI wheel (cp311-abi3, musllinux_1_2), built with zig's C++,",
            "tools/build_wheel_musl.sh",
            "musl-python-build",
        ),
        wheel_step(
            "wheel-aarch64", "the aarch64 stable-ABI wheel, cross-built,", "tools/build_wheel_aarch64.sh", "sysroot"
        ),
    ]
    for index, (minor, python) in enumerate(pythons):
        suite = ["--thirdparty"] if index == 0 else []
        steps.append(
            python_tests(
                f"python-{minor}",
                f"the Python tests on {minor} ({python})"
                + (", with the third-party recipes" if suite else "")
                + ", the stable-ABI wheel installed",
                [*suite, python, f"build/venv-{minor}", *pytest_args],
                tier="host",
                packages=BUILD_PACKAGES + debian_python_packages(python, minor) + (RECIPE_PACKAGES if suite else ()),
            )
        )
    for minor in ("3.14", "3.15"):
        steps.append(
            python_tests(
                f"python-{minor}",
                f"the Python tests on {minor} in the testing chroot, the stable-ABI wheel installed",
                ["--on", "chroot", f"python{minor}", f"build/venv-{minor}", *pytest_args],
                needs=("chroot", "wheel"),
            )
        )
    steps += [
        Step(
            "debian-13",
            "full",
            "on Debian 13 as an ordinary user: the C++ tests with g++ 14 and g++ 12.4, the fuzz targets with"
            " clang 19, the stable-ABI wheel, and the Python tests on its python3 with that wheel",
            sh("tests/run_debian13.sh", *pytest_args),
            needs=("debian-13-root", "wheel"),  # the wheel's stems are the reference
            reads=(DIST,),
        ),
        python_tests(
            "python-3.13t",
            "the Python tests on free-threaded 3.13, its wheel installed",
            ["made:python-3.13t-build", "build/venv-3.13t", *pytest_args],
            packages=BUILD_PACKAGES,
            needs=("wheel-3.13t", "wheel"),
            # mypy's newest releases need packages that have no free-threaded
            # wheels yet; pip then falls back to a mypy that does not need them.
            environment={"PIP_ONLY_BINARY": "ast-serialize,librt"},
        ),
        python_tests(
            "musl",
            "the Python tests on the musl CPython, its wheel installed, and its corpus stems against the glibc wheel's",
            ["--on", "musl", "made:musl-python-build", "build/venv-musl", *pytest_args],
            packages=BUILD_PACKAGES,
            needs=("wheel-musl", "wheel"),
        ),
        Step(
            "aarch64-cpp",
            "full",
            "the C++ unit tests, cross-built for aarch64, under qemu",
            sh("tests/run_aarch64.sh"),
            packages=BUILD_PACKAGES,
            needs=("sysroot", "wheel-aarch64"),
            reads=(DIST,),
        ),
        python_tests(
            "aarch64-python",
            "the Python tests with the recipes on the emulated aarch64 CPython 3.11, its wheel installed",
            ["--thirdparty", "--on", "qemu", "--no-stems", "python3.11", "build/venv-aarch64", *pytest_args],
            needs=("aarch64-cpp", "wheel-aarch64", "wheel"),
        ),
        python_tests(
            "aarch64-stems",
            "the corpus stems on aarch64, both modes, against the x86-64 wheel's",
            ["--on", "qemu", "--stems-only", "python3.11", "build/venv-aarch64"],
            needs=("aarch64-python", "wheel"),
        ),
        Step(
            "scalar",
            "full",
            "the C++ unit tests with the fast path's scalar form (preset scalar)",
            sh("tests/run_cpp_preset.sh", "scalar", oldest),
            packages=BUILD_PACKAGES,
        ),
        Step(
            "asan",
            "full",
            "the C++ tests, then the Python tests, under AddressSanitizer and UndefinedBehaviorSanitizer",
            sh("tests/sanitizers.sh", "asan"),
            packages=BUILD_PACKAGES,
            writes=("build/venv-sanitizers",),
        ),
        Step(
            "tsan",
            "full",
            "the C++ tests under ThreadSanitizer",
            sh("tests/sanitizers.sh", "tsan"),
            packages=BUILD_PACKAGES,
            writes=("build/venv-sanitizers",),
        ),
        Step(
            "fuzz",
            "full",
            "libFuzzer on the C++ pipeline and atheris on korvel.stem, 60 s each",
            sh("tests/fuzz.sh", "60"),
            packages=("clang", "libclang-rt-dev", "cmake", "ninja-build"),
            writes=(MACHINE,),  # so that it fuzzes its full time on every core
        ),
        Step(
            "bench",
            "full",
            "one short pass of the benchmarks on the committed sample (a smoke run, not a measurement)",
            sh("bench/run.sh"),
            packages=BUILD_PACKAGES + ("libbenchmark-dev", "libstemmer-dev"),
            environment={"KORVEL_BENCH_QUICK": "1"},
            writes=("build/bench",),  # its build, its venv and build/bench-data
        ),
        Step(
            "profile",
            "full",
            "the per-stage instruction profile (callgrind) on the committed sample",
            sh("bench/profile.sh"),
            packages=BUILD_PACKAGES + ("valgrind", "libbenchmark-dev", "libstemmer-dev"),
            writes=("build/bench",),  # its build, its venv and build/bench-data
        ),
        Step(
            "instructions",
            "full",
            "korvel.stem's instructions a token from Python beside the floors (callgrind) on the committed sample",
            sh("bench/count_instructions.sh", "--utf8", "cached"),
            packages=BUILD_PACKAGES + ("valgrind", "libbenchmark-dev", "libstemmer-dev"),
            writes=("build/bench",),  # its build, its venv and build/bench-data
        ),
        Step(
            "threads",
            "full",
            "thread scaling on free-threaded 3.13, on the committed sample (a smoke run, not a measurement)",
            ["build/venv-3.13t/bin/python", "bench/threads.py", "bench/data/hr-sample-tokens.txt", "--copies", "1"],
            needs=("python-3.13t",),
        ),
    ]
    # The order they run in: what needs no preparation first, so that the
    # preparations have made the chroot, the sysroot, the musl CPython and
    # 3.13t by the time the steps that need them come.
    late = ["wheel-musl", "musl"]
    late += ["wheel-aarch64", "aarch64-cpp", "aarch64-python", "aarch64-stems", "python-3.14", "python-3.15"]
    late += ["wheel-3.13t", "python-3.13t", "threads"]
    return sorted(steps, key=lambda step: late.index(step.name) + 1 if step.name in late else 0)


# The steps that others wait for, longest chain first: where steps run side
# by side, these start as soon as they can.
CHAINS = ["wheel", "wheel-aarch64", "aarch64-cpp", "aarch64-python", "aarch64-stems"]
CHAINS += ["wheel-3.13t", "python-3.13t", "threads", "wheel-musl", "musl"]


# --- running


@dataclass
class Outcome:
    name: str
    status: str  # "passed", "failed", "not run" (here), "blocked" (a step it needs failed)
    seconds: float = 0.0
    note: str = ""
    who: str = ""
    # The processor time of the step's processes, user and system: on a
    # machine of N cores the run cannot take less than the sum over N.
    cpu_seconds: float = 0.0


class Runner:
    def __init__(self, steps: list[Step], covered: dict[str, Outcome], jobs: int = 1):
        self.steps = steps
        self.jobs = jobs
        self.by_name = {step.name: step for step in steps}
        self.outcomes: dict[str, Outcome] = dict(covered)
        self.done: dict[str, threading.Event] = {step.name: threading.Event() for step in steps}
        for name in covered:
            if name in self.done:
                self.done[name].set()
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        self.copying: set[str] = set()  # started, their copy of dist/ not yet taken

    def status_of(self, name: str) -> str:
        if name not in self.by_name and name not in self.outcomes:
            return "absent"
        if name in self.done:
            self.done[name].wait()
        return self.outcomes[name].status

    def run_step(self, step: Step, echo: bool) -> None:
        if step.name in self.outcomes:
            return
        for need in step.needs:
            status = self.status_of(need)
            if status == "absent":
                continue  # not selected: what it makes must already be there
            if status == "not run":
                # What it needs cannot be had here: neither can it.
                reason = f"{need} could not run here"
                with open(NOT_RUN_FILE, "a", encoding="utf-8") as out:
                    out.write(f"step {step.name}: {reason}\n")
                self.finish(Outcome(step.name, "not run", note=f"{need} not run"))
                return
            if status != "passed":
                self.finish(Outcome(step.name, "blocked", note=f"{need} {status}"))
                return
        LOGS.mkdir(parents=True, exist_ok=True)
        log_path = LOGS / f"{step.name}.log"
        not_run_before = NOT_RUN_FILE.stat().st_size if NOT_RUN_FILE.exists() else 0
        if echo:
            say(f"\n===== {step.name}: {step.what}")
        else:
            say(f"===== {step.name} started beside the others: {step.what} (log: {log_path})")
        environment = {**os.environ, **step.environment}
        if DIST in step.reads:
            environment.update(self.copy_of_dist(step))
        start = time.monotonic()
        with open(log_path, "w", encoding="utf-8", errors="replace") as log:
            log.write(f"$ {shlex.join(step.command)}\n")
            process = subprocess.Popen(
                step.command,
                cwd=ROOT,
                env=environment,
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT,
                text=True,
                errors="replace",
            )
            assert process.stdout is not None
            for line in process.stdout:
                log.write(line)
                log.flush()  # a step run beside others can be followed in its log
                if echo:
                    sys.stdout.write(line)
                    sys.stdout.flush()
            # wait4, for the processor time of the step and of every
            # process under it that was waited for.
            _, wait_status, usage = os.wait4(process.pid, 0)
            code = process.returncode = os.waitstatus_to_exitcode(wait_status)
        seconds = time.monotonic() - start
        cpu_seconds = usage.ru_utime + usage.ru_stime
        not_run_after = NOT_RUN_FILE.stat().st_size if NOT_RUN_FILE.exists() else 0
        if code != 0:
            note = f"exit {code}, log: {log_path.relative_to(ROOT)}"
            outcome = Outcome(step.name, "failed", seconds, note, cpu_seconds=cpu_seconds)
            if not echo:
                # Its whole log, at once, so that it does not mix with another's.
                log_text = log_path.read_text(encoding="utf-8", errors="replace")
                say(f"----- {step.name} failed; its log ({log_path}):\n{log_text}")
        elif not_run_after > not_run_before:
            outcome = Outcome(step.name, "not run", seconds, "see 'Not run here' below", cpu_seconds=cpu_seconds)
        else:
            outcome = Outcome(step.name, "passed", seconds, cpu_seconds=cpu_seconds)
        self.finish(outcome)
        say(f"===== {step.name}: {outcome.status} in {seconds:.0f} s ({cpu_seconds:.0f} s of processor)")

    def copy_of_dist(self, step: Step) -> dict[str, str]:
        """The step's own copy of dist/ (modification times kept, which
        tell a wheel as new as the sources) and the wheel steps that made
        it, for the tests that check the set of wheels there."""
        copy = BUILD / "dist-of" / step.name
        shutil.rmtree(copy, ignore_errors=True)
        copy.mkdir(parents=True)
        with self.lock:
            for wheel in sorted((ROOT / "dist").glob("*.whl")):
                shutil.copy2(wheel, copy)
            built = [
                name
                for name, outcome in self.outcomes.items()
                if name.startswith("wheel") and outcome.status == "passed"
            ]
            self.copying.discard(step.name)
            self.changed.notify_all()
        environment = {"KORVEL_DIST": str(copy)}
        # (None passed, as when --only leaves them out: the test then checks
        # only that dist/ holds no wheel of another kind.)
        if built:
            environment["KORVEL_WHEEL_STEPS"] = " ".join(sorted(built))
        return environment

    def finish(self, outcome: Outcome) -> None:
        with self.lock:
            self.outcomes[outcome.name] = outcome
            # Set before the scheduler wakes, so that it sees the step done.
            self.done[outcome.name].set()
            self.changed.notify_all()
        if outcome.status in ("blocked", "not run") and not outcome.seconds:
            say(f"===== {outcome.name}: {outcome.status} ({outcome.note})")

    def run(self) -> None:
        threads = []
        for step in self.steps:
            if step.background:
                thread = threading.Thread(target=self.run_step, args=(step, False), daemon=True)
                thread.start()
                threads.append(thread)
        foreground = [step for step in self.steps if not step.background]
        if self.jobs > 1:
            # Side by side, a step that waits holds no place, so the heads
            # of the longest chains go first, the emulated ones before all.
            # A step that takes the whole machine goes last: anywhere else
            # it keeps every step after it waiting until all that runs has
            # ended, which can be one long step alone on the machine.
            chains = [name for name in CHAINS if name in self.by_name]
            foreground.sort(
                key=lambda step: (
                    MACHINE in step.writes,
                    chains.index(step.name) if step.name in chains else len(chains),
                )
            )
        if self.jobs <= 1:
            for step in foreground:
                self.run_step(step, True)
        else:
            threads += self.run_side_by_side(foreground)
        for thread in threads:
            thread.join()

    def run_side_by_side(self, pending: list[Step]) -> list[threading.Thread]:
        """Runs up to self.jobs steps at once, each logging to its own file:
        the first in order whose needs have finished and whose resources are
        free starts when a place is free."""
        running: dict[str, Step] = {}
        threads = []

        def run(step: Step) -> None:
            try:
                self.run_step(step, False)
            finally:
                with self.lock:
                    running.pop(step.name, None)
                    self.copying.discard(step.name)
                    self.changed.notify_all()

        with self.lock:
            while pending:
                step = self.next_to_start(pending, running)
                if step is None:
                    self.changed.wait()
                    continue
                pending.remove(step)
                running[step.name] = step
                if DIST in step.reads:
                    self.copying.add(step.name)
                thread = threading.Thread(target=run, args=(step,), daemon=True)
                thread.start()
                threads.append(thread)
        return threads

    def next_to_start(self, pending: list[Step], running: dict[str, Step]) -> Step | None:
        if len(running) >= self.jobs:
            return None
        held_written = {name for step in running.values() for name in step.writes}
        held_read = {MACHINE} if running else set()
        if self.copying:
            held_read.add(DIST)
        # A step held back only by a resource keeps it for itself: later
        # steps do not take it first, so that a writer is not starved by
        # readers that keep coming.
        kept_written: set[str] = set()
        kept_read: set[str] = set()
        for step in pending:
            if any(need in self.done and not self.done[need].is_set() for need in step.needs):
                continue  # it waits for what it needs, holding no place
            writes, reads = set(step.writes), set(step.reads) | ({MACHINE} - set(step.writes))
            blocked = writes & (held_written | held_read | kept_written | kept_read)
            blocked |= reads & (held_written | kept_written)
            if not blocked:
                return step
            kept_written |= writes
            kept_read |= reads
        return None


def table(outcomes: list[Outcome]) -> str:
    lines = ["| step | result | wall time | processor | note |", "| --- | --- | ---: | ---: | --- |"]
    for outcome in outcomes:
        who = f" (as {outcome.who})" if outcome.who else ""
        lines.append(
            f"| {outcome.name}{who} | {outcome.status} | {clock(outcome.seconds)} | {clock(outcome.cpu_seconds)} "
            f"| {outcome.note} |"
        )
    return "\n".join(lines)


def clock(seconds: float) -> str:
    minutes, seconds = divmod(round(seconds), 60)
    return f"{minutes}:{seconds:02d}"


# Installed without their recommended packages: qemu-user-static recommends
# binfmt-support, which would register handlers on the host.
NO_RECOMMENDS = ("g++-aarch64-linux-gnu", "qemu-user-static")


def install_packages(steps: list[Step]) -> bool:
    packages = list(dict.fromkeys(package for step in steps for package in step.packages))
    lean = [package for package in packages if package in NO_RECOMMENDS]
    packages = [package for package in packages if package not in NO_RECOMMENDS]
    for options, names in (([], packages), (["--no-install-recommends"], lean)):
        if not names:
            continue
        print("===== Debian packages: " + " ".join(names), flush=True)
        command = ["bash", "tools/install_debian_packages.sh", *options, *names]
        if subprocess.run(command, cwd=ROOT, check=False).returncode != 0:
            return False
    return True


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0], add_help=True)
    parser.add_argument("--all", action="store_true", help="the full tier (CI's)")
    parser.add_argument("--list", action="store_true", help="list the steps and stop")
    parser.add_argument("--packages", action="store_true", help="print the Debian packages the tier needs and stop")
    parser.add_argument(
        "--preparations", action="store_true", help="print the tier's preparations (made once, in the cache) and stop"
    )
    parser.add_argument("--only", nargs="+", metavar="STEP", help="run just these steps")
    parser.add_argument(
        "--covered",
        type=Path,
        metavar="STEPS_JSON",
        help="a run's build/steps.json (another user's, say): the steps it passed are not run again",
    )
    parser.add_argument(
        "--jobs",
        type=int,
        default=2,
        metavar="N",
        help="steps run at once (default 2; 1 runs them one by one, each shown as it runs)",
    )
    parser.add_argument("--covered-by", default="another run", help="who ran the --covered steps, for the table")
    parser.add_argument("pytest_args", nargs="*", help="after --: passed to every pytest run")
    arguments = parser.parse_args()

    pythons = interpreters()
    if not pythons:
        return 1  # find_pythons.sh has said why
    steps = all_steps(pythons, arguments.pytest_args)
    if arguments.only:
        unknown = sorted(set(arguments.only) - {step.name for step in steps})
        if unknown:
            parser.error(f"no such step: {', '.join(unknown)} (see --list)")
        steps = [step for step in steps if step.name in arguments.only]
    elif not arguments.all:
        steps = [step for step in steps if step.tier == "host"]

    if arguments.list:
        for step in steps:
            needs = f"; needs {', '.join(step.needs)}" if step.needs else ""
            packages = f"; Debian: {' '.join(step.packages)}" if step.packages else ""
            print(f"{step.name:20} {step.tier:4}  {step.what}{needs}{packages}")
        return 0
    if arguments.preparations:
        print(" ".join(step.name for step in steps if step.background))
        return 0
    if arguments.packages:
        print(" ".join(dict.fromkeys(package for step in steps for package in step.packages)))
        return 0

    covered: dict[str, Outcome] = {}
    if arguments.covered:
        previous = json.loads(arguments.covered.read_text(encoding="utf-8"))
        for entry in previous["steps"]:
            if entry["status"] == "passed":
                covered[entry["name"]] = Outcome(**{**entry, "who": arguments.covered_by})

    BUILD.mkdir(exist_ok=True)
    NOT_RUN_FILE.write_text("", encoding="utf-8")
    os.environ["KORVEL_NOT_RUN_FILE"] = str(NOT_RUN_FILE)

    started = time.monotonic()
    if not install_packages([step for step in steps if step.name not in covered]):
        print("FAILED: the Debian packages above are missing (see the apt-get line)", file=sys.stderr)
        return 1
    runner = Runner(steps, covered, arguments.jobs)
    runner.run()
    outcomes = [runner.outcomes[step.name] for step in steps]
    RESULTS_FILE.write_text(
        json.dumps({"steps": [outcome.__dict__ for outcome in outcomes]}, indent=1) + "\n", encoding="utf-8"
    )

    print("\n===== steps")
    print(table(outcomes))
    elapsed = time.monotonic() - started
    line = f"took {int(elapsed // 60)} min {int(elapsed % 60)} s; build/ holds {disk_use(BUILD)}"
    print(line)
    not_run = [line for line in NOT_RUN_FILE.read_text(encoding="utf-8").splitlines() if line]
    failed = [outcome for outcome in outcomes if outcome.status in ("failed", "blocked")]
    if not_run:
        print("Not run here: " + "; ".join(not_run))
    elif not failed:
        print("Everything ran.")
    if not arguments.all and not arguments.only:
        print("The full tier, as CI runs it (root, about 3 GB more of disk): bash tests/run_all.sh --all")
    # What went to standard output comes first, so that the line naming a
    # failure is the last, where both streams go to one log.
    sys.stdout.flush()
    if failed:
        names = ", ".join(f"{outcome.name} ({outcome.note})" for outcome in failed)
        print(f"FAILED: {names}", file=sys.stderr)
        return 1
    if not_run and IN_CI:
        print("FAILED: with CI=true everything must run", file=sys.stderr)
        return 1
    return 0


def disk_use(path: Path) -> str:
    if not shutil.which("du"):
        return "?"
    used = subprocess.run(["du", "-sh", str(path)], capture_output=True, text=True, check=False).stdout.split()
    return f"{used[0]}B" if used else "?"


if __name__ == "__main__":
    sys.exit(main())
