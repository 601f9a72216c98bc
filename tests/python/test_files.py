"""Display and series files read by the Python module, checked against halvane-acquire's CSV."""

import datetime
import os

import numpy
import pytest

import halvane

from conftest import BIN_DIR, acquire, acquire_csv, acquire_measurements

SINGLE_CALIBRATION = os.path.join(BIN_DIR, "calibration-single.ini")
HALVES_CALIBRATION = os.path.join(BIN_DIR, "calibration-halves.ini")
UNKNOWN = {"device": None, "integration_ms": None, "averaging": None, "trigger": None,
           "calibration": None, "dark": None, "white": None}


# A one-channel file gives its x in nm where it has them, to one decimal; a two-channel one
# always gives pixel numbers.
@pytest.mark.parametrize("options, channels, nanometres", [
    ([], 2, False),
    (["--calibration", HALVES_CALIBRATION], 2, False),
    (["--thermal"], 1, False),
    (["--thermal", "--calibration", SINGLE_CALIBRATION, "--averaging", "3"], 1, True),
])
def test_display_file_reads_back_the_measurement(tmp_path, options, channels, nanometres):
    path = tmp_path / "spectrum.txt"
    saved = acquire(*options, "--format", "single", "--output", str(path), seed=7)
    assert saved.returncode == 0, saved.stderr
    expected_values, expected_wavelengths = acquire_csv(*options, seed=7)

    m = halvane.read_display_file(str(path))
    assert m.values.shape == (channels, 2048 // channels)
    # The file holds the window's average, which truncates; the CSV the exact mean.
    numpy.testing.assert_array_equal(m.values, numpy.trunc(expected_values))
    if nanometres:
        # The file's are the window's table, held to 0.01 nm, to one decimal; the CSV's exact.
        numpy.testing.assert_allclose(m.wavelengths, expected_wavelengths, rtol=0, atol=0.05501)
    else:
        assert m.wavelengths is None
    assert m.unit == "counts"
    modified = datetime.datetime.fromtimestamp(path.stat().st_mtime)
    assert abs(m.time - modified) < datetime.timedelta(milliseconds=1)
    assert m.settings == UNKNOWN
    assert repr(m).startswith(f"<halvane.Measurement device=None shape=({channels}, "
                              f"{2048 // channels}) unit='counts' time=")


def test_display_file_saved_in_percent_reads_as_its_numbers(tmp_path):
    dark, white, path = tmp_path / "dark.ref", tmp_path / "white.ref", tmp_path / "percent.txt"
    assert acquire("--save-dark", str(dark), seed=1).returncode == 0
    assert acquire("--dark", str(dark), "--save-white", str(white), seed=2).returncode == 0
    references = ["--dark", str(dark), "--white", str(white)]
    saved = acquire(*references, "--format", "single", "--output", str(path), seed=3)
    assert saved.returncode == 0, saved.stderr
    expected, _ = acquire_csv(*references, seed=3)

    m = halvane.read_display_file(path)
    assert m.unit == "counts"
    # Below the dark level the window shows 1 count of the white, where the CSV keeps the sign.
    below = expected < 0
    assert below.any()
    numpy.testing.assert_allclose(m.values[~below], expected[~below], rtol=0, atol=0.05001)
    shown_below = 100 / numpy.loadtxt(white).reshape(expected.shape)
    numpy.testing.assert_allclose(m.values[below], shown_below[below], rtol=0, atol=0.05001)


@pytest.mark.parametrize("options, channels", [([], 2), (["--thermal"], 1)])
def test_series_file_gives_a_measurement_per_block(tmp_path, options, channels):
    path = tmp_path / "run.txt"
    started = datetime.datetime.now().replace(microsecond=0)
    recorded = acquire(*options, "--count", "3", "--format", "series", "--output", str(path),
                       seed=11)
    ended = datetime.datetime.now()
    assert recorded.returncode == 0, recorded.stderr
    expected = acquire_measurements(*options, "--count", "3", seed=11)

    measurements = halvane.read_series_file(str(path))
    assert len(measurements) == len(expected) == 3
    for m, (values, _) in zip(measurements, expected):
        assert m.values.shape == (channels, 2048 // channels)
        numpy.testing.assert_array_equal(m.values, values)
        assert m.wavelengths is None
        assert m.settings == UNKNOWN
        assert started <= m.time <= ended


def test_series_file_cut_in_its_last_block_reads_the_blocks_before_it(tmp_path):
    path = tmp_path / "run.txt"
    assert acquire("--count", "2", "--format", "series", "--output", str(path),
                   seed=4).returncode == 0
    whole = halvane.read_series_file(path)
    text = path.read_bytes()
    path.write_bytes(text[:len(text) - 1000])

    with pytest.warns(UserWarning, match=r"ends inside the block at line 2053, .* the 1 blocks "
                                         r"before it are read\."):
        cut = halvane.read_series_file(path)
    assert len(cut) == 1
    numpy.testing.assert_array_equal(cut[0].values, whole[0].values)


@pytest.mark.parametrize("read, what, content, reason", [
    (halvane.read_display_file, "display file", None, "it cannot be opened"),
    (halvane.read_series_file, "series file", None, "it cannot be opened"),
    (halvane.read_display_file, "display file", b"Single\r\n2\r\nScan 0,   \r\n0, 1.0\n1, x\n\r\n",
     "line 5 holds a value that is no number"),
    (halvane.read_display_file, "display file", b"Multiple\r\n", "line 1 is not \"Single\""),
    (halvane.read_series_file, "series file", b"Single\r\n", "line 1 is not \"Multiple\""),
    (halvane.read_series_file, "series file", b"Multiple\r\ntoday\r\nScan 0,   \r\n\r\n",
     "line 4 ends the block before its first record"),
])
def test_bad_or_missing_file_raises_file_error_with_the_readers_message(tmp_path, read, what,
                                                                        content, reason):
    path = tmp_path / "file.txt"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(halvane.FileError) as raised:
        read(str(path))
    assert str(raised.value) == f"Could not read the {what} \"{path}\": {reason}"


def test_folder_is_no_file_to_read(tmp_path):
    with pytest.raises(halvane.FileError, match="it is not a regular file"):
        halvane.read_series_file(tmp_path)


def test_file_functions_have_docstrings():
    for thing in (halvane.read_display_file, halvane.read_series_file, halvane.Measurement.time,
                  halvane.Measurement.settings):
        assert thing.__doc__, thing
