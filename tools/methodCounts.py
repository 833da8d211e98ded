#!/usr/bin/env python3
# Counts the member functions each class or struct declares in the headers outside tests/
# and build*/, roughly: one for each line at the class's own depth that opens a parameter
# list. Prints the five largest, run from the repository root; fails when one declares more
# than 60.
import os
import re
import sys

LIMIT = 60
OPENS = re.compile(r'\s*(class|struct)\s+(\w+)[^;]*$')
DECLARES = re.compile(r'\s*((virtual|static|explicit|inline|constexpr|\[\[nodiscard\]\])\s+)*'
                      r'([\w:<>,*&~]+\s+)*~?\w+\s*\(')
STATEMENT = re.compile(r'\s*(return|if|for|while|using|typedef)\b')


def count_class(lines, start):
    depth, count, inside = 0, 0, False
    for line in lines[start:]:
        if (inside and depth == 1 and DECLARES.match(line) and not STATEMENT.match(line)
                and not line.strip().startswith('//')):
            count += 1
        for ch in line:
            if ch == '{':
                depth += 1
                inside = True
            elif ch == '}':
                depth -= 1
        if inside and depth == 0:
            break
    return count


def main():
    counts = []
    for root, dirs, files in os.walk('.'):
        dirs[:] = [d for d in dirs if not d.startswith(('build', 'tests', '.git'))]
        for name in files:
            if not name.endswith('.h'):
                continue
            path = os.path.join(root, name)
            with open(path, errors='replace') as f:
                lines = f.read().split('\n')
            for i, line in enumerate(lines):
                opened = OPENS.match(line)
                if opened and '{' in ''.join(lines[i:i + 3]):
                    counts.append((count_class(lines, i), opened.group(2), path))
    counts.sort(reverse=True)
    for count, name, path in counts[:5]:
        print(count, name, path)
    return 1 if counts and counts[0][0] > LIMIT else 0


if __name__ == '__main__':
    sys.exit(main())
