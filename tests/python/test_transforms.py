"""Absorbance, smoothing, JCAMP-DX files and streams at intervals, against halvane-acquire."""

import csv
import io
import os
import signal
import subprocess
import sys
import textwrap
import time

import numpy
import pytest

import halvane
from conftest import BIN_DIR, acquire, acquire_measurements

HALVES_CALIBRATION = os.path.join(BIN_DIR, "calibration-halves.ini")


def acquire_values(*arguments, seed):
    """halvane-acquire's CSV values as channels x pixels, NaN for an empty field (a gap)."""
    run = acquire(*arguments, seed=seed)
    assert run.returncode == 0, run.stderr
    channels = []
    for row in csv.DictReader(io.StringIO(run.stdout)):
        if row["pixel"] == "0":
            channels.append([])
        text = row["ch1"] if len(channels) == 1 else row["ch2"]
        channels[-1].append(float(text) if text else numpy.nan)
    return numpy.array(channels)


@pytest.fixture
def references(tmp_path):
    """Dark and white references of other noise than the measurement's, as files and as
    halvane-acquire's options; percent then lies around 100 and is 0 now and then."""
    dark_file, white_file = tmp_path / "dark.ref", tmp_path / "white.ref"
    assert acquire("--save-dark", str(dark_file), seed=1).returncode == 0
    assert acquire("--dark", str(dark_file), "--save-white", str(white_file),
                   seed=2).returncode == 0
    return ["--dark", str(dark_file), "--white", str(white_file)]


def percent_measurement(monkeypatch, calibration=None, dark_seed=1):
    """The measurement of seed 3 in percent of the white of seed 2, less the dark of dark_seed."""
    monkeypatch.setenv("HALVANE_SIM_SEED", str(dark_seed))
    with halvane.Spectrometer() as s:
        dark = s.measure()
    monkeypatch.setenv("HALVANE_SIM_SEED", "2")
    with halvane.Spectrometer() as s:
        s.dark = dark
        white = s.measure()
    monkeypatch.setenv("HALVANE_SIM_SEED", "3")
    with halvane.Spectrometer() as s:
        s.calibration = calibration
        s.dark = dark
        s.white = white
        return s.measure()


@pytest.mark.parametrize("options, make", [
    (["--absorbance"], lambda m: m.absorbance()),
    (["--smooth", "5"], lambda m: m.smoothed(5)),
    (["--absorbance", "--smooth", "25"], lambda m: m.absorbance().smoothed(25)),
], ids=["absorbance", "smoothed", "smoothed-absorbance"])
def test_transforms_equal_halvane_acquires_values(monkeypatch, references, options, make):
    expected = acquire_values(*references, *options, seed=3)
    m = make(percent_measurement(monkeypatch))
    numpy.testing.assert_array_equal(m.values, expected)
    assert m.unit == ("absorbance" if "--absorbance" in options else "percent")
    assert m.smoothing == (int(options[-1]) if "--smooth" in options else None)


def test_absorbance_is_a_gap_where_no_light_came(monkeypatch, tmp_path):
    dark_file, white_file = tmp_path / "dark.ref", tmp_path / "white.ref"
    assert acquire("--save-dark", str(dark_file), seed=3).returncode == 0
    assert acquire("--dark", str(dark_file), "--save-white", str(white_file),
                   seed=2).returncode == 0
    expected = acquire_values("--dark", str(dark_file), "--white", str(white_file),
                              "--absorbance", seed=3)
    percent = percent_measurement(monkeypatch, dark_seed=3)
    assert (percent.values == 0).all(), "the dark reference is the measurement itself"
    absorbance = percent.absorbance()
    assert numpy.isnan(absorbance.values).all()
    numpy.testing.assert_array_equal(absorbance.values, expected)
    assert percent.unit == "percent" and percent.smoothing is None, "the original is kept"


def without_date(text):
    return [line for line in text.splitlines() if not line.startswith("##LONGDATE=")]


@pytest.mark.parametrize("options, make, calibration", [
    ([], lambda m: m, None),
    (["--absorbance", "--smooth", "9"], lambda m: m.absorbance().smoothed(9), HALVES_CALIBRATION),
    (["--absorbance", "--resample", "0.5"], lambda m: m.absorbance(), HALVES_CALIBRATION),
], ids=["counts-in-pixels", "smoothed-absorbance-in-nm", "absorbance-resampled"])
def test_save_jcamp_writes_halvane_acquires_file(monkeypatch, tmp_path, references, options,
                                                 make, calibration):
    expected = tmp_path / "acquire.jdx"
    arguments = ["--format", "jcamp", "--output", str(expected), *options]
    if calibration:
        arguments += ["--calibration", calibration]
    if "--absorbance" in options:
        arguments += references
    assert acquire(*arguments, seed=3).returncode == 0
    if "--absorbance" in options:
        m = make(percent_measurement(monkeypatch, calibration))
    else:
        monkeypatch.setenv("HALVANE_SIM_SEED", "3")
        with halvane.Spectrometer() as s:
            m = s.measure()
    written = tmp_path / "python.jdx"
    if "--resample" in options:
        m.save_jcamp(written, resample=float(options[options.index("--resample") + 1]))
    else:
        m.save_jcamp(written)
    text = written.read_bytes().decode("ascii")
    assert without_date(text) == without_date(expected.read_text())
    assert "##LONGDATE=" + m.time.strftime("%Y/%m/%d %H:%M:%S") in text


def test_transform_and_file_errors(tmp_path):
    with halvane.Spectrometer() as s:
        counts = s.measure()
    with pytest.raises(ValueError) as raised:
        counts.absorbance()
    assert str(raised.value) == ("absorbance is made from percent of the white reference; the "
                                 "measurement is in counts.")
    for n in (0, 4, 7, 27):
        with pytest.raises(ValueError, match=f"smoothing {n} is none of 3, 5, 9, 15, 25."):
            counts.smoothed(n)
    with pytest.raises(ValueError, match=r"smoothed already \(3 points\)"):
        counts.smoothed(3).smoothed(5)
    with pytest.raises(halvane.FileError) as raised:
        counts.save_jcamp(tmp_path)
    assert str(raised.value) == (f'Could not write the JCAMP-DX file "{tmp_path}": it is not a '
                                 "regular file")
    with pytest.raises(halvane.FileError, match="Could not create the JCAMP-DX file"):
        counts.save_jcamp(tmp_path / "none" / "m.jdx")


@pytest.mark.parametrize("interval", [0, -1, 1e9, float("nan")])
def test_stream_interval_out_of_range_raises_value_error(interval):
    with halvane.Spectrometer() as s:
        with pytest.raises(ValueError, match="is not a number of seconds from 0.001 to 86400"):
            s.stream(3, interval=interval)
        assert s.measure() is not None


def test_stream_at_intervals_gives_halvane_acquires_measurements_spaced(monkeypatch):
    expected = acquire_measurements("--count", "3", "--interval", "0.3", seed=11)
    monkeypatch.setenv("HALVANE_SIM_SEED", "11")
    with halvane.Spectrometer() as s:
        started = time.monotonic()
        streamed = list(s.stream(3, interval=0.3))
        elapsed = time.monotonic() - started
        assert s.measure() is not None, "the stream has ended"
    assert len(streamed) == 3
    for m, (values, _) in zip(streamed, expected):
        numpy.testing.assert_array_equal(m.values, values)
    assert elapsed >= 0.6, "the third started two intervals after the first"


def test_stream_at_short_intervals_keeps_to_the_grid(monkeypatch):
    """Each measurement arrives about as long after its grid point as the first did after the
    first start; starts timed from the one before would drift, about half a millisecond a start,
    and sweep the whole interval over a hundred. A measurement that ran past its slot on a loaded
    machine moves the next off the grid, so most, not all, are asked to keep to it."""
    monkeypatch.setenv("HALVANE_SIM_PIXELS", "16")
    interval = 0.01
    with halvane.Spectrometer() as s:
        s.integration_ms = 1
        arrivals = [time.monotonic() for _ in s.stream(100, interval=interval)]
    # Within a quarter interval either side of a grid point counted from the first arrival.
    on_grid = [((t - arrivals[0]) / interval + 0.25) % 1 < 0.5 for t in arrivals]
    assert len(arrivals) == 100
    assert sum(on_grid) >= 75, "the starts drifted off the grid"


WAITING = textwrap.dedent("""
    import signal, sys
    signal.signal(signal.SIGINT, signal.default_int_handler)
    import halvane
    with halvane.Spectrometer() as s:
        try:
            for m in s.stream(interval=600):
                print("measured", flush=True)
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
        s.measure()
    print("measured again")
""")


def test_ctrl_c_during_an_interval_wait_raises_keyboard_interrupt_at_once():
    process = subprocess.Popen([sys.executable, "-c", WAITING], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    assert process.stdout.readline() == "measured\n", process.stderr.read()
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=30)
    assert process.returncode == 0, err
    assert out.splitlines() == ["KeyboardInterrupt", "measured again"]
