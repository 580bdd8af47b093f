# The site this machine's apt takes Debian RELEASE from or, where it takes
# none, its own release: the archive that serves one serves the others. The
# bare roots are made from it, so that they need no other mirror than this
# machine's. Sourced by tools/readme-on-bare-debian.sh and
# tools/static-on-bare-roots.sh.
#   package_source RELEASE   prints the site, or fails saying why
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
