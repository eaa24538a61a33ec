#!/usr/bin/env bash
# Installs what is missing, builds Release into build/ and starts the editor.
cd "$(dirname "$0")"
source ./scripts_common.sh
mirvel_install_packages
mirvel_build build
exec ./build/mirvel "$@"
