# Shared by the project's scripts: packages, presets and the Wine environment.
# Sourced, not run.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian packages that are missing, quietly skipping what is there.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # Another script may be installing at the same moment: wait for its lock, not fail.
    local wait_for_lock=(-o DPkg::Lock::Timeout=600)
    $sudo apt-get "${wait_for_lock[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_for_lock[@]}" install -y -qq \
        --no-install-recommends "${missing[@]}" >/dev/null
}

build_packages=(cmake make g++ googletest python3 python3-jsonschema python3-yaml default-jdk-headless junit5 git curl
                strip-nondeterminism
                # Maven and the two plugins it needs to compile offline: the library's
                # artifact test.
                maven libmaven-resources-plugin-java libmaven-compiler-plugin-java)
windows_packages=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
                  wine64 wine xvfb xauth icoutils nsis osslsigncode openssl
                  # What reads and arranges windows on the X server in the tests, and
                  # the window manager the window test starts, so that windows can be
                  # minimised and restored as on a desktop, and the training start's
                  # focus is read.
                  python3-xlib x11-utils xdotool openbox)
# The sample application's window (the demo, the real-Java window test, its training
# start in the tests and the setup's recording, the benchmark) needs the Java runtime
# with its X11 part, and a font.
java_window_packages=(default-jre fonts-dejavu-core)
# The real application that the setup test packs and installs (tests/installer/
# real_application_test.cpp) and the benchmark measures: jEdit's folder, /usr/share/jedit.
real_application_packages=(jedit)
# scripts/screenshots.sh turns the setup's pages into PNG files.
screenshot_packages=(imagemagick)

# The build's own Wine prefix, quiet, without Mono and Gecko, and without
# Wine's menu builder: it would copy every Start-menu shortcut the tests make
# into the Linux user's menus, and while it reads one it holds the folder that
# the shortcut's maker ran in.
use_wine() {
    export WINEPREFIX="$repo_root/build/windows/wineprefix"
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export WINEDEBUG="-all"
    mkdir -p "$repo_root/build/windows"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "Creating the Wine prefix in $WINEPREFIX"
        wineboot -i >/dev/null 2>&1 || true
    fi
    # One Wine server for the whole run: every program start then skips its
    # start-up. Its service processes are started here too, with their output
    # going nowhere: started by a test, they would keep the test runner's
    # output pipe open for as long as the server lives.
    wineserver -p >/dev/null 2>&1 || true
    wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
}

stop_wine() { wineserver -k >/dev/null 2>&1 || true; }

# The Windows form of a Linux path, as Wine's Z: drive shows it.
windows_path() { printf 'Z:%s' "$(realpath -m "$1" | tr '/' '\\')"; }
