#!/usr/bin/env bash
# Runs korvel's commands as an ordinary user, the way a newcomer would, on a
# copy of this clone that the user owns, with ../shared beside it, a home of
# its own, the system's PATH (so the system's python3) and CI unset: first
# the README's install command, then COMMAND (default: the Python tests on
# the oldest interpreter that user finds, tests/run_python_suite.sh). Then it
# checks what the run left: the user's pip freeze and pip list --user are
# unchanged, nothing in the home is newer than a stamp taken before but
# pip's cache and the korvel cache folder, and the copy's git status is
# clean. Needs root (to make the user, korvel-ci, when it is missing, and
# to change to it); the copy and the home are removed at exit.
#
#     bash tests/as_ordinary_user.sh [COMMAND...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

user=${KORVEL_ORDINARY_USER:-korvel-ci}
if ! id "$user" >/dev/null 2>&1; then
  run_as_root useradd --no-create-home --user-group --shell /bin/bash "$user"
fi
command=("$@")
[ ${#command[@]} -gt 0 ] ||
  command=(bash -c 'source tools/lib.sh && oldest=$(oldest_python) && bash tests/run_python_suite.sh "$oldest" build/venv-user')

area=$(mktemp -d "${TMPDIR:-/tmp}/korvel-user.XXXXXX")
trap 'rm -rf "$area"' EXIT
chmod 755 "$area"
git clone -q . "$area/clone"
[ -d ../shared ] && ln -s "$(cd ../shared && pwd)" "$area/shared"
mkdir "$area/home"
run_as_root chown -R "$user:" "$area/clone" "$area/home"

install=$(sed -n '/^## Set-up/,/^## /p' README.md | sed -n '/^```sh$/,/^```$/p' | sed -n 2p)
[ -n "$install" ] || { echo "as_ordinary_user: no install command in the README's Set-up" >&2; exit 1; }

# The user's environment: nothing of this one's but the network settings.
environment=(HOME="$area/home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8)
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
as_user bash -c 'cd "$1" && shift && "$@"' - "$area/clone" "${command[@]}"
echo "== as $user: took $((SECONDS - start)) s"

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
