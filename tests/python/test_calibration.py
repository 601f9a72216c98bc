"""Calibrations from a lamp's lines in the Python module, checked against halvane-acquire."""

import numpy
import pytest

import halvane

from conftest import acquire, message


def measured(monkeypatch, thermal=False, integration=10, seed=5, layout="halves"):
    """One measurement of the simulated lamp."""
    monkeypatch.setenv("HALVANE_SIM_SEED", str(seed))
    monkeypatch.setenv("HALVANE_SIM_LAYOUT", layout)
    with halvane.Spectrometer(thermal=thermal) as s:
        s.integration_ms = integration
        return s.measure()


@pytest.mark.parametrize("thermal, layout, channels", [(False, "halves", 2), (True, "single", 1)])
def test_calibration_of_the_simulated_lamp_is_the_file_of_halvane_acquire(monkeypatch, tmp_path,
                                                                          thermal, layout,
                                                                          channels):
    expected_file = tmp_path / "acquire.ini"
    run = acquire(*(["--thermal"] if thermal else []), "--integration", "10", "--calibrate",
                  str(expected_file), seed=5, env={"HALVANE_SIM_LAYOUT": layout})
    assert run.returncode == 0, run.stderr

    calibration = halvane.calibrate(measured(monkeypatch, thermal, layout=layout), lamp="hg-ar")
    path = tmp_path / "calibration.ini"
    calibration.save(path)
    assert path.read_bytes() == expected_file.read_bytes()
    assert calibration.report == run.stdout
    assert calibration.coefficients.shape == (2, 4)
    assert len(calibration.rms) == channels
    for channel, pixel, wavelength, residual in calibration.lines:
        assert f"channel {channel}: {wavelength:.3f} nm at pixel {pixel:.3f}, " \
               f"residual {residual:.4f} nm\n" in calibration.report
    assert {line[0] for line in calibration.lines} == set(range(1, channels + 1))
    assert repr(calibration).startswith(
        f"<halvane.Calibration lamp='hg-ar' lines={len(calibration.lines)} rms_nm=(")


# A display file's lines clip where its highest values are flat, and its two channels are the
# halves of one detector, as halvane-acquire --from takes them.
def test_calibration_of_a_display_file_is_the_file_of_halvane_acquire(tmp_path):
    lamp = tmp_path / "lamp.txt"
    assert acquire("--integration", "10", "--format", "single", "--output", str(lamp),
                   seed=5).returncode == 0
    expected_file = tmp_path / "acquire.ini"
    run = acquire("--calibrate", str(expected_file), "--from", str(lamp))
    assert run.returncode == 0, run.stderr

    calibration = halvane.calibrate(halvane.read_display_file(lamp))
    calibration.save(str(tmp_path / "calibration.ini"))
    assert (tmp_path / "calibration.ini").read_bytes() == expected_file.read_bytes()
    assert calibration.report == run.stdout


def flat_display_file(path):
    records = b"".join(b"%d,1000.0\n" % pixel for pixel in range(2048))
    path.write_bytes(b"Single\r\n2048\r\nScan 0,   \r\n" + records + b"\r\n")
    return path


def test_flat_spectrum_raises_the_reason_of_halvane_acquire(tmp_path):
    flat = flat_display_file(tmp_path / "flat.txt")
    run = acquire("--calibrate", str(tmp_path / "acquire.ini"), "--from", str(flat))
    assert run.returncode == 1

    with pytest.raises(halvane.CalibrationError) as raised:
        halvane.calibrate(halvane.read_display_file(flat), lamp="neon")
    assert str(raised.value) == message(run) == "channel 1: no lamp lines found (is the lamp on?)."
    assert isinstance(raised.value, halvane.Error)


def test_saturated_lamp_raises_the_reason_of_halvane_acquire(monkeypatch, tmp_path):
    run = acquire("--integration", "500", "--calibrate", str(tmp_path / "acquire.ini"), seed=5)
    assert run.returncode == 1

    with pytest.raises(halvane.CalibrationError) as raised:
        halvane.calibrate(measured(monkeypatch, integration=500))
    assert str(raised.value) == message(run)
    assert str(raised.value).startswith("channel 1: every lamp line is saturated")


def test_unknown_lamp_or_percent_raises_value_error(monkeypatch):
    m = measured(monkeypatch)
    with pytest.raises(ValueError, match=r"^lamp sodium is none of hg-ar, fluorescent, neon\.$"):
        halvane.calibrate(m, lamp="sodium")
    with halvane.Spectrometer() as s:
        s.integration_ms = 10
        s.white = m
        s.dark = m
        percent = s.measure()
    assert percent.unit == "percent"
    with pytest.raises(ValueError, match="needs counts"):
        halvane.calibrate(percent)


@pytest.mark.parametrize("target", ["missing/calibration.ini", "."])
def test_save_that_fails_raises_file_error_with_the_writers_message(monkeypatch, tmp_path,
                                                                     target):
    calibration = halvane.calibrate(measured(monkeypatch))
    path = tmp_path / target
    run = acquire("--integration", "10", "--calibrate", str(path), seed=5)
    assert run.returncode == 1
    with pytest.raises(halvane.FileError) as raised:
        calibration.save(str(path))
    assert str(raised.value) == message(run)


def test_calibration_names_have_docstrings():
    for thing in (halvane.calibrate, halvane.Calibration, halvane.Calibration.coefficients,
                  halvane.Calibration.lines, halvane.Calibration.rms, halvane.Calibration.report,
                  halvane.Calibration.save, halvane.CalibrationError):
        assert thing.__doc__, thing
    assert issubclass(halvane.CalibrationError, halvane.Error)
