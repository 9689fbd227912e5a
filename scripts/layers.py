#!/usr/bin/python3
"""Fails when a product #include runs up a layer (docs/ARCHITECTURE.md).

Usage: layers.py [SOURCE_ROOT]. Every folder with product sources must be in
LAYER; a folder may include its own layer (another folder of it) or any below.
"""
import os
import re
import sys

# Bottom first; keep in step with docs/ARCHITECTURE.md.
LAYERS = [
    ('platform', ['platform', 'platform/sqlite', 'res']),
    ('core', ['core']),
    ('stores', ['localdb', 'localdb/countries']),
    ('services', ['android', 'ios/device', 'ios/backup', 'ios/db', 'ios/messages', 'export']),
    ('gui', ['gui']),
    ('workers', ['android/workers', 'ios/workers', 'ios/backup/workers', 'localdb/workers', 'export/workers']),
    ('page base', ['ui/pagebase']),
    ('pages', ['ui/contacts', 'ui/messages', 'ui/pim', 'ui/media']),
    ('app', ['shell']),
]
LAYER = {folder: n for n, (_, folders) in enumerate(LAYERS) for folder in folders}
NOT_PRODUCT = ('tests', 'bench', 'tools', 'cmake', 'scripts', 'docs')
# Where a quoted include is looked up besides the including file's folder:
# the source root, and ios/device (its target's public include folder).
SEARCH = ['', 'ios/device']
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def product_files(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, '/')
        rel = '' if rel == '.' else rel
        dirs[:] = [d for d in dirs if not d.startswith(('.', 'build')) and (rel or d not in NOT_PRODUCT)]
        for f in files:
            if f.endswith(('.cpp', '.h')):
                yield rel, f


def resolve(root, folder, name):
    for base in [folder] + SEARCH:
        path = os.path.normpath(os.path.join(base, name)).replace(os.sep, '/')
        if os.path.isfile(os.path.join(root, path)):
            return os.path.dirname(path)
    return None  # generated (BuildConfig.h) or a system header in quotes


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    faults = []
    for folder, name in product_files(root):
        if folder not in LAYER:
            faults.append('%s/%s: folder %r has no layer' % (folder, name, folder))
            continue
        with open(os.path.join(root, folder, name), errors='replace') as fh:
            for line_no, line in enumerate(fh, 1):
                m = INCLUDE.match(line)
                target = m and resolve(root, folder, m.group(1))
                if target is None or target == folder:
                    continue
                if target not in LAYER:
                    faults.append('%s/%s:%d includes "%s" from %r, which has no layer'
                                  % (folder, name, line_no, m.group(1), target))
                elif LAYER[target] > LAYER[folder]:
                    faults.append('%s/%s:%d includes "%s": %s (%s) runs up to %s (%s)'
                                  % (folder, name, line_no, m.group(1), folder, LAYERS[LAYER[folder]][0],
                                     target, LAYERS[LAYER[target]][0]))
    for fault in sorted(faults):
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
