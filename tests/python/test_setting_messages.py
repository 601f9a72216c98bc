"""What a setting the spectrometer or its device refuses raises, and that the settings before it
stay in effect."""

import pytest

import halvane


@pytest.mark.parametrize("setting, value, text", [
    ("integration_ms", 20.5, "integration_ms takes a whole number (int), not float."),
    ("integration_ms", "20", "integration_ms takes a whole number (int), not str."),
    ("integration_ms", True, "integration_ms takes a whole number (int), not bool."),
    ("averaging", 2.0, "averaging takes a whole number (int), not float."),
])
def test_a_setting_of_the_wrong_type_raises_type_error_naming_it(setting, value, text):
    with halvane.Spectrometer() as s:
        with pytest.raises(TypeError) as raised:
            setattr(s, setting, value)
        assert str(raised.value) == text
        assert (s.integration_ms, s.averaging) == (1, 1)


@pytest.mark.parametrize("setting, value, text", [
    ("trigger", "inter\0nal\x1b",
     "trigger inter\\0nal\\x1b is none of internal, external, multiple."),
    ("integration_ms", 60001,
     "integration_ms 60001 is refused by the device: Integration time 60001 ms is outside 0 to "
     "60000 ms"),
])
def test_a_refused_setting_raises_value_error_with_its_whole_text_and_changes_nothing(
        setting, value, text):
    with halvane.Spectrometer() as s:
        s.integration_ms = 5
        with pytest.raises(ValueError) as raised:
            setattr(s, setting, value)
        assert str(raised.value) == text
        assert (s.integration_ms, s.trigger) == (5, "internal")
        assert s.measure().settings["integration_ms"] == 5
        s.integration_ms = 60000
        assert s.integration_ms == 60000


def test_a_device_name_with_a_nul_is_shown_whole_in_the_error():
    with pytest.raises(halvane.NoDeviceError) as raised:
        halvane.Spectrometer(device="Halvane\0 Simulator")
    assert str(raised.value) == ('The camera server has no device named "Halvane\\0 Simulator" '
                                 '(it has: Halvane Simulator).')
