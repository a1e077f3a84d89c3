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

marnivo_jobs() {
  nproc 2>/dev/null || echo 2
}
