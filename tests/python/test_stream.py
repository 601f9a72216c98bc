"""Continuous runs, Ctrl+C and the thermal detector's gain, on the simulator and on a camera
server that writes down every call."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import numpy
import pytest

import halvane
from conftest import ACQUIRE, acquire_measurements

RECORDING = os.environ["HALVANE_RECORDING_MODULE"]


def recording_env(log, measure_ms=None):
    """The environment of a process on the recording camera server, writing its calls to log."""
    environment = dict(os.environ, HALVANE_CAMERA_SERVER=RECORDING, HALVANE_RECORD_LOG=str(log))
    if measure_ms is not None:
        environment["HALVANE_RECORD_MEASURE_MS"] = str(measure_ms)
    return environment


def acquire_calls(tmp_path, *arguments):
    """The calls halvane-acquire sends to the recording camera server for the arguments."""
    log = tmp_path / "acquire.log"
    run = subprocess.run([ACQUIRE, *arguments], capture_output=True, text=True, timeout=60,
                         env=recording_env(log), cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    return log.read_text().splitlines()


def from_last_measure(calls):
    """The calls from the last Measure on, up to the device's close."""
    start = len(calls) - 1 - calls[::-1].index("Measure(FakeSpec)")
    end = calls.index("CloseDevice(FakeSpec)") if "CloseDevice(FakeSpec)" in calls[start:] \
        else len(calls)
    return calls[start:end]


def test_stream_of_count_gives_halvane_acquires_measurements_then_ends(monkeypatch):
    expected = acquire_measurements("--count", "4", "--integration", "2", seed=77)
    monkeypatch.setenv("HALVANE_SIM_SEED", "77")
    with halvane.Spectrometer() as s:
        s.integration_ms = 2
        streamed = list(s.stream(count=4))
        after = s.measure()
    assert len(streamed) == 4
    for m, (values, _) in zip(streamed, expected):
        numpy.testing.assert_array_equal(m.values, values)
    times = [m.time for m in streamed] + [after.time]
    assert times == sorted(times)


def test_leaving_the_loop_stops_the_run_with_the_thermal_end_code(monkeypatch, tmp_path):
    log = tmp_path / "calls.log"
    monkeypatch.setenv("HALVANE_CAMERA_SERVER", RECORDING)
    monkeypatch.setenv("HALVANE_RECORD_LOG", str(log))
    with halvane.Spectrometer(thermal=True) as s:
        for taken, m in enumerate(s.stream(), start=1):
            if taken == 3:
                break
        calls = log.read_text().splitlines()
        assert s.measure().values.shape == (1, 8)
    assert calls.count("Measure(FakeSpec)") >= 3
    # The run ends as a single measurement's does: the last cycle read, then the end code.
    assert from_last_measure(calls) == from_last_measure(acquire_calls(tmp_path, "--thermal"))


def test_closing_a_stream_ends_it_and_a_new_one_can_start():
    with halvane.Spectrometer() as s:
        with s.stream() as stream:
            next(stream)
        assert list(stream) == []
        assert len(list(s.stream(2))) == 2


@pytest.mark.parametrize("operation", [
    lambda s: s.measure(),
    lambda s: s.stream(1),
    lambda s: setattr(s, "integration_ms", 5),
    lambda s: setattr(s, "averaging", 2),
    lambda s: setattr(s, "trigger", "external"),
    lambda s: setattr(s, "calibration", None),
    lambda s: setattr(s, "dark", None),
])
def test_a_running_stream_refuses_other_operations(operation):
    with halvane.Spectrometer() as s:
        stream = s.stream()
        next(stream)
        with pytest.raises(halvane.Error) as raised:
            operation(s)
        assert str(raised.value) == ("The spectrometer is streaming: end the stream (break out "
                                     "of its loop, or close it) first.")
        stream.close()
        s.integration_ms = 5
        assert s.integration_ms == 5


@pytest.mark.parametrize("count", [0, -1])
def test_stream_count_below_one_raises_value_error(count):
    with halvane.Spectrometer() as s:
        with pytest.raises(ValueError, match=f"count {count} is not a whole number of at least 1"):
            s.stream(count)
        assert s.measure() is not None


def test_stream_device_failure_raises_device_error(monkeypatch):
    monkeypatch.setenv("HALVANE_SIM_FAIL", "Measure")
    with halvane.Spectrometer() as s:
        with pytest.raises(halvane.DeviceError, match="Simulated failure of Measure"):
            next(s.stream())


def test_thermal_gain_sends_halvane_acquires_calls(monkeypatch, tmp_path):
    log = tmp_path / "calls.log"
    monkeypatch.setenv("HALVANE_CAMERA_SERVER", RECORDING)
    monkeypatch.setenv("HALVANE_RECORD_LOG", str(log))
    with halvane.Spectrometer(thermal=True, gain="high") as s:
        assert s.gain == "high"
        s.measure()
    assert log.read_text().splitlines() == acquire_calls(tmp_path, "--thermal", "--gain", "high")


@pytest.mark.parametrize("thermal, gain, text", [
    (False, "high", "gain needs thermal=True."),
    (True, "loud", "gain loud is neither normal nor high."),
])
def test_bad_gain_raises_value_error(thermal, gain, text):
    with pytest.raises(ValueError) as raised:
        halvane.Spectrometer(thermal=thermal, gain=gain)
    assert str(raised.value) == text
    with halvane.Spectrometer(thermal=thermal) as s:
        with pytest.raises(ValueError):
            s.gain = gain


# What an interrupted script runs: a measurement of 1.5 s, or a stream of them, interrupted
# while the first is in flight; the calls up to the interrupt are printed, then it measures again.
INTERRUPTED = textwrap.dedent("""
    import signal, sys
    import halvane
    s = halvane.Spectrometer(thermal=True)
    try:
        if {stream!r}:
            for m in s.stream():
                pass
        else:
            s.measure()
    except KeyboardInterrupt:
        print("KeyboardInterrupt")
    print(repr(open({log!r}).read().splitlines()))
    s.measure()
    s.close()
    print("measured again")
""")


def wait_for_measure(log, process):
    """Waits until the camera server is inside its first Measure."""
    for _ in range(600):
        if log.exists() and "Measure(FakeSpec)" in log.read_text():
            return
        assert process.poll() is None, process.communicate()
        time.sleep(0.05)
    pytest.fail("the script never measured")


@pytest.mark.parametrize("stream", [False, True], ids=["measure", "stream"])
def test_ctrl_c_in_a_script_raises_keyboard_interrupt_after_the_measurement_in_flight(
        tmp_path, stream):
    log = tmp_path / "calls.log"
    script = INTERRUPTED.format(stream=stream, log=str(log))
    # A shell may start a background process with SIGINT ignored; Python then keeps it so.
    process = subprocess.Popen(
        [sys.executable, "-c", "import signal; signal.signal(signal.SIGINT, "
         "signal.default_int_handler)\n" + script],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        env=recording_env(log, measure_ms=1500), cwd=tmp_path)
    wait_for_measure(log, process)
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=60)
    assert process.returncode == 0, err
    lines = out.splitlines()
    assert lines[0] == "KeyboardInterrupt"
    calls = eval(lines[1])
    assert from_last_measure(calls) == from_last_measure(acquire_calls(tmp_path, "--thermal"))
    assert lines[2] == "measured again"


def test_ctrl_c_in_a_jupyter_kernel_interrupts_the_cell_after_the_measurement_in_flight(
        tmp_path):
    jupyter_client = pytest.importorskip("jupyter_client")
    pytest.importorskip("ipykernel")
    log = tmp_path / "calls.log"
    manager, client = jupyter_client.manager.start_new_kernel(
        kernel_name="python3", env=recording_env(log, measure_ms=1500), cwd=str(tmp_path))
    try:
        client.execute_interactive("import halvane\ns = halvane.Spectrometer(thermal=True)",
                                   timeout=60)
        client.execute("s.measure()")
        process = manager.provisioner.process
        wait_for_measure(log, process)
        manager.interrupt_kernel()
        reply = client.get_shell_msg(timeout=60)["content"]
        assert (reply["status"], reply["ename"]) == ("error", "KeyboardInterrupt")
        calls = log.read_text().splitlines()
        assert from_last_measure(calls) == from_last_measure(acquire_calls(tmp_path, "--thermal"))
        again = client.execute_interactive("s.measure().values.shape", timeout=60)
        assert again["content"]["status"] == "ok"
    finally:
        client.stop_channels()
        manager.shutdown_kernel(now=True)


def test_a_qt_programs_application_is_used_and_its_timers_run_while_measuring():
    pytest.importorskip("PyQt6")
    script = textwrap.dedent("""
        from PyQt6.QtCore import QCoreApplication, QTimer
        app = QCoreApplication([])
        import halvane
        ticks = []
        timer = QTimer()
        timer.timeout.connect(lambda: ticks.append(1))
        timer.start(10)
        with halvane.Spectrometer() as s:
            s.integration_ms = 300
            s.measure()
        print(QCoreApplication.instance() is app, len(ticks) > 0)
    """)
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["True", "True"]
