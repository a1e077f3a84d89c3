# Shared by the scripts: the Debian packages Marnivo needs, and their install.
# Sourced, not run.

MARNIVO_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev libqt6opengl6 qt6-qpa-plugins
  libpulse-dev pulseaudio pulseaudio-utils
  pipewire pipewire-pulse pipewire-bin wireplumber dbus-daemon
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  clang libclang-rt-14-dev
  fonts-dejavu-core
)

# The X desktop tests (tests/x11): a real X server with a window manager,
# real key and mouse events, screenshots, the window font the dialog units
# rely on (platform/window/dialog_units.h) and a German locale for the
# decimal-point check.
MARNIVO_DESKTOP_TEST_PACKAGES=(
  xvfb xauth openbox xdotool imagemagick x11-utils
  fonts-liberation2
  locales
)
MARNIVO_PACKAGES+=("${MARNIVO_DESKTOP_TEST_PACKAGES[@]}")
MARNIVO_TEST_LOCALE=de_DE.UTF-8

# Installs the packages that are not installed yet (sudo when not root).
marnivo_install_packages() {
  local missing=()
  local p
  for p in "${MARNIVO_PACKAGES[@]}"; do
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

marnivo_jobs() {
  nproc 2>/dev/null || echo 2
}
