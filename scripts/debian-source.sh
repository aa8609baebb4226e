# Sourced by the scripts that build a library from Debian's own source of the version this
# machine's packages have (scripts/bullet-deps.sh, scripts/web-deps.sh).
#
#   debian_source NAME PACKAGE   unpacks the source package PACKAGE once under build/debian-src/
#                                (QR_DEBIAN_SRC elsewhere) and prints its folder
#
# apt checks what it fetches against the suite's signed index. A deb-src entry for the
# machine's own suite is added when apt has none. Messages go to stderr, prefixed with NAME;
# a step that fails is named and the function returns non-zero. Needs dpkg-dev.
debian_source() {
  local name=$1 package=$2
  local dir=${QR_DEBIAN_SRC:-$PWD/build/debian-src}
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); fi

  local found
  found=$(ls -d "$dir/$package"-*/ 2>/dev/null | head -1 || true)
  if [ -n "$found" ]; then
    echo "${found%/}"
    return 0
  fi

  if ! apt-get source --print-uris "$package" >/dev/null 2>&1; then
    local suite
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "$name: adding a deb-src entry for $suite" >&2
    "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quarry-rally-src.sources >/dev/null <<EOF ||
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
      { echo "$name: could not write the deb-src entry (needs root or sudo)" >&2; return 1; }
    "${sudo_cmd[@]}" apt-get update >&2 ||
      { echo "$name: apt-get update failed after adding the deb-src entry" >&2; return 1; }
  fi

  mkdir -p "$dir"
  # Unpacked beside the download, then moved in whole, so a broken fetch leaves nothing behind.
  local tmp
  tmp=$(mktemp -d "$dir/.fetch-XXXXXX")
  if ! (cd "$tmp" && apt-get source --only-source "$package" >&2); then
    rm -rf "$tmp"
    echo "$name: could not fetch Debian's source of $package (apt-get source $package failed:" \
      "no network, or no deb-src entry for this suite)" >&2
    return 1
  fi
  found=$(ls -d "$tmp/$package"-*/ 2>/dev/null | head -1 || true)
  if [ -z "$found" ]; then
    rm -rf "$tmp"
    echo "$name: apt-get source $package unpacked nothing (is dpkg-dev installed?)" >&2
    return 1
  fi
  found=${found%/}
  mv "$found" "$dir/"
  rm -rf "$tmp"
  echo "$dir/$(basename "$found")"
}
