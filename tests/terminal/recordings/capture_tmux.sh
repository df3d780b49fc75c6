#!/bin/sh
# Plays a recording into an 80x24 tmux pane and prints the pane's text
# (tmux capture-pane), the independent reference for the replay tests.
# With ZV_CAPTURE_UTF8=1 tmux reads and prints UTF-8; ZV_CAPTURE_SIZE=WxH
# sets the pane's size (80x24 when not set).
#   capture_tmux.sh FILE.rec > FILE.tmux.txt
set -e
rec=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
sock=zvcap$$
u=
if [ -n "$ZV_CAPTURE_UTF8" ]; then
  u=-u
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
fi
size=${ZV_CAPTURE_SIZE:-80x24}
tmux $u -L $sock -f /dev/null new-session -d -x ${size%x*} -y ${size#*x} "stty raw -echo; cat '$rec'; sleep 30"
sleep 2
tmux $u -L $sock capture-pane -p -t 0
tmux -L $sock kill-server
