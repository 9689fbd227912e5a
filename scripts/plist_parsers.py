#!/usr/bin/python3
"""Fails when product code hands bytes to libplist's own parsers.

Usage: plist_parsers.py [SOURCE_ROOT]. Property lists from outside are read
by the program's own bounded reader (ios/device/PlistReader.h); libplist
only frees, walks and writes the trees it builds. The one call allowed makes
the two scalars libplist has no constructor for, from a one-object list the
program writes itself (ios/device/PlistScalars.cpp).
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # no cache folder in the source tree
from layers import product_files  # noqa: E402

PARSER = re.compile(r'\bplist_from_(bin|xml|memory|json|openstep)\s*\(')
ALLOWED = {('ios/device/PlistScalars.cpp', 'plist_from_bin')}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    faults = []
    for folder, name in product_files(root):
        path = '%s/%s' % (folder, name) if folder else name
        with open(os.path.join(root, path), errors='replace') as fh:
            for line_no, line in enumerate(fh, 1):
                m = PARSER.search(line.split('//')[0])
                if m and (path, 'plist_from_' + m.group(1)) not in ALLOWED:
                    faults.append('%s:%d: libplist parses outside bytes: %s' % (path, line_no, line.strip()))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
