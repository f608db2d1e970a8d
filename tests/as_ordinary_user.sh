#!/usr/bin/env bash
# Runs korvel's commands as an ordinary user, the way a newcomer would, on a
# clone of this one that the user owns, with a home of its own, Debian's own
# python3 first on PATH and nothing else of this environment but CI and the
# network settings: first the README's install command, then COMMAND
# (default: the README's test command). Then it checks what
# the run left: the user's pip freeze and pip list --user are unchanged,
# nothing in the home is newer than a stamp taken before but pip's cache and
# the korvel cache folder, and the clone's git status is clean. With
# --results DIR it copies the run's step table (build/steps.json), its logs
# and its wheels (dist/) into DIR, for a later run to take as done. Needs
# root (to make the user, korvel-ci, when it is missing, and to change to
# it); the clone and the home are removed at exit.
#
#     bash tests/as_ordinary_user.sh [--results DIR] [COMMAND...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

user=${KORVEL_ORDINARY_USER:-korvel-ci}
if ! id "$user" >/dev/null 2>&1; then
  run_as_root useradd --no-create-home --user-group --shell /bin/bash "$user"
fi
results=""
if [ "${1:-}" = "--results" ]; then
  results=$(mkdir -p "$2" && cd "$2" && pwd)
  shift 2
fi
# The README's Set-up gives the install command and the test command.
install=$(python3 tools/markdown_blocks.py setup-command install)
command=("$@")
[ ${#command[@]} -gt 0 ] || command=(bash -c "$(python3 tools/markdown_blocks.py setup-command test)")

area=$(mktemp -d "${TMPDIR:-/tmp}/korvel-user.XXXXXX")
trap 'rm -rf "$area"' EXIT
chmod 755 "$area"
git clone -q . "$area/clone"
mkdir "$area/home"
run_as_root chown -R "$user:" "$area/clone" "$area/home"

# The user's environment: nothing of this one's but CI and the network
# settings; Debian's own python3 (/usr/bin) first on PATH.
environment=(HOME="$area/home" PATH=/usr/bin:/bin:/usr/local/bin LANG=C.UTF-8 ${CI:+CI=$CI})
while IFS= read -r variable; do
  environment+=("$variable")
done < <(env | grep -E '^(https?_proxy|no_proxy|HTTPS?_PROXY|NO_PROXY|PIP_[A-Z_]+)=' || true)
as_user() {
  run_as_root setpriv --reuid="$user" --regid="$user" --init-groups env -i "${environment[@]}" "$@"
}
python_state='python3 -m pip freeze 2>&1; python3 -m pip list --user 2>&1'

before=$(as_user bash -c "$python_state")
as_user touch "$area/home/.stamp"
sleep 1
start=$SECONDS
echo "== as $user: the README's install command"
as_user bash -c "cd '$area/clone' && $install"
echo "== as $user: ${command[*]}"
status=0
as_user bash -c 'cd "$1" && shift && "$@"' - "$area/clone" "${command[@]}" || status=$?
echo "== as $user: took $((SECONDS - start)) s"
if [ -n "$results" ]; then
  rm -rf "$results"/*
  for kept in build/steps.json build/logs dist; do
    [ -e "$area/clone/$kept" ] && cp -r "$area/clone/$kept" "$results/"
  done
fi
[ "$status" = 0 ] || exit "$status"

after=$(as_user bash -c "$python_state")
faults=()
[ "$before" = "$after" ] || faults+=("the user's pip freeze or pip list --user changed")
newer=$(as_user find "$area/home" -newer "$area/home/.stamp" \
  -not -path "$area/home/.cache" -not -path "$area/home/.cache/pip" -not -path "$area/home/.cache/pip/*" \
  -not -path "$area/home/.cache/korvel" -not -path "$area/home/.cache/korvel/*" -not -path "$area/home")
[ -z "$newer" ] || faults+=("written in the home: $(echo "$newer" | tr '\n' ' ')")
status=$(as_user git -C "$area/clone" status --porcelain)
[ -z "$status" ] || faults+=("git status is not clean: $(echo "$status" | tr '\n' ' ')")
if [ ${#faults[@]} -gt 0 ]; then
  printf 'as_ordinary_user: %s\n' "${faults[@]}" >&2
  exit 1
fi
echo "== as $user: nothing written outside the clone but pip's cache; git status clean"
