#!/usr/bin/env bash
# PackageTest.sh BUILD_DIR
# Builds the Debian package from the programs already built in BUILD_DIR,
# checks its contents, and installs, reinstalls, removes and purges it on
# this machine, checking what an admin relies on at each step: the service
# user, a database that belongs to it and survives every step, the enabled
# unit, and nothing of the package left after a purge. The machine is left
# as it was found, also when a check fails.
set -euo pipefail
build=$(cd "$1" && pwd)
skip() { echo "skipped: $*"; exit 77; }

[[ $(id -u) -eq 0 ]] || skip "installing a package needs root"
for tool in dpkg-deb dpkg cpack flock; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done

# Two build folders' test runs would install the same package.
exec 9>/run/lock/scandor-package-test.lock
flock 9

# dpkg forgets a purged package, or remembers it as not-installed.
known_to_dpkg() {
    local status
    status=$(dpkg-query -W -f='${Status}' scandor 2>/dev/null || true)
    [[ -n $status && $status != *" not-installed" ]]
}

# An installation that is not ours is never touched.
! known_to_dpkg || skip "the package scandor is installed on this machine"
[[ ! -e /opt/scandor ]] || skip "/opt/scandor exists"
! getent passwd scandor >/dev/null || skip "a user scandor exists"
! getent group scandor >/dev/null || skip "a group scandor exists"

work=$(mktemp -d)
textfile_dir=/var/lib/prometheus/node-exporter
made_textfile_dirs=()
cleanup() {
    set +e
    rm -f "$textfile_dir/scandor.prom"
    for ((i = ${#made_textfile_dirs[@]} - 1; i >= 0; i--)); do rmdir "${made_textfile_dirs[i]}"; done
    dpkg -P scandor >/dev/null 2>&1
    rm -rf /opt/scandor /var/cache/scandor "$work"
    getent passwd scandor >/dev/null && userdel scandor
    getent group scandor >/dev/null && groupdel scandor
    deb-systemd-helper purge scandor-run.service >/dev/null 2>&1
    deb-systemd-helper unmask scandor-run.service >/dev/null 2>&1
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "package from $build"
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/scandor_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single scandor_*.deb in $work"
deb=${debs[0]}

step "contents"
dpkg-deb -c "$deb" >"$work/contents"
for f in ScandorRun ScandorRender ScandorConfig Glyphon64 ScandorSetup; do
    grep -Eq "^-rwxr-xr-x .* \./opt/scandor/$f$" "$work/contents" || fail "no program /opt/scandor/$f"
done
grep -q ' \./opt/scandor/Glyphon64\.conf\.example$' "$work/contents" || fail "no Glyphon64.conf.example"
grep -q ' \./lib/systemd/system/scandor-run\.service$' "$work/contents" || fail "no unit"
for page in man8/ScandorRun.8 man8/ScandorSetup.8 man1/ScandorConfig.1 man1/Glyphon64.1; do
    grep -Eq "^-rw-r--r-- .* \./usr/share/man/$page\.gz$" "$work/contents" || fail "no $page.gz"
done
for f in scandor-status.service scandor-status.timer; do
    grep -q " \./lib/systemd/system/$f\$" "$work/contents" || fail "no $f"
done
grep -Eq '^-rwxr-xr-x .* \./opt/scandor/scandor-status-textfile$' "$work/contents" ||
    fail "no program /opt/scandor/scandor-status-textfile"
# A shipped Data folder or database would be replaced or deleted by dpkg.
! grep -q '/opt/scandor/Data' "$work/contents" || fail "the package ships Data/"
# Debian's copyright file, with the statement of the statically linked MuPDF.
grep -Eq '^-rw-r--r-- .* \./usr/share/doc/scandor/copyright$' "$work/contents" ||
    fail "no /usr/share/doc/scandor/copyright"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/scandor/copyright >"$work/copyright"
grep -q 'Artifex' "$work/copyright" || fail "the copyright file lacks MuPDF's statement"
dpkg-deb -I "$deb" >"$work/info"
for script in postinst prerm postrm; do
    grep -Eq "^ +[0-9]+ bytes, +[0-9]+ lines +\* +$script " "$work/info" ||
        fail "no executable $script"
done

step "dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends"
# Found by dpkg-shlibdeps (the programs' libraries) and listed by hand (the
# plugin and data files that no linker sees).
for pkg in libqt6core6 libqt6sql6 libqt6widgets6 libtesseract5 libtiff6 \
           libqt6sql6-sqlite tesseract-ocr-deu tesseract-ocr-eng icc-profiles-free adduser acl; do
    grep -Eq "(^|, )$pkg( |,|$)" <<<"$depends" || fail "Depends lacks $pkg"
done
# Every name must be a real package: all of them are installed here.
while read -r name; do
    [[ "$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null)" == "install ok installed" ]] ||
        fail "dependency $name is not an installed package"
done < <(tr ',' '\n' <<<"$depends" | sed -e 's/|.*//' -e 's/(.*)//' -e 's/[[:space:]]//g' -e 's/:any$//' | grep -v '^$')

step "install"
dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg -i"; }
for f in ScandorRun ScandorRender ScandorConfig Glyphon64 ScandorSetup; do
    [[ -x /opt/scandor/$f ]] || fail "/opt/scandor/$f is not installed"
done
# The manual pages, gzipped as Debian wants, each one a page of roff.
for page in man8/ScandorRun.8 man8/ScandorSetup.8 man1/ScandorConfig.1 man1/Glyphon64.1; do
    ls -l "/usr/share/man/$page.gz" || fail "no manual page $page.gz"
    [[ "$(zcat "/usr/share/man/$page.gz")" == .TH\ * ]] || fail "$page.gz is no manual page"
done
getent passwd scandor >/dev/null || fail "no user scandor"
[[ "$(stat -c '%U:%G %a' /opt/scandor/Data)" == "scandor:scandor 750" ]] ||
    fail "Data is $(stat -c '%U:%G %a' /opt/scandor/Data)"
db=/opt/scandor/Data/scandor.db
[[ -f $db && "$(stat -c %U $db)" == scandor ]] || fail "no database of scandor"
[[ "$(sqlite3 "$db" 'SELECT COUNT(*) FROM config')" == 1 ]] || fail "the database has no settings"
[[ -L /etc/systemd/system/multi-user.target.wants/scandor-run.service ]] ||
    fail "the service is not enabled"
unit=/lib/systemd/system/scandor-run.service
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[[ -x $exec_start ]] || fail "ExecStart=$exec_start is not an installed program"

if command -v systemd-analyze >/dev/null; then
    step "systemd-analyze verify"
    systemd-analyze verify "$unit" >"$work/verify" 2>&1 || { cat "$work/verify"; fail "verify"; }
    cat "$work/verify"
    ! grep -q 'scandor-run' "$work/verify" || fail "verify reports on the unit"
    step "systemd-analyze security (at most 3.0)"
    exposure=$(systemd-analyze security --offline=true "$unit" 2>&1 |
        sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    echo "exposure $exposure"
    [[ -n $exposure ]] || fail "no exposure level"
    awk -v e="$exposure" 'BEGIN { exit !(e <= 3.0) }' || fail "exposure $exposure above 3.0"
fi

step "reinstall keeps the admin's tasks"
sqlite3 "$db" "INSERT INTO Task (Aktiv, Source, Destination, Backup) VALUES (1, '/srv/in', '/srv/out', '/srv/backup')"
dpkg -i "$deb" >"$work/reinstall.log" 2>&1 || { cat "$work/reinstall.log"; fail "dpkg -i again"; }
[[ "$(sqlite3 "$db" "SELECT Source FROM Task")" == /srv/in ]] || fail "reinstall changed the database"

step "status timer: installed, not enabled; its command writes a valid textfile"
status_unit=/lib/systemd/system/scandor-status.service
[[ -f /lib/systemd/system/scandor-status.timer ]] || fail "no timer installed"
[[ ! -e /etc/systemd/system/timers.target.wants/scandor-status.timer ]] || fail "the timer is enabled"
if command -v systemd-analyze >/dev/null; then
    systemd-analyze verify /lib/systemd/system/scandor-status.timer "$status_unit" \
        >"$work/verify-status" 2>&1 || { cat "$work/verify-status"; fail "verify the timer"; }
    ! grep -q 'scandor-status' "$work/verify-status" || { cat "$work/verify-status"; fail "verify reports on the timer"; }
fi
# What systemd would run, run by hand (no systemd runs here), as root as the
# unit does; node_exporter's package makes the folder, so the test makes it
# when it is missing.
read -r -a status_command < <(sed -n 's/^ExecStart=//p' "$status_unit")
[[ -x ${status_command[0]} ]] || fail "ExecStart=${status_command[0]} is not an installed program"
for d in /var/lib/prometheus "$textfile_dir"; do
    [[ -d $d ]] || { mkdir "$d" && made_textfile_dirs+=("$d"); }
done
[[ ${status_command[*]: -1} == "$textfile_dir" ]] || fail "the service writes elsewhere: ${status_command[*]}"
(cd / && "${status_command[@]}") >"$work/status.log" 2>&1 || { cat "$work/status.log"; fail "the timer's command"; }
prom=$textfile_dir/scandor.prom
[[ -f $prom && "$(stat -c %a "$prom")" == 644 ]] || fail "no readable $prom"
[[ -z "$(find "$textfile_dir" -name '.scandor.prom.*')" ]] || fail "a temporary file was left"
cat "$prom"
# Every line a HELP or TYPE line or a sample of the text format.
sample='^[a-zA-Z_:][a-zA-Z0-9_:]*(\{[a-zA-Z_][a-zA-Z0-9_]*="([^"\\]|\\[\\"n])*"(,[a-zA-Z_][a-zA-Z0-9_]*="([^"\\]|\\[\\"n])*")*\})? -?[0-9]+$'
! grep -Ev "^# (HELP|TYPE) scandor_[a-z0-9_]+ |$sample" "$prom" || fail "lines above are not in the text format"
grep -qx 'scandor_status_up 1' "$prom" || fail "the status could not read the database"
# No runner runs here, so the status asks for attention.
grep -qx 'scandor_status_ok 0' "$prom" || fail "no scandor_status_ok 0"
grep -qx 'scandor_task_info{task="1",source="/srv/in"} 1' "$prom" || fail "the admin's task is missing"
grep -qx 'scandor_task_active{task="1"} 1' "$prom" || fail "the task is not active"

step "remove"
dpkg -r scandor >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r"; }
[[ ! -e /opt/scandor/ScandorRun && ! -e $unit ]] || fail "remove left the programs"
[[ ! -e /usr/share/man/man8/ScandorRun.8.gz ]] || fail "remove left the manual pages"
[[ "$(sqlite3 "$db" "SELECT Source FROM Task")" == /srv/in ]] || fail "remove lost the database"

step "purge"
dpkg -P scandor >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg -P"; }
! known_to_dpkg || fail "dpkg still knows the package after a purge"
for f in ScandorRun ScandorRender ScandorConfig Glyphon64 ScandorSetup Glyphon64.conf.example; do
    [[ ! -e /opt/scandor/$f ]] || fail "purge left /opt/scandor/$f"
done
[[ "$(sqlite3 "$db" "SELECT Source FROM Task")" == /srv/in ]] || fail "purge lost the database"
getent passwd scandor >/dev/null || fail "purge removed the owner of the kept database"
[[ ! -e /etc/systemd/system/multi-user.target.wants/scandor-run.service ]] || fail "purge left the enable link"

step "purge without a database removes the user"
dpkg -i "$deb" >"$work/install2.log" 2>&1 || { cat "$work/install2.log"; fail "dpkg -i after purge"; }
[[ "$(sqlite3 "$db" "SELECT Source FROM Task")" == /srv/in ]] || fail "install over a kept database changed it"
rm -rf /opt/scandor/Data
dpkg -P scandor >"$work/purge2.log" 2>&1 || { cat "$work/purge2.log"; fail "dpkg -P"; }
! getent passwd scandor >/dev/null || fail "purge kept the user although nothing of it is left"
[[ ! -e /opt/scandor ]] || fail "purge left /opt/scandor"
! getent group scandor >/dev/null || fail "purge kept the group scandor"

echo "package test passed"
