#!/bin/sh
# SPDX-License-Identifier: MIT
# sh run.sh [FILE]: installs what building and running charcodes needs (on
# Debian, with apt-get), builds it into build/ and starts it, opening FILE.
# The whole set-up on a fresh system; `make run` does the same where make is
# installed.
set -e
top=$(dirname "$0")
sh "$top/scripts/install-deps" build
make --no-print-directory -C "$top" program
exec "$top/build/charcodes" "$@"
