"""A spectrometer reached while it measures: from another thread, a signal handler or a Qt timer
of the running event loop. Each case runs in a process of its own, so a hang or a crash fails it."""

import os
import subprocess
import sys
import textwrap

import pytest

RECORDING = os.environ["HALVANE_RECORDING_MODULE"]

# How each way in reaches the spectrometer `s` with `action()` half a second after `start()`,
# while the s.measure() or the stream after it runs.
REACHES = {
    "thread": """
        import threading
        def start():
            threading.Timer(0.5, action).start()
    """,
    "signal handler": """
        import signal, threading
        signal.signal(signal.SIGUSR1, lambda *_: action())
        def start():
            threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGUSR1)).start()
    """,
    "qt timer": """
        from PyQt6.QtCore import QCoreApplication, QTimer
        app = QCoreApplication([])
        def start():
            QTimer.singleShot(500, action)
    """,
}


def run_script(body, reach=None, env=None, measure_ms=2000, simulator=False):
    """Runs a script on the recording camera server whose Measure takes measure_ms, or on the
    simulator measuring measure_ms; its completed process. The script has `s`, an open
    Spectrometer, and `report(...)` prints a line."""
    if reach == "qt timer":
        pytest.importorskip("PyQt6")
    setup = textwrap.dedent("""
        import os, sys, time
        import halvane
        def report(*words):
            print(*words, flush=True)
        outcomes = []
    """) + textwrap.dedent(REACHES[reach] if reach else "")
    script = setup + "\ns = halvane.Spectrometer()\n"
    environment = dict(os.environ)
    if simulator:
        script += f"s.integration_ms = {measure_ms}\n"
    else:
        environment.update(HALVANE_CAMERA_SERVER=RECORDING,
                           HALVANE_RECORD_MEASURE_MS=str(measure_ms))
    script += textwrap.dedent(body)
    environment.update(env or {})
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env=environment, timeout=60)


@pytest.mark.parametrize("simulator", [False, True], ids=["recording server", "simulator"])
@pytest.mark.parametrize("reach", list(REACHES))
def test_a_close_during_measure_ends_it_with_an_error_and_closes_the_device(reach, simulator):
    run = run_script("""
        def action():
            s.close()
            outcomes.append("close returned")
        start()
        try:
            s.measure()
            report("measured")
        except halvane.Error as error:
            report(type(error).__name__, "|", error)
        report(*outcomes)
        try:
            s.measure()
        except halvane.Error as error:
            report(error)
        s.close()
    """, reach, simulator=simulator)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        "Error | The spectrometer was closed during the measurement.",
        "close returned",
        "The spectrometer is closed.",
    ]


def test_ctrl_c_after_a_close_during_measure_is_a_keyboard_interrupt():
    run = run_script("""
        import signal, threading
        def action():
            s.close()
            os.kill(os.getpid(), signal.SIGINT)
        threading.Timer(0.5, action).start()
        try:
            s.measure()
        except KeyboardInterrupt:
            report("interrupted")
        report(s.device == "")
    """)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["interrupted", "True"]


def test_a_sigterm_handler_that_closes_and_exits_ends_the_program_with_its_status():
    run = run_script("""
        import signal, threading
        def leave(*_):
            s.close()
            sys.exit(3)
        signal.signal(signal.SIGTERM, leave)
        threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGTERM)).start()
        s.measure()
        report("not reached")
    """)
    assert (run.returncode, run.stdout) == (3, ""), run.stderr


CHANGES = {
    "integration_ms": "s.integration_ms = 7",
    "averaging": "s.averaging = 2",
    "trigger": "s.trigger = 'external'",
    "dark": "s.dark = first",
    "calibration": "s.calibration = os.environ['HALVANE_BIN_DIR'] + '/calibration-halves.ini'",
    "measure": "s.measure()",
    "stream": "s.stream(2)",
}


@pytest.mark.parametrize("reach", list(REACHES))
@pytest.mark.parametrize("change", list(CHANGES))
def test_a_change_during_measure_is_refused_and_the_measurement_keeps_its_settings(
        reach, change):
    run = run_script(f"""
        s.integration_ms = 100
        first = s.measure()
        def action():
            try:
                {CHANGES[change]}
                outcomes.append("changed")
            except halvane.Error as error:
                outcomes.append(str(error))
        start()
        m = s.measure()
        report(*outcomes)
        report(m.settings["integration_ms"], s.integration_ms, m.settings["dark"], s.dark,
               s.calibration)
        report(s.measure().settings["integration_ms"])
        s.close()
    """, reach)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        "The spectrometer is measuring: settings, references and measurements wait until the "
        "measurement has returned.",
        "100 100 False False None",
        "100",
    ]


@pytest.mark.parametrize("reach", list(REACHES))
def test_a_close_during_a_stream_ends_it_with_an_error(reach):
    run = run_script("""
        def action():
            s.close()
        taken = 0
        start()
        try:
            for m in s.stream():
                taken += 1
        except halvane.Error as error:
            report(error)
        report(s.device == "", taken < 3)
    """, reach, measure_ms=300)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["The spectrometer was closed during the measurement.",
                                       "True True"]


def test_a_stream_closed_from_a_qt_timer_ends_after_the_measurement_in_flight():
    run = run_script("""
        stream = s.stream()
        def action():
            stream.close()
        start()
        taken = sum(1 for _ in stream)
        s.integration_ms = 20
        report(taken < 3, s.measure().settings["integration_ms"])
        s.close()
    """, "qt timer", measure_ms=300)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["True", "20"]


@pytest.mark.parametrize("variable, value, text", [
    ("HALVANE_RECORD_MEASURE_THROWS", "the lamp\x01fell out\nof its socket",
     "the lamp\\x01fell out: of its socket"),
    ("HALVANE_RECORD_ONE_ROW", "1",
     "The camera server returned a one-dimensional array of 8 counts; the measurement needs "
     "1 \u00d7 8."),
], ids=["throwing measure", "block of the wrong shape"])
def test_a_modules_failure_in_measure_is_a_device_error_with_its_text_escaped(
        variable, value, text):
    run = run_script("""
        try:
            s.measure()
        except halvane.DeviceError as error:
            report(error)
        s.close()
    """, env={variable: value}, measure_ms=0)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [text]
