#!/usr/bin/env bash
# Unpacks Debian 11's C library (glibc 2.31, the libc6 package of the bullseye suite) into DIR, so that
# a program can be started under it through its own loader:
#   DIR/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2 --library-path DIR/lib/x86_64-linux-gnu PROGRAM
# The package comes through apt with a configuration of its own under DIR (the suite's signed index,
# checked against the system's Debian keyring), and is unpacked there, never installed. Nothing is done
# when DIR already holds it.
#   fetch_old_glibc.sh DIR
set -euo pipefail
dir=$1
lib="$dir/root/lib/x86_64-linux-gnu"
[ -x "$lib/ld-linux-x86-64.so.2" ] && [ -e "$lib/libc.so.6" ] && exit 0
# Tests run side by side may each ask for it: one fetches, the others wait for it and find it there.
mkdir -p "$(dirname "$dir")"
exec 9>"$dir.lock"
flock 9
[ -x "$lib/ld-linux-x86-64.so.2" ] && [ -e "$lib/libc.so.6" ] && exit 0

# The system's own Debian mirror, where it names one.
mirror=http://deb.debian.org/debian
for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
  [ -r "$f" ] || continue
  found=$(sed -n -E 's#^(URIs:[[:space:]]*|deb[[:space:]]+(\[[^]]*\][[:space:]]+)?)(https?://[^[:space:]]*/debian)/?([[:space:]].*)?$#\3#p' "$f" | head -n 1)
  if [ -n "$found" ]; then
    mirror=$found
    break
  fi
done
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -r "$keyring" ] || { echo "no Debian keyring ($keyring): install debian-archive-keyring" >&2; exit 1; }

apt="$dir/apt"
rm -rf "$apt" "$dir/root"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/etc/preferences.d" "$dir/root"
echo "deb [signed-by=$keyring] $mirror bullseye main" >"$apt/etc/sources.list"
options=(-o "Dir::Etc::SourceList=$apt/etc/sources.list" -o "Dir::Etc::SourceParts=-"
         -o "Dir::Etc::PreferencesParts=$apt/etc/preferences.d" -o "Dir::State::Lists=$apt/lists"
         -o "Dir::Cache=$apt/cache" -o "Dir::State::status=/dev/null" -o "APT::Architecture=amd64"
         -o "APT::Architectures=amd64" -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
if ! apt-get -qq "${options[@]}" update; then
  echo "could not fetch the index of Debian's bullseye suite from $mirror" >&2
  exit 1
fi
version=$(apt-cache "${options[@]}" show libc6 | sed -n 's/^Version: //p' | sort -V | tail -n 1)
[ -n "$version" ] || { echo "bullseye's index names no libc6" >&2; exit 1; }
if ! (cd "$apt" && apt-get -qq "${options[@]}" download "libc6=$version"); then
  echo "could not fetch libc6 $version of Debian's bullseye suite from $mirror" >&2
  exit 1
fi
dpkg-deb -x "$apt"/libc6_*.deb "$dir/root"
[ -x "$lib/ld-linux-x86-64.so.2" ] || { echo "the libc6 package holds no loader" >&2; exit 1; }
rm -rf "$apt"
echo "glibc $version of Debian's bullseye suite is in $dir/root"
