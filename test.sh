#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
cd "$(dirname "$0")"
source ./scripts_common.sh
mirvel_install_packages
mirvel_build build
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
