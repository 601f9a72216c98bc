"""What the tests of the Python module share: the simulator's defaults and halvane-acquire."""

import csv
import io
import os
import subprocess

import numpy
import pytest

BIN_DIR = os.environ["HALVANE_BIN_DIR"]
ACQUIRE = os.path.join(BIN_DIR, "halvane-acquire")


@pytest.fixture(autouse=True)
def simulator(monkeypatch):
    """Every test starts from the simulator's defaults; the server reads them when created."""
    for name in list(os.environ):
        if name.startswith("HALVANE_SIM_"):
            monkeypatch.delenv(name)


def acquire(*arguments, seed=None, env=None):
    """Runs halvane-acquire; its completed process."""
    environment = dict(os.environ)
    if seed is not None:
        environment["HALVANE_SIM_SEED"] = str(seed)
    environment.update(env or {})
    return subprocess.run([ACQUIRE, *arguments], capture_output=True, text=True,
                          env=environment, timeout=60)


def acquire_measurements(*arguments, seed):
    """halvane-acquire's measurements as a list of (values, wavelengths or None), each channels
    x pixels."""
    run = acquire(*arguments, seed=seed)
    assert run.returncode == 0, run.stderr
    rows = list(csv.DictReader(io.StringIO(run.stdout)))
    numbers = sorted({row.get("measurement", "0") for row in rows}, key=int)
    measurements = []
    for number in numbers:
        taken = [row for row in rows if row.get("measurement", "0") == number]
        channels = [[row for row in taken if row[column] != ""] for column in ("ch1", "ch2")]
        channels = [channel for channel in channels if channel]
        values = numpy.array([[float(row[f"ch{i + 1}"]) for row in channel]
                              for i, channel in enumerate(channels)])
        wavelengths = None
        if taken[0]["wavelength_nm"] != "":
            wavelengths = numpy.array([[float(row["wavelength_nm"]) for row in channel]
                                       for channel in channels])
        measurements.append((values, wavelengths))
    return measurements


def acquire_csv(*arguments, seed):
    """halvane-acquire's first measurement as (values, wavelengths or None), channels x pixels."""
    return acquire_measurements(*arguments, seed=seed)[0]


def message(run):
    """halvane-acquire's one line on stderr without its program name."""
    return run.stderr.strip().removeprefix("halvane-acquire: ")
