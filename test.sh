#!/bin/sh
# SPDX-License-Identifier: MIT
# sh test.sh: installs what building charcodes and running its tests needs
# (on Debian, with apt-get), builds it and runs the whole suite through ctest,
# once as it is and once under AddressSanitizer and UBSan. The whole set-up
# on a fresh system; `make test` does the same where make is installed.
set -e
top=$(dirname "$0")
sh "$top/scripts/install-deps" build test
exec make --no-print-directory -C "$top" test
