#!/usr/bin/env python3
"""Where handling fields are named: for each field given (by default a sample of every form and
record kind), the plug-in's and the tool's source files that name it as a whole word outside
comments. Tests, benchmarks, fuzz targets and the simulated game are not counted. The schema's
goal is two files per field: the layout (handling/handling_data.h) and the schema
(handling/handling_schema.h).

    python3 scripts/field-names.py [-v] [FIELD ...]
"""
import os
import re
import sys

ROOMS = ['editor', 'files', 'handling', 'info', 'mainmenu', 'memory', 'menu', 'perf', 'plugin',
         'prompt', 'scan', 'script', 'tools']
SAMPLE = ['fMass', 'fInitialDragCoeff', 'fInitialDriveMaxFlatVel', 'fTractionCurveMax',
          'fDriveBiasFront', 'fSteeringLock', 'fPercentSubmerged', 'AIHandling', 'strAdvancedFlags',
          'fCastor', 'fThrust', 'fSuspensionCompDamp']


def without_comments(text):
    """The text with // and /* */ comments removed; string and character literals kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
        elif text[i] in '"\'':
            raw = re.match(r'R"([^(]*)\(', text[i - 1:]) if text[i] == '"' and i > 0 and text[i - 1] == 'R' else None
            if raw:
                end = ')' + raw.group(1) + '"'
                j = text.find(end, i)
                j = n if j < 0 else j + len(end)
            else:
                j = i + 1
                while j < n and text[j] != text[i]:
                    j += 2 if text[j] == '\\' else 1
                j += 1
            out.append(text[i:j])
            i = j
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)


def main(argv):
    verbose = '-v' in argv
    fields = [a for a in argv if a != '-v'] or SAMPLE
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    sources = {}
    for room in ROOMS:
        for folder, _, names in os.walk(os.path.join(root, room)):
            for name in names:
                if name.endswith(('.cpp', '.h')):
                    path = os.path.join(folder, name)
                    with open(path, encoding='utf-8', errors='replace') as f:
                        sources[os.path.relpath(path, root)] = without_comments(f.read())
    for field in fields:
        word = re.compile(r'(?<![A-Za-z0-9_])' + re.escape(field) + r'(?![A-Za-z0-9_])')
        files = sorted(path for path, text in sources.items() if word.search(text))
        print(f'{field:28s} {len(files)}' + ('  ' + ' '.join(files) if verbose else ''))


if __name__ == '__main__':
    main(sys.argv[1:])
