#!/bin/bash
# Does what the README's run command does after its build, in a temporary
# prefix: installs the build, registers the server, runs it from the
# installed tree, waits for its start banner, stops it with SIGTERM and
# expects exit code 0. The installed server.xml gets two free ports instead
# of its defaults, so that the test never meets a server that runs already.
# Usage: run_command_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill -KILL "$server" 2>/dev/null || true; fi
  rm -rf "$prefix"
}
trap cleanup EXIT

# A port of 127.0.0.1 on which nothing listens now.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 12768))
    if ! (: >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
}

cmake --install "$build" --prefix "$prefix" >/dev/null
for folder in bin conf crawlers filters lib parsers Tomcat/bin examples/docs examples/webapp/WEB-INF; do
  test -d "$prefix/$folder"
done
registry_port=$(free_port)
code_base_port=$(free_port)
while [ "$code_base_port" = "$registry_port" ]; do code_base_port=$(free_port); done
sed -i "s|<RMIRegistryPort>2001<|<RMIRegistryPort>$registry_port<|; s|<CodeBasePort>2000<|<CodeBasePort>$code_base_port<|" \
  "$prefix/conf/server.xml"
"$prefix/bin/toveld" -RegServer
"$prefix/bin/toveld" >"$prefix/stdout" &
server=$!

banner='***************** Brevora Server Starting *****************'
tries=0
until grep -q '^[0-9:.]*:Started Java VM' "$prefix/logs/Toveld.log" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "no Java VM start in $prefix/logs/Toveld.log:" >&2
    cat "$prefix/logs/Toveld.log" "$prefix/stdout" >&2 || true
    exit 1
  fi
  sleep 0.1
done
grep -qF "$banner" "$prefix/logs/Toveld.log"

kill -TERM "$server"
status=0
wait "$server" || status=$?
server=
if [ "$status" -ne 0 ]; then
  echo "toveld ended with $status after SIGTERM" >&2
  exit 1
fi
grep -qx 'Service started' "$prefix/stdout"
grep -qx 'Service stopped' "$prefix/stdout"
for folder in collections logs temp; do
  test -d "$prefix/$folder"
done
echo "toveld registered, ran from its installed tree and stopped with exit code 0"
