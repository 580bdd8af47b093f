# The site this machine's apt takes Debian RELEASE from or, where it takes
# none, its own release: the archive that serves one serves the others. The
# bare roots are made from it, so that they need no other mirror than this
# machine's. Sourced by tools/readme-on-bare-debian.sh and
# tools/static-on-bare-roots.sh.
#   package_source RELEASE   prints the site, or fails saying why
#   bare_root RELEASE ROOT LOG   makes a minbase root of RELEASE from it
# shellcheck shell=bash

package_source() {
  local site own
  # shellcheck disable=SC2016 # $(SITE) is apt's field, not the shell's
  site=$(apt-get indextargets --format '$(SITE)' 'Identifier: Packages' "Release: $1" | head -n 1)
  if [ -z "$site" ]; then
    own=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    # shellcheck disable=SC2016
    site=$(apt-get indextargets --format '$(SITE)' 'Identifier: Packages' "Release: $own" | head -n 1)
  fi
  [ -n "$site" ] || { echo "this machine's apt sources name no mirror for $1 or its own release" >&2; return 1; }
  echo "$site"
}

# The package source now and then drops a download ("Couldn't download
# packages", seen with five roots made at once): debootstrap starts afresh,
# up to three times. In the background, so that a signal ends it at once.
bare_root() {
  local try
  for try in 1 2 3; do
    debootstrap --variant=minbase --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
      "$1" "$2" "$(package_source "$1")" >"$3" 2>&1 &
    wait $! && return 0
    echo "debootstrap $1, try $try: $(tail -n 1 "$3")" >&2
    rm -rf --one-file-system "$2"
  done
  tail -n 30 "$3" >&2
  return 1
}
