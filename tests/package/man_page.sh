#!/bin/sh
# The manual page of hotsyncctl as man shows it: the configuration's place as a rule, not the
# folder of whoever built it, and every command item a paragraph of its own.
# Usage: man_page.sh PAGE.1.gz (run by whoever built it). 77: man is not installed.
command -v man >/dev/null || exit 77
text=$(MANWIDTH=200 man -l "$1" 2>/dev/null) || { echo "man -l $1 failed"; exit 1; }
fail=0
for home in "$HOME" "$(getent passwd "$(id -u)" | cut -d: -f6)"; do
  case $text in
  *"$home/.config"*) echo "names the builder's folder $home/.config"; fail=1 ;;
  esac
done
printf '%s\n' "$text" | grep -q 'Configuration: \$XDG_CONFIG_HOME/hotsync/hotsync.db' ||
  { echo "does not name the rule \$XDG_CONFIG_HOME/hotsync/hotsync.db"; fail=1; }
printf '%s\n' "$text" | grep -Eq '^ +log +print the HotSync log$' ||
  { echo "the log item runs into what follows it:"; printf '%s\n' "$text" | grep 'print the HotSync log'; fail=1; }
exit $fail
