#!/usr/bin/env bash
# install_layout_test.sh BUILD_DIR: cmake --install into a temporary DESTDIR under /usr, then checks what landed.
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
usr="$dest/usr"
id=cz.lumivo.Lumivo

# Everything under /usr, nothing elsewhere.
outside=$(cd "$dest" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "installed outside /usr: $outside"

for program in lumivo lumivo-cli SetupWizard; do
  [ -x "$usr/bin/$program" ] || fail "bin/$program missing or not executable"
done
for file in share/lumivo/help/index.html share/lumivo/help/help.css share/lumivo/translations/lumivo_en.qm \
            share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
            share/icons/hicolor/scalable/apps/$id.svg share/man/man1/lumivo.1 share/man/man1/lumivo-cli.1; do
  [ -s "$usr/$file" ] || fail "$file missing or empty"
done
[ ! -e "$usr/share/lumivo/help/help.qrc" ] || fail "the help's resource list was installed"
for size in 16 32 48 64 128 256; do
  png="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  if [ -s "$png" ]; then
    # PNG width and height are big-endian at bytes 16..23.
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "icon ${size}x${size} is ${w}x${h}"
  else
    fail "icon ${size}x${size} missing"
  fi
done
# The launcher's icon and the metainfo's launchable name files that exist.
grep -qx "Icon=$id" "$usr/share/applications/$id.desktop" || fail "launcher names another icon"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$usr/share/metainfo/$id.metainfo.xml" \
  || fail "metainfo names another launcher"

skipped=()
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop-file-validate"
else
  skipped+=(desktop-file-validate)
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >/dev/null || fail "appstreamcli validate"
else
  skipped+=(appstreamcli)
fi

# The man page of lumivo-cli names every command the installed program lists.
commands=$("$usr/bin/lumivo-cli" --help | sed -n '/^Příkazy:/,$ s/^  \([^ ][^ ]*\).*/\1/p')
[ -n "$commands" ] || fail "lumivo-cli --help lists no commands"
for command in $commands; do
  grep -q "^\.B ${command//-/\\\\-}\b" "$usr/share/man/man1/lumivo-cli.1" || fail "man page misses the command $command"
done
for page in lumivo lumivo-cli; do
  grep -q '@[A-Z_]*@' "$usr/share/man/man1/$page.1" && fail "$page.1 has an unfilled placeholder"
  if command -v groff >/dev/null; then
    warnings=$(groff -k -Tutf8 -man -ww -z "$usr/share/man/man1/$page.1" 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
  fi
done

# The installed programs run from there and keep their settings in the user's configuration folder.
version=$("$usr/bin/lumivo-cli" --version)
[[ "$version" =~ ^lumivo-cli\ 1\.[0-9] ]] || fail "lumivo-cli --version printed '$version'"
settings=$(env -u LUMIVO_HOME XDG_CONFIG_HOME="$dest/config" "$usr/bin/lumivo-cli" folders | sed -n 's/^settings\t//p')
[ "$settings" = "$dest/config/lumivo" ] || fail "installed settings folder is '$settings'"
[ -d "$dest/config/lumivo" ] || fail "installed settings folder was not made"
setup=$(env -u LUMIVO_HOME XDG_CONFIG_HOME="$dest/config" "$usr/bin/lumivo-cli" folders | sed -n 's/^setup\t//p')
[ "$setup" = "$(cd "$usr/bin" && pwd -P)/SetupWizard" ] || fail "installed set-up program is '$setup'"

if [ "$failures" -gt 0 ]; then
  exit 1
fi
if [ ${#skipped[@]} -gt 0 ]; then
  echo "not installed, so not run: ${skipped[*]}"
fi
echo "install layout ok"
