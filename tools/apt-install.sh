# shellcheck shell=bash
# Sourced by the setup scripts: apt_install LABEL PACKAGE... installs, with apt-get, those of the
# packages that are not installed yet (as root, or through sudo).
apt_install() {
  local label=$1 p
  shift
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || {
      echo "$label: need root or sudo to install: ${missing[*]}" >&2
      return 1
    }
    sudo=(sudo)
  fi
  echo "$label: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
    --no-install-recommends "${missing[@]}"
}

# apt_source DIR PACKAGE... downloads the files of the Debian source packages into DIR (not
# unpacked), through a private apt setup (DIR/apt) whose source entries are the machine's own Debian archive entries,
# so that the system's apt configuration is left as it is.
apt_source() {
  local dir=$1 f
  shift
  local apt_dir=$dir/apt
  mkdir -p "$apt_dir"/{lists/partial,cache/archives/partial,sources.list.d}
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -e $f ]] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done >"$apt_dir/sources.list.d/debian-src.sources"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -e $f ]] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\(.*debian.*\)/deb-src \1/p' "$f"
  done >"$apt_dir/sources.list"
  cat >"$apt_dir/apt.conf" <<CONF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
APT::Sandbox::User "root";
CONF
  APT_CONFIG=$apt_dir/apt.conf apt-get update -qq >&2 &&
    (cd "$dir" && APT_CONFIG=$apt_dir/apt.conf apt-get source -qq --download-only "$@" >&2)
}
