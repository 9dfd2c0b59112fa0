#!/usr/bin/env python3
"""Writes a folder's files.json in its packed form: one JSON object of each file's name and
its bytes, as a string of the character codes 0-255, so that the page fetches the folder in one
download (web/page/course.js reads it, as it reads a list of names naming files to fetch).
  make_file_pack.py OUTPUT FILE...
"""
import json
import os
import sys


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    output, files = argv[0], argv[1:]
    pack = {}
    for path in sorted(files, key=os.path.basename):
        with open(path, "rb") as f:
            pack[os.path.basename(path)] = f.read().decode("latin-1")
    text = json.dumps(pack, ensure_ascii=True, separators=(",", ":"), sort_keys=True)
    temporary = output + ".part"
    with open(temporary, "w", encoding="ascii") as f:
        f.write(text + "\n")
    os.replace(temporary, output)


if __name__ == "__main__":
    main(sys.argv[1:])
