# Shared by the scripts in this folder, which source it. It writes only to standard error.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# have PACKAGE: whether what the project needs of that Debian package is on this machine.
have() {
    local header
    case $1 in
        g++) command -v c++ ;;
        ninja-build) command -v ninja ;;
        libgtest-dev) header=gtest/gtest.h ;;
        libgmock-dev) header=gmock/gmock.h ;;
        libbenchmark-dev) header=benchmark/benchmark.h ;;
        *) command -v "$1" ;;
    esac >/dev/null || return 1
    [ -z "${header:-}" ] || echo "#include <$header>" | c++ -x c++ -E - >/dev/null 2>&1
}

# need PACKAGE...: installs those that are missing, along with the build tools.
need() {
    local package missing=() as_root=()
    for package in g++ cmake ninja-build "$@"; do
        have "$package" || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0

    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    if ! command -v apt-get >/dev/null || ! command -v "${as_root[@]:-env}" >/dev/null; then
        echo "Please install: ${missing[*]} (Debian's names)" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -q </dev/null >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -qy --no-install-recommends "${missing[@]}" </dev/null >&2
}

# build PRESET [TARGET...]: all targets when none is named. CMAKE_BUILD_PARALLEL_LEVEL limits the jobs.
# Warnings are errors only when OVERLAY_WERROR=ON, as under .ci/run; the build directory follows it.
build() {
    local preset=$1 werror=${OVERLAY_WERROR:-OFF}
    shift
    (
        cd "$root"
        [ -f "build/$preset/build.ninja" ] && grep -qx "OVERLAY_WERROR:BOOL=$werror" "build/$preset/CMakeCache.txt" ||
            cmake --preset "$preset" -DOVERLAY_WERROR="$werror"
        cmake --build --preset "$preset" ${1:+--target "$@"}
    ) </dev/null >&2
}
