"""Waits for md5text to appear on the accessibility bus, as a screen reader started after
it looks for it: exit code 0 once the program with that process id is there, 1 after 20 s.

Usage: /usr/bin/python3 screen_reader_later_e2e.py PID
"""
import sys

import atspi_client
from atspi_client import application, wait_for

atspi_client.NAME = "screen reader later"

pid = int(sys.argv[1])
wait_for("the program on the accessibility bus", lambda: application(pid))
print("screen reader later: the program is on the accessibility bus")
