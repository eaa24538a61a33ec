# Shared by run.sh, test.sh and sanitize.sh: installs what is missing and builds into build/.
set -euo pipefail

MIRVEL_PACKAGES=(qtbase5-dev libqt5svg5-dev libqhull-dev libcgal-dev libgeos-dev
  libpolyclipping-dev nlohmann-json3-dev libgtest-dev libgmock-dev ninja-build ccache pkgconf
  cmake g++ xvfb xauth fonts-dejavu-core fonts-liberation fonts-wqy-microhei
  clang-14 libclang-rt-14-dev llvm-14
  gdal-bin qpdf poppler-utils assimp-utils python3-ezdxf
  qttranslations5-l10n)

mirvel_install_packages() {
  local missing=()
  for pkg in "${MIRVEL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "Root or sudo is needed to install packages." >&2; exit 1; }
    sudo="sudo"
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Paths below the checkout are hashed relative to it, so clones and worktrees share ccache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

mirvel_build() {
  local dir="${1:-build}"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
