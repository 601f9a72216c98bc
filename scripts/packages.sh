# Installs the Debian packages the build needs, or says how when not root.
halvane_require_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
    echo "Installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# qt6-svg-dev: the chart's image saved as SVG.
HALVANE_BUILD_PACKAGES=(qt6-base-dev qt6-svg-dev libqcustomplot-dev libgl-dev libgtest-dev cmake g++)
# The install check drives the installed programs on a virtual X display; the package check
# builds the .deb (dpkg-shlibdeps from dpkg-dev, file) and runs lintian on it.
# The Python module's tests use pytest, a Jupyter kernel (ipykernel, jupyter_client) to interrupt,
# and PyQt6 as a Qt program using it. The JCAMP-DX files are read back with a reader from npm run
# by node (nodejs).
HALVANE_TEST_PACKAGES=(xvfb xauth xdotool dpkg-dev file lintian python3-pytest python3-ipykernel
    python3-jupyter-client python3-pyqt6 nodejs)
# The webcam module builds on GStreamer; its cameras are read with v4l2src (plugins-good), and
# its tests play raw video files through videoconvert and rawvideoparse (plugins-base).
HALVANE_WEBCAM_PACKAGES=(libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good)
# The Python module is built with pybind11 against Debian's python3 and numpy.
HALVANE_PYTHON_PACKAGES=(pybind11-dev python3-dev python3-numpy)
