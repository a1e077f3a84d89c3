# Shared by the scripts: the Debian packages Marnivo needs, and their install.
# Sourced, not run.

# What building and running the program needs (scripts/run): no sound server
# (pulseaudio-utils is the pactl client), no test tools.
MARNIVO_BUILD_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev libqt6opengl6 qt6-qpa-plugins
  libpulse-dev pulseaudio-utils
  fonts-dejavu-core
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
)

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

# The build's parallelism: MARNIVO_JOBS, or one job per core.
marnivo_jobs() {
  if [ -n "${MARNIVO_JOBS:-}" ]; then
    echo "$MARNIVO_JOBS"
  else
    nproc 2>/dev/null || echo 2
  fi
}
