#!/usr/bin/env python3
"""Runs a command on an Xvfb of its own: the window's in-process tests on a
real X server (DISPLAY set, SDL on its X11 driver).

    with_xvfb.py COMMAND [ARGUMENT ...]
"""

import os
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

from kobi_session import XServer


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    server = XServer()
    try:
        env = dict(os.environ, DISPLAY=server.display, SDL_VIDEODRIVER="x11")
        return subprocess.run(sys.argv[1:], env=env).returncode
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
