# Debian packages the project needs, in one place. Sourced by scripts/run and scripts/test.

# To build and run the tracker and the command-line tool. JACK's development files are jackd2's,
# named before RtMidi's (which would otherwise pull in JACK 1's), so that JACK 2's library is the
# one linked.
SONIMOX_BUILD_PACKAGES=(
  cmake g++ make pkg-config
  libzip-dev
  libsndfile1-dev libsoxr-dev
  libcli11-dev
  libsdl2-dev
  libsamplerate0-dev
  libjack-jackd2-dev
  librtmidi-dev
  libdbus-1-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-liberation2
  librsvg2-bin
)

# Additionally, to run every test: test and benchmark libraries, tools that make and check
# fixtures, a JACK server as a real MIDI peer, clang for the fuzz smoke runs, Xvfb for window checks,
# the desktop's validators for the installed desktop entry, metainfo, MIME types and man pages, and
# stress-ng to load the machine while a song plays in real time.
SONIMOX_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip python3
  sox espeak-ng
  jackd2
  clang libclang-rt-14-dev
  xvfb xauth
  desktop-file-utils appstream libxml2-utils shared-mime-info xdg-utils libfile-mimeinfo-perl man-db groff-base
  stress-ng
)

# Additionally, to build the Debian package (scripts/package): CPack finds the shared libraries'
# packages with dpkg-shlibdeps; lintian checks the result.
SONIMOX_PACKAGE_PACKAGES=(
  dpkg-dev file lintian
)

# ensure_packages PKG...: installs those not yet installed (apt-get only when something is missing).
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q || return 1
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}
