#!/usr/bin/env bash
# Installs what is missing, builds, and starts orxgui through its launcher with the images given.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh >/dev/null
exec build/app/orxlaunch "$@"
