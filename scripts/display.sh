# Sourced by scripts that open windows: when DISPLAY is unset, starts Xvfb on a free display
# number and stops it when the script exits; then selects software OpenGL and OpenAL's null
# output, so that neither a GPU nor a sound card is needed.
xvfb_pid=""
stop_display() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap stop_display EXIT
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 120); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.1
    done
fi
export LIBGL_ALWAYS_SOFTWARE=1
export ALSOFT_DRIVERS=null
