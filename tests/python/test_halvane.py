"""The Python module on the simulated spectrometer, checked against halvane-acquire."""

import datetime
import os
import sys
import threading
import time

import numpy
import pytest

import halvane

from conftest import BIN_DIR, acquire, acquire_csv, message

HALVES_CALIBRATION = os.path.join(BIN_DIR, "calibration-halves.ini")
SINGLE_CALIBRATION = os.path.join(BIN_DIR, "calibration-single.ini")


def test_devices_are_the_list_of_halvane_acquire(monkeypatch):
    monkeypatch.setenv("HALVANE_SIM_DEVICES", "First,Second")
    listed = acquire("--list")
    assert listed.returncode == 0, listed.stderr
    expected = [tuple(line.split("\t")) for line in listed.stdout.splitlines()]
    assert halvane.devices() == expected
    assert [name for name, _ in expected] == ["First", "Second"]


@pytest.mark.parametrize("thermal, channels", [(False, 2), (True, 1)])
def test_measurement_has_a_row_per_channel_in_counts(thermal, channels):
    with halvane.Spectrometer(thermal=thermal) as s:
        before = datetime.datetime.now()
        m = s.measure()
        after = datetime.datetime.now()
    assert m.values.dtype == numpy.float64
    assert m.values.shape == (channels, 2048 // channels)
    assert m.unit == "counts"
    assert m.wavelengths is None
    assert before <= m.time <= after
    assert m.settings == {"device": "Halvane Simulator", "integration_ms": 1, "averaging": 1,
                          "trigger": "internal", "calibration": None, "dark": False,
                          "white": False}
    assert repr(m).startswith("<halvane.Measurement device='Halvane Simulator' "
                              f"shape=({channels}, {2048 // channels}) unit='counts' time=")


@pytest.mark.parametrize("thermal, integration, averaging, trigger, calibration", [
    (False, 1, 1, "internal", None),
    (False, 7, 3, "internal", HALVES_CALIBRATION),
    (True, 4, 2, "multiple", SINGLE_CALIBRATION),
])
def test_first_measurement_equals_halvane_acquire(monkeypatch, thermal, integration, averaging,
                                                  trigger, calibration):
    arguments = ["--integration", str(integration), "--averaging", str(averaging),
                 "--trigger", trigger]
    if thermal:
        arguments.append("--thermal")
    if calibration:
        arguments += ["--calibration", calibration]
    expected_values, expected_wavelengths = acquire_csv(*arguments, seed=1234)

    monkeypatch.setenv("HALVANE_SIM_SEED", "1234")
    with halvane.Spectrometer(thermal=thermal) as s:
        s.integration_ms = integration
        s.averaging = averaging
        s.trigger = trigger
        if calibration:
            s.calibration = calibration
        m = s.measure()
    numpy.testing.assert_array_equal(m.values, expected_values)
    if calibration:
        numpy.testing.assert_array_equal(m.wavelengths, expected_wavelengths)
        assert m.settings["calibration"] == calibration
    else:
        assert m.wavelengths is None
    assert (m.settings["integration_ms"], m.settings["averaging"], m.settings["trigger"]) == (
        integration, averaging, trigger)


def test_dark_and_white_give_percent_as_halvane_acquire(monkeypatch, tmp_path):
    dark_file, white_file = tmp_path / "dark.ref", tmp_path / "white.ref"
    assert acquire("--save-dark", str(dark_file), seed=1).returncode == 0
    assert acquire("--dark", str(dark_file), "--save-white", str(white_file),
                   seed=2).returncode == 0
    expected_less_dark, _ = acquire_csv("--dark", str(dark_file), seed=3)
    expected_percent, _ = acquire_csv("--dark", str(dark_file), "--white", str(white_file),
                                      seed=3)

    def opened(seed):
        monkeypatch.setenv("HALVANE_SIM_SEED", str(seed))
        return halvane.Spectrometer()

    with opened(1) as s:
        dark = s.measure()
    with opened(2) as s:
        s.dark = dark
        white = s.measure()
    with opened(3) as s:
        s.dark = dark
        less_dark = s.measure()
    with opened(3) as s:
        s.dark = dark
        s.white = white
        assert s.dark and s.white
        percent = s.measure()
    assert less_dark.unit == "counts"
    numpy.testing.assert_array_equal(less_dark.values, expected_less_dark)
    assert percent.unit == "percent"
    assert percent.settings["dark"] and percent.settings["white"]
    numpy.testing.assert_array_equal(percent.values, expected_percent)


def test_references_removed_give_counts_again():
    with halvane.Spectrometer() as s:
        reference = s.measure()
        s.white = reference  # before the dark: the counts hold the dark level's light
        s.dark = reference
        assert s.measure().unit == "percent"
        s.white = None
        s.dark = None
        m = s.measure()
    assert m.unit == "counts"
    assert not m.settings["dark"] and not m.settings["white"]


@pytest.mark.parametrize("setting, value, text", [
    ("integration_ms", 0, "integration_ms 0 is not a whole number from 1 to 2147483647."),
    ("integration_ms", 2**31, "integration_ms 2147483648 is not a whole number from 1 to "
                              "2147483647."),
    ("averaging", 0, "averaging 0 is out of range: 1 to 32768 for this device."),
    ("averaging", 32769, "averaging 32769 is out of range: 1 to 32768 for this device."),
    ("trigger", "sometimes", "trigger sometimes is none of internal, external, multiple."),
])
def test_value_outside_the_setup_bounds_raises_value_error(setting, value, text):
    with halvane.Spectrometer() as s:
        with pytest.raises(ValueError) as raised:
            setattr(s, setting, value)
        assert str(raised.value) == text
        assert (s.integration_ms, s.averaging, s.trigger) == (1, 1, "internal")
        s.averaging = 32768
        assert s.averaging == 32768


# A device not in the list and a list without a usable device are both NoDeviceError: the
# device is not there. A camera server that fails is DeviceError.
@pytest.mark.parametrize("devices, device", [("Halvane Simulator", "nope"), ("TESTPORT", None)])
def test_missing_device_raises_no_device_error(monkeypatch, devices, device):
    monkeypatch.setenv("HALVANE_SIM_DEVICES", devices)
    run = acquire(*(["--device", device] if device else []))
    assert run.returncode != 0
    with pytest.raises(halvane.NoDeviceError) as raised:
        halvane.Spectrometer(device=device)
    assert str(raised.value) == message(run)


def test_camera_server_that_cannot_start_raises_device_error(monkeypatch, tmp_path):
    monkeypatch.setenv("HALVANE_CAMERA_SERVER", str(tmp_path / "missing.so"))
    with pytest.raises(halvane.DeviceError) as raised:
        halvane.devices()
    assert str(raised.value).startswith("Could not start camera server: cannot load ")
    with pytest.raises(halvane.DeviceError):
        halvane.Spectrometer()


def test_simulator_failure_raises_device_error_with_its_text(monkeypatch):
    monkeypatch.setenv("HALVANE_SIM_FAIL", "Measure")
    run = acquire()
    assert run.returncode == 1
    with halvane.Spectrometer() as s:
        with pytest.raises(halvane.DeviceError) as raised:
            s.measure()
    assert str(raised.value) == message(run) == "Simulated failure of Measure"


@pytest.mark.parametrize("content", [None, b"abc\n1\n2\n"])
def test_bad_calibration_file_raises_file_error_with_the_readers_message(tmp_path, content):
    path = tmp_path / "calibration.ini"
    if content is not None:
        path.write_bytes(content)
    run = acquire("--calibration", str(path))
    with halvane.Spectrometer() as s:
        with pytest.raises(halvane.FileError) as raised:
            s.calibration = str(path)
        assert s.calibration is None
        assert s.measure().wavelengths is None
    assert str(raised.value) == message(run)


def test_errors_derive_from_halvane_error():
    for error in (halvane.DeviceError, halvane.FileError, halvane.NoDeviceError):
        assert issubclass(error, halvane.Error)
    assert issubclass(halvane.Error, Exception)


def test_closed_spectrometer_refuses_to_measure():
    s = halvane.Spectrometer()
    s.close()
    s.close()
    with pytest.raises(halvane.Error, match="The spectrometer is closed."):
        s.measure()


def test_other_threads_run_while_the_camera_measures():
    """The interpreter never takes the lock from the main thread here, so the counter runs
    only where measure() lets it go."""
    counted = 0
    done = threading.Event()

    def count():
        nonlocal counted
        while not done.is_set():
            counted += 1
            time.sleep(0)

    interval = sys.getswitchinterval()
    with halvane.Spectrometer() as s:
        s.integration_ms = 300
        counter = threading.Thread(target=count)
        counter.start()
        sys.setswitchinterval(100)
        try:
            before = counted
            s.measure()
            after = counted
        finally:
            sys.setswitchinterval(interval)
            done.set()
            counter.join()
    assert after > before


def test_spectrometer_is_used_from_the_thread_that_opened_it():
    raised = []
    with halvane.Spectrometer() as s:
        def measure():
            try:
                s.measure()
            except halvane.Error as error:
                raised.append(str(error))
        other = threading.Thread(target=measure)
        other.start()
        other.join()
    assert raised == ["A spectrometer is used from the thread that opened it, not from another."]


def test_public_names_have_docstrings():
    things = [halvane]
    for name in dir(halvane):
        if name.startswith("_"):
            continue
        thing = getattr(halvane, name)
        things.append(thing)
        if isinstance(thing, type):
            things += [member for member_name, member in vars(thing).items()
                       if not member_name.startswith("_")]
    assert [thing for thing in things if not getattr(thing, "__doc__", None)] == []
    assert len(things) > 30
