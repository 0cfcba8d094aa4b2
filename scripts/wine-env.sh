# Sourced by the test and demo drivers: a private Wine prefix in the build tree, a virtual X
# display and a persistent wineserver, all stopped again by wine_env_stop.
#   wine_env_start BUILD_ROOT    exports WINEPREFIX, WINEDEBUG, DISPLAY
#   wine_env_stop

wine_env_start() {
  local build_root=$1
  export WINEPREFIX=$build_root/wineprefix
  export WINEDEBUG=-all
  # No Mono or Gecko installer prompts; no menu entries mirrored into the host's home.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  mkdir -p "$build_root/logs"
  WINE_ENV_LOGS=$build_root/logs

  # A display number nobody uses.
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >"$WINE_ENV_LOGS/xvfb.log" 2>&1 &
  WINE_ENV_XVFB_PID=$!
  export DISPLAY=":$n"
  local i
  for i in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done

  # A prefix counts only once its creation ran to the end (a busy machine makes it slow, and a
  # prefix cut short lacks registrations, such as the shell's link object, that tests need).
  local ready=$WINEPREFIX/.bw-prefix-ready
  if [ ! -f "$ready" ]; then
    echo "wine: creating the prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    if ! timeout 900 wineboot -i </dev/null >"$WINE_ENV_LOGS/wineboot.log" 2>&1 ||
       ! timeout 900 wineserver -w; then
      echo "wine: creating the prefix failed; see $WINE_ENV_LOGS/wineboot.log" >&2
      return 1
    fi
    touch "$ready"
  fi
  # One server for the whole run, started before any program: a program would start a server of
  # its own, which ends with the last program (and every next program would pay for a new one and
  # Wine's services, about a second), and the persistent one would then not start at all.
  wineserver -p </dev/null >"$WINE_ENV_LOGS/wineserver.log" 2>&1 &
  WINE_ENV_SERVER_PID=$!
  # Without a window manager, Wine waits for one each time a window closes; let Wine manage
  # (and draw) the windows itself instead.
  timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >"$WINE_ENV_LOGS/wine-reg.log" 2>&1
  # Window titles are drawn in the system's font, which has no Chinese, Japanese or Korean
  # letters: it borrows them from the CJK font that bootstrap installs, as Windows links its fonts.
  timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v Tahoma /t REG_MULTI_SZ /d 'NotoSansCJK-Regular.ttc,Noto Sans CJK JP' /f \
    </dev/null >>"$WINE_ENV_LOGS/wine-reg.log" 2>&1
  # Text is smoothed (in grey), as Windows smooths it: small CJK letters lose strokes without.
  timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v FontSmoothing /d 2 /f \
    </dev/null >>"$WINE_ENV_LOGS/wine-reg.log" 2>&1
  timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v FontSmoothingType /t REG_DWORD /d 1 /f \
    </dev/null >>"$WINE_ENV_LOGS/wine-reg.log" 2>&1
  # Start Wine's own helper processes now, with their output in a file, so that no test's
  # pipes are inherited by them.
  timeout 120 wine cmd /c exit </dev/null >"$WINE_ENV_LOGS/wine-start.log" 2>&1
}

# Quiet and never failing: it runs from exit traps, where a process already gone is no error
# (and must not change the caller's exit status under set -e).
wine_env_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then timeout 30 wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "${WINE_ENV_SERVER_PID:-}" ]; then kill "$WINE_ENV_SERVER_PID" 2>/dev/null || true; fi
  if [ -n "${WINE_ENV_XVFB_PID:-}" ]; then kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  WINE_ENV_SERVER_PID= WINE_ENV_XVFB_PID=
}
