#!/usr/bin/env bash
# npm-setup.sh SOURCE_DIR DIR: the browser test's npm packages (the lock file's)
# in DIR/node_modules, installed again only when the lock file changes. No npm:
# nothing to do, and the browser test skips.
set -euo pipefail
src=$1 dir=$2
command -v npm >/dev/null || { echo "npm not found: the browser test will skip"; exit 0; }
mkdir -p "$dir"
if ! cmp -s "$src/package-lock.json" "$dir/package-lock.json" || [ ! -d "$dir/node_modules/puppeteer-core" ]; then
  cp "$src/package.json" "$src/package-lock.json" "$dir/"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
