"""The values a script gets are exact: the mean of the scans, the dark subtracted with its sign;
and a reference corrects only measurements taken as it was."""

import os

import numpy
import pytest

import halvane

# The known-scans camera: element i of scan s holds 1000 + 100 i + s^2, eight elements.
ELEMENTS = numpy.arange(8)


def scans_mean(averaging):
    return 1000 + 100 * ELEMENTS + sum(s * s for s in range(averaging)) / averaging


@pytest.fixture
def known_scans(monkeypatch):
    monkeypatch.setenv("HALVANE_CAMERA_SERVER", os.environ["HALVANE_KNOWN_SCANS_MODULE"])


def test_values_are_the_exact_mean_and_below_the_dark_keep_their_sign(known_scans):
    with halvane.Spectrometer() as s:
        s.averaging = 4
        dark = s.measure()
        numpy.testing.assert_array_equal(dark.values, [scans_mean(4)])
        s.dark = dark
        s.averaging = 8
        s.white = s.measure()  # 14 counts above the dark everywhere
        s.averaging = 1
        below = s.measure()  # 3.5 counts below the dark everywhere
    assert below.unit == "percent"
    numpy.testing.assert_array_equal(below.values, [numpy.full(8, -3.5 / 14 * 100)])
    assert numpy.isnan(below.absorbance().values).all(), "no light, no absorbance"


def test_reference_of_another_integration_time_is_refused_with_both(known_scans):
    with halvane.Spectrometer() as s:
        s.integration_ms = 20
        s.dark = s.measure()
        s.averaging = 2
        s.measure()  # the averaging may differ
        s.integration_ms = 1
        with pytest.raises(ValueError) as refused:
            s.measure()
        assert str(refused.value) == (
            "The dark reference was taken with Known Scans, single, 8 elements, 20 ms; this "
            "measurement is with Known Scans, single, 8 elements, 1 ms.")
        s.dark = None
        at_one = s.measure()
        s.integration_ms = 20
        with pytest.raises(ValueError, match="taken with Known Scans, single, 8 elements, 1 ms"):
            s.dark = at_one
        assert not s.dark


def test_white_without_light_is_refused(known_scans):
    with halvane.Spectrometer() as s:
        dark = s.measure()
        s.dark = dark
        with pytest.raises(ValueError) as refused:
            s.white = dark
        assert str(refused.value) == (
            "The white reference holds no light above the noise (its highest value is 0.01 "
            "counts, the noise about 0 counts); it cannot give percent.")
        assert not s.white
