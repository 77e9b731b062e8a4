#!/bin/sh
# Runs a Windows program of the cross build under Wine, quietly: the build's tools and the tests.
# WINEPREFIX, when set, names the Wine prefix to use.
WINEDEBUG=${WINEDEBUG:--all}
export WINEDEBUG
exec wine "$@"
