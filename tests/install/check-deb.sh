#!/usr/bin/env bash
# Builds the .debs (halvane, halvane-webcam and python3-halvane) as a packager would, from a
# Release tree without sanitizers holding only the installed targets, and checks each with
# lintian: any error or warning fails. Then the packages are unpacked into a scratch root and the
# Python module there, imported by the system's interpreter, must find the simulator there.
# Exits 77 (skipped) where lintian is not installed.
set -euo pipefail

source=$1 tree=$2 compiler=$3
command -v lintian >/dev/null || { echo "lintian is not installed: skipped"; exit 77; }
for tool in dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null ||
        { echo "FAIL: building the package needs $tool (apt-get install dpkg-dev file)"; exit 1; }
done

# The log stays inside the tree, so a tree beside the sources leaves no stray file there.
mkdir -p "$tree"
log=$tree/check-deb.log
# The install must not build the whole tree: only the installed targets are built below.
cmake -S "$source" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DHALVANE_SANITIZE=OFF -DHALVANE_TESTS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    -DCMAKE_CXX_COMPILER="$compiler" >"$log" 2>&1 &&
    cmake --build "$tree" -j"$(nproc)" \
        --target Halvane Halvane-thermal halvane-acquire halvane-camera-server halvane-webcam \
        halvane-tcd1304 halvane_python halvane_docs >>"$log" 2>&1 || {
    cat "$log"
    echo "FAIL: the package tree did not build"
    exit 1
}
rm -f "$tree"/halvane_*.deb "$tree"/halvane-webcam_*.deb "$tree"/python3-halvane_*.deb
(cd "$tree" && cpack -G DEB) >"$log" 2>&1 || { cat "$log"; echo "FAIL: cpack"; exit 1; }
for name in halvane halvane-webcam python3-halvane; do
    packages=("$tree"/"$name"_*.deb)
    [ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] ||
        { cat "$log"; echo "FAIL: cpack made ${packages[*]}, not one ${name}_*.deb"; exit 1; }
    echo "lintian $(lintian --print-version) on $(basename "${packages[0]}"):"
    # No configuration file, so a local profile or suppressed tags cannot hide a finding.
    lintian --no-cfg --fail-on error,warning "${packages[0]}" && status=0 || status=$?
    [ "$status" -eq 0 ] || { echo "FAIL: lintian exit status $status"; exit 1; }
done
# The main package must not pull GStreamer; the webcam package brings it.
dpkg-deb -f "$tree"/halvane_*.deb Depends | grep -q gstreamer &&
    { echo "FAIL: the halvane package depends on GStreamer"; exit 1; }
dpkg-deb -f "$tree"/halvane-webcam_*.deb Depends | grep -q "gstreamer1.0-plugins-good" ||
    { echo "FAIL: halvane-webcam does not depend on gstreamer1.0-plugins-good"; exit 1; }
# The Python module needs numpy and the camera-server modules of its own version.
python_depends=$(dpkg-deb -f "$tree"/python3-halvane_*.deb Depends)
echo "python3-halvane Depends: $python_depends"
grep -q "python3-numpy" <<<"$python_depends" ||
    { echo "FAIL: python3-halvane does not depend on python3-numpy"; exit 1; }
grep -q "halvane (= " <<<"$python_depends" ||
    { echo "FAIL: python3-halvane does not depend on halvane of its version"; exit 1; }

# The installed import: the system's interpreter is not in the unpacked tree, so the module must
# find the simulator relative to its own folder. The loader's log shows which file was loaded.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for package in "$tree"/halvane_*.deb "$tree"/halvane-webcam_*.deb "$tree"/python3-halvane_*.deb; do
    dpkg-deb -x "$package" "$root"
done
simulator=$(find "$root" -name halvane-camera-server.so)
[ -n "$simulator" ] ||
    { echo "FAIL: the halvane package holds no halvane-camera-server.so"; exit 1; }
devices=$(cd "$root" && env -u HALVANE_CAMERA_SERVER PYTHONDONTWRITEBYTECODE=1 \
    PYTHONPATH="$root/usr/lib/python3/dist-packages" LD_DEBUG=files LD_DEBUG_OUTPUT="$root/ld" \
    /usr/bin/python3 -c 'import halvane; print(halvane.devices())' 2>&1) ||
    { echo "FAIL: import halvane from the unpacked packages: $devices"; exit 1; }
echo "halvane.devices() from the unpacked packages: $devices"
[ "$devices" = "[('Halvane Simulator', 'halvane-camera-server.so')]" ] ||
    { echo "FAIL: halvane.devices() does not list the simulator alone"; exit 1; }
grep -qF "file=$simulator " "$root"/ld.* ||
    { echo "FAIL: the module did not load the unpacked $simulator"; exit 1; }
echo "the three packages pass lintian; the unpacked module finds the unpacked simulator"
