"""The README's recipe as a user runs it: a new interpreter whose environment holds PYTHONPATH and
nothing of Halvane, so the module finds the build tree's camera-server modules by itself."""

import json
import os
import subprocess
import sys
import textwrap

import pytest

import halvane

from conftest import BIN_DIR

# The sanitizer build's runtime must be loaded before the interpreter, and its leak report would
# fail an interpreter that never frees its own memory; a user's build needs neither.
SANITIZER_VARIABLES = ("LD_PRELOAD", "ASAN_OPTIONS")

RECIPE = textwrap.dedent("""
    import json
    import sys
    import halvane

    bin_dir = sys.argv[1]

    def strongest_lines(m, count):
        # The wavelengths of the highest local maxima over every channel.
        peaks = []
        for values, wavelengths in zip(m.values, m.wavelengths):
            for i in range(1, len(values) - 1):
                if values[i - 1] < values[i] >= values[i + 1]:
                    peaks.append((values[i], float(wavelengths[i])))
        return sorted(nm for _, nm in sorted(peaks, reverse=True)[:count])

    def mapped_simulators():
        with open("/proc/self/maps") as maps:
            return sorted({line.split()[-1] for line in maps
                           if line.rstrip().endswith("/halvane-camera-server.so")})

    found = {"devices": halvane.devices()}
    # The simulator by name: a camera plugged into the machine would be the first device.
    with halvane.Spectrometer(device="Halvane Simulator") as s:
        s.integration_ms = 5
        s.averaging = 4
        s.trigger = "internal"
        s.calibration = bin_dir + "/calibration-halves.ini"
        m = s.measure()
        found["standard"] = {"shape": list(m.values.shape), "unit": m.unit,
                             "lines": strongest_lines(m, 4)}
        s.dark = s.measure()
        s.white = s.measure()
        streamed = list(s.stream(count=2))
        found["percent"] = [m.unit for m in streamed]
        streamed[-1].absorbance().smoothed(5).save_jcamp("sample.jdx")
    with halvane.Spectrometer(device="Halvane Simulator", thermal=True) as s:
        s.integration_ms = 5
        s.averaging = 4
        s.calibration = bin_dir + "/calibration-single.ini"
        m = s.measure()
        found["thermal"] = {"shape": list(m.values.shape), "lines": strongest_lines(m, 4)}
    found["loaded"] = mapped_simulators()
    print(json.dumps(found))
""")

# The lamp's four strongest lines (Hg 435.833, 546.074 and Ar 763.511, 811.531 nm); a pixel is
# about 0.3 nm wide.
STRONGEST_LINES = [435.833, 546.074, 763.511, 811.531]
WITHIN_NM = 0.3


def test_readme_recipe_finds_the_build_trees_modules_with_no_halvane_variable(tmp_path):
    environment = {"PYTHONPATH": os.path.dirname(halvane.__file__)}
    environment.update({name: os.environ[name] for name in SANITIZER_VARIABLES
                        if name in os.environ})
    run = subprocess.run([sys.executable, "-c", RECIPE, BIN_DIR],
                         capture_output=True, text=True, env=environment, cwd=tmp_path,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    found = json.loads(run.stdout)

    assert ["Halvane Simulator", "halvane-camera-server.so"] in found["devices"]
    assert found["loaded"] == [os.path.realpath(os.path.join(BIN_DIR,
                                                             "halvane-camera-server.so"))]
    assert found["standard"]["shape"] == [2, 1024]
    assert found["standard"]["unit"] == "counts"
    assert found["percent"] == ["percent", "percent"]
    assert (tmp_path / "sample.jdx").read_text().startswith("##TITLE=")
    # The thermal detector's one channel, its lines where the calibration puts them.
    assert found["thermal"]["shape"] == [1, 2048]
    for build in ("standard", "thermal"):
        assert found[build]["lines"] == pytest.approx(STRONGEST_LINES, abs=WITHIN_NM), build
