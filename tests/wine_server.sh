#!/bin/sh
# start: one wine server that stays up between cases, and Wine's first-start
# work done before them, so that no case waits on Wine's own services.
# stop: ends that server.
# Wine programs run with address space randomisation off (setarch -R): this
# Wine has no preloader, and a randomised library can take the place Wine
# needs for its shared user data, so that a start fails now and then with
# "failed to map the shared user data".
# A 32-bit prefix (WINEARCH=win32), as 32-bit Windows is, is made by the
# 32-bit loader; the one server serves either.
set -u
server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=wineserver
loader=/usr/lib/wine/wine64
[ "${WINEARCH:-}" != win32 ] || loader=/usr/lib/wine/wine
case "${1:-}" in
start)
    mkdir -p "${WINEPREFIX:-$HOME/.wine}" || exit 1
    # A server already up for this prefix (status 2) serves as well.
    "$server" -p </dev/null >/dev/null 2>&1
    [ $? -le 2 ] || exit 1
    setarch -R "$loader" wineboot --init </dev/null >/dev/null 2>&1
    # The cases run where COMSPEC is not set, as some Windows systems and
    # launchers leave it, and where a pause that searched for cmd.exe would
    # find the one a case plants in the tool's folder.
    key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
    if setarch -R "$loader" reg query "$key" /v ComSpec </dev/null >/dev/null 2>&1; then
        setarch -R "$loader" reg delete "$key" /v ComSpec /f </dev/null >/dev/null 2>&1 || exit 1
    fi
    exit 0
    ;;
stop)
    "$server" -k
    "$server" -w
    exit 0
    ;;
esac
echo "usage: $0 start|stop" >&2
exit 2
