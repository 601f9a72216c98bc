"""save_jcamp's files as jcampconverter reads them: the JCAMP-DX reader behind the web's
spectroscopy tools, at the version tests/jcamp pins, which ./test installs into the build tree."""

import os
import subprocess

import numpy
import pytest

import halvane
from conftest import BIN_DIR

READER = os.path.join(os.path.dirname(__file__), "..", "jcamp", "read-jcamp.mjs")
INSTALLED = os.path.normpath(os.path.join(BIN_DIR, "..", "jcamp"))
HALVES_CALIBRATION = os.path.join(BIN_DIR, "calibration-halves.ini")


def jcampconverter_spectra(path):
    """The spectra jcampconverter finds in the file, as (title, x, y)."""
    assert os.path.isdir(os.path.join(INSTALLED, "node_modules", "jcampconverter")), (
        f"jcampconverter is not installed in {INSTALLED}: ./test installs it")
    run = subprocess.run(["node", READER, INSTALLED, str(path)], capture_output=True, text=True,
                         timeout=60)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    count = int(lines[0].removeprefix("spectra "))
    assert len(lines) == 1 + 3 * count
    spectra = []
    for i in range(1, len(lines), 3):
        x = numpy.array(lines[i + 1].split()[1:], dtype=float)
        y = numpy.array(lines[i + 2].split()[1:], dtype=float)
        spectra.append((lines[i].removeprefix("title "), x, y))
    return spectra


def measured(monkeypatch, calibration=None):
    monkeypatch.setenv("HALVANE_SIM_SEED", "3")
    with halvane.Spectrometer() as s:
        s.calibration = calibration
        return s.measure()


def test_pixel_numbers_are_read_as_measured(monkeypatch, tmp_path):
    m = measured(monkeypatch)
    m.save_jcamp(tmp_path / "m.jdx")
    spectra = jcampconverter_spectra(tmp_path / "m.jdx")
    assert [title for title, _, _ in spectra] == ["Halvane Simulator, channel 1",
                                                  "Halvane Simulator, channel 2"]
    for (_, x, y), values in zip(spectra, m.values):
        numpy.testing.assert_array_equal(x, numpy.arange(len(values)))
        numpy.testing.assert_array_equal(y, values)


def test_wavelengths_are_read_only_on_an_even_grid(monkeypatch, tmp_path):
    """The calibration's wavelengths, as XYPOINTS, give jcampconverter nothing; resampled, each
    channel is its multiples of the step within the channel's range, linear between the
    wavelengths (numpy.interp)."""
    m = measured(monkeypatch, HALVES_CALIBRATION)
    m.save_jcamp(tmp_path / "points.jdx")
    assert jcampconverter_spectra(tmp_path / "points.jdx") == []

    m.save_jcamp(tmp_path / "even.jdx", resample=0.5)
    spectra = jcampconverter_spectra(tmp_path / "even.jdx")
    assert len(spectra) == 2
    for (_, x, y), values, wavelengths in zip(spectra, m.values, m.wavelengths):
        order = numpy.argsort(wavelengths)
        low, high = wavelengths.min(), wavelengths.max()
        numpy.testing.assert_array_equal(
            x, numpy.arange(numpy.ceil(low / 0.5), numpy.floor(high / 0.5) + 1) * 0.5)
        expected = numpy.interp(x, wavelengths[order], values[order])
        numpy.testing.assert_allclose(y, expected, rtol=1e-12)


@pytest.mark.parametrize("step", [0, -1, 0.0005, 101, float("nan")])
def test_a_step_out_of_range_raises_value_error(monkeypatch, tmp_path, step):
    m = measured(monkeypatch, HALVES_CALIBRATION)
    with pytest.raises(ValueError) as raised:
        m.save_jcamp(tmp_path / "m.jdx", resample=step)
    assert str(raised.value).endswith(" is not a step in nm from 0.001 to 100.")
    assert not (tmp_path / "m.jdx").exists()


def test_resampling_without_wavelengths_raises_value_error(monkeypatch, tmp_path):
    with pytest.raises(ValueError, match="the measurement has no wavelengths"):
        measured(monkeypatch).save_jcamp(tmp_path / "m.jdx", resample=1)
    assert not (tmp_path / "m.jdx").exists()
