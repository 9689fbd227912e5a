#!/usr/bin/python3
"""The coverage of the property-list readers, and their refusals no corpus file reached.

Usage: plist_coverage.py COVERAGE_JSON SOURCE... (llvm-cov export
-format=text of the readers, and their sources). Prints llvm-cov's line,
branch and region figures of each source, then each unreached refusal with
its line and reason. A refusal is a call of fail(), fault(), refuse() or
refusal() with its reason or bound (each quoted reason of a call its own
refusal, as a call may choose between two), a reason set outright, or in
XmlPlistValues.cpp a return of nothing for a value libplist refuses. One is
reached when clang's coverage counts the code at its reason at least once.
"""
import json
import re
import sys

CALL = re.compile(r'\b(fail|fault|refuse|refusal)\(|\breason = QStringLiteral\(')
NULL_RETURN = re.compile(r'\breturn (\{\}|false|nullptr|PlistRef\(\));|: PlistRef\(\);')
LITERAL = re.compile(r'"(?:[^"\\]|\\.)*"')


def arguments(text, open_at):
    """The text between the parenthesis at open_at and the one closing it."""
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == '(':
            depth += 1
        elif text[i] == ')':
            depth -= 1
            if depth == 0:
                return text[open_at + 1:i]
    return text[open_at + 1:]


def position(text, offset):
    """The 1-based line and column of offset."""
    line = text.count('\n', 0, offset) + 1
    return line, offset - (text.rfind('\n', 0, offset) + 1) + 1


def sites(path, text):
    """(line, column, reason) of each refusal in a source."""
    out = []
    for m in CALL.finditer(text):
        line_start = text.rfind('\n', 0, m.start()) + 1
        if re.search(r'\bbool\s+$', text[line_start:m.start()]):
            continue  # the definition of fail() or refuse()
        open_at = m.end() - 1
        args = arguments(text, open_at)
        if not args.strip():
            continue  # fault(): where a refusal is told
        literals = list(LITERAL.finditer(args))
        if not literals:
            out.append(position(text, m.start()) + (args.strip(),))
        for lit in literals:
            out.append(position(text, open_at + 1 + lit.start()) + (lit.group(0),))
    if path.endswith('XmlPlistValues.cpp'):
        for m in NULL_RETURN.finditer(text):
            line, _ = position(text, m.start())
            out.append(position(text, m.start()) + (text.splitlines()[line - 1].strip(),))
    return sorted(out)


def count_at(segments, line, column):
    """The count of the code at line and column; None where no code is."""
    found = None
    for s_line, s_col, count, has_count, _entry, *rest in segments:
        if (s_line, s_col) > (line, column):
            break
        found = count if has_count and not (rest and rest[0]) else None
    return found


def figure(summary, name):
    part = summary[name]
    return '%s %d/%d (%.1f%%)' % (name, part['covered'], part['count'], part['percent'])


def main():
    with open(sys.argv[1]) as fh:
        files = json.load(fh)['data'][0]['files']
    # llvm-cov 14 reports every file of the program whatever sources it is given.
    covered = {}
    for path in sys.argv[2:]:
        found = [f for f in files if f['filename'].endswith('/' + path) or f['filename'] == path]
        if found:
            covered[path] = found[0]
            print('%s: %s' % (path, ', '.join(figure(found[0]['summary'], n) for n in ('lines', 'branches', 'regions'))))
        else:
            print('%s: no coverage recorded' % path)
    print('Refusals no corpus file reaches:')
    unreached = 0
    for path in sys.argv[2:]:
        with open(path) as fh:
            text = fh.read()
        found = sites(path, text)
        if path not in covered:
            unreached += len(found)
            continue
        segments = covered[path]['segments']
        for line, column, reason in found:
            if count_at(segments, line, column) == 0:
                print('%s:%d: %s' % (path, line, reason))
                unreached += 1
    print('%d refusals unreached' % unreached)
    return 0


if __name__ == '__main__':
    sys.exit(main())
