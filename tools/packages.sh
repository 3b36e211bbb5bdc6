# The Debian packages Quillbox needs, and a function that installs the missing ones.
# Sourced by run.sh and test.sh.

QB_BUILD_PACKAGES="build-essential cmake ninja-build pkg-config python3 qtbase5-dev qtbase5-dev-tools
  qttools5-dev qttools5-dev-tools qt5-assistant qttranslations5-l10n libssl-dev uuid-dev libsecret-1-dev
  libavahi-compat-libdnssd-dev libldap2-dev libsasl2-dev xdg-utils"
QB_TEST_PACKAGES="libgtest-dev libgmock-dev googletest libbenchmark-dev clang-14 libclang-rt-14-dev
  slapd ldap-utils openssl avahi-daemon avahi-utils dbus dbus-x11 gnome-keyring libsecret-tools xvfb xauth sqlite3
  fonts-dejavu-core fonts-urw-base35 fonts-droid-fallback fonts-noto-mono"
# The fonts: DejaVu is the test screen's default; URW base35, Droid Sans Fallback and Noto Mono are
# the extra fonts many desktops have (they come with ImageMagick and Ghostscript), and they change
# what the default and the fixed-pitch families resolve to; URW Bookman of URW base35 is the wider,
# taller family of the second pass of the text-fit tests (tests/CMakeLists.txt).

qb_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q || return 1
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
