#!/usr/bin/env bash
# Runs the whole test suite of an already built tree (scripts/setup.sh builds it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export KELVORA_LOCAL_IP=127.0.0.1
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
# Formatting is part of the test: the tree must be as clang-format leaves it.
(cd "$top" && git ls-files -co --exclude-standard -- '*.cpp' '*.h' ':!third_party' |
    xargs -r clang-format --dry-run -Werror)
# No include cycles between the folders of src/, and core includes nothing else.
python3 "$top/scripts/check-layers.py"
cmake --build "$top/build" -j "$(nproc)"
cd "$top/build"
ctest --output-on-failure -j "$(nproc)" "$@"
