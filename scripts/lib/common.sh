# Shared by the scripts: the Debian packages Marnivo needs, and their install.
# Sourced, not run.

# What building and running the program needs (scripts/run): no sound server
# (pulseaudio-utils is the pactl client), no test tools.
MARNIVO_BUILD_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev libqt6opengl6 qt6-qpa-plugins
  libpulse-dev pulseaudio-utils
  fonts-dejavu-core
  # The window font the dialog units are measured from
  # (platform/window/dialog_units.h): without it texts may be clipped.
  fonts-liberation2
)

# What the tests, the demo and the benchmarks need on top: the private sound
# servers, GoogleTest, Google Benchmark, FFTW, the fuzzers' clang, and the
# install and package checks.
MARNIVO_TEST_PACKAGES=(
  pulseaudio
  pipewire pipewire-pulse pipewire-bin wireplumber dbus-daemon
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  clang libclang-rt-14-dev
  desktop-file-utils appstream lintian dpkg-dev file
  # The X desktop tests (tests/x11): a real X server with a window manager,
  # real key and mouse events, screenshots, and a German locale for the
  # decimal-point check.
  xvfb xauth openbox xdotool imagemagick x11-utils
  locales
)
MARNIVO_TEST_LOCALE=de_DE.UTF-8

# Installs the packages given that are not installed yet (sudo when not root).
marnivo_install_list() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# `marnivo_install_packages build`: what building and running needs;
# without an argument: that and everything the tests need.
marnivo_install_packages() {
  if [ "${1:-}" = build ]; then
    marnivo_install_list "${MARNIVO_BUILD_PACKAGES[@]}"
  else
    marnivo_install_list "${MARNIVO_BUILD_PACKAGES[@]}" "${MARNIVO_TEST_PACKAGES[@]}"
  fi
}

# Generates $MARNIVO_TEST_LOCALE when it is missing (sudo when not root).
marnivo_install_test_locale() {
  if locale -a 2>/dev/null | grep -qix "de_DE.utf8"; then
    return 0
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  echo "Generating the locale $MARNIVO_TEST_LOCALE"
  $sudo sed -i "s/^# *\($MARNIVO_TEST_LOCALE UTF-8\)/\1/" /etc/locale.gen
  grep -q "^$MARNIVO_TEST_LOCALE UTF-8" /etc/locale.gen || echo "$MARNIVO_TEST_LOCALE UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
}

# The build's parallelism: MARNIVO_JOBS, or one job per core.
marnivo_jobs() {
  if [ -n "${MARNIVO_JOBS:-}" ]; then
    echo "$MARNIVO_JOBS"
  else
    nproc 2>/dev/null || echo 2
  fi
}
