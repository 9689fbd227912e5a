#!/usr/bin/python3
"""Fails when product or benchmark code connects or invokes a signal or slot
by its name.

Usage: typed_connections.py [SOURCE_ROOT]. Connections go through member
pointers or functors, so the compiler checks them; SIGNAL()/SLOT() strings
and QMetaObject::invokeMethod with a method name fail only at run time (a
benchmark that calls a slot gone since measures nothing).
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # no cache folder in the source tree
from layers import product_files  # noqa: E402

BY_NAME = re.compile(r'\b(SIGNAL|SLOT)\s*\(|\binvokeMethod\s*\([^,;]*,\s*"')


def scanned_files(root):
    yield from product_files(root)
    for folder, name in product_files(os.path.join(root, 'bench')):
        yield ('bench/' + folder).rstrip('/'), name


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    faults = []
    for folder, name in scanned_files(root):
        with open(os.path.join(root, folder, name), errors='replace') as fh:
            for line_no, line in enumerate(fh, 1):
                if BY_NAME.search(line):
                    faults.append('%s/%s:%d: by name: %s' % (folder, name, line_no, line.strip()))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
