#!/usr/bin/env python3
"""Fills the German form translations (translations/quillbox_de.ts) from the dictionaries
translations/de/*.txt (one per part of the program: lines of English<TAB>German, with \\n,
\\t and \\\\ for a line break, a TAB and a backslash; lines starting with # are comments).

Run by tools/update_ts.sh after lupdate.  Prints the texts that have no German yet.
"""
import glob
import os
import re
import sys
from xml.sax.saxutils import escape, unescape

HERE = os.path.dirname(os.path.abspath(__file__))


def unescape_field(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({'n': '\n', 't': '\t', '\\': '\\'}.get(nxt, '\\' + nxt))
            i += 2
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def load_dictionaries(folder):
    german = {}
    for path in sorted(glob.glob(os.path.join(folder, '*.txt'))):
        for number, line in enumerate(open(path, encoding='utf-8'), 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            if '\t' not in line:
                sys.exit('%s:%d: no TAB between English and German' % (path, number))
            english, deutsch = line.split('\t', 1)
            english, deutsch = unescape_field(english), unescape_field(deutsch)
            if english in german and german[english] != deutsch:
                sys.exit('%s:%d: %r has two German texts' % (path, number, english))
            german[english] = deutsch
    return german


MESSAGE = re.compile(r'(<source>)(.*?)(</source>\s*(?:<comment>.*?</comment>\s*)?)'
                     r'<translation(?: type="unfinished")?>.*?</translation>', re.S)


def main():
    path = sys.argv[1]
    german = load_dictionaries(os.path.join(HERE, '..', 'translations', 'de'))
    text = open(path, encoding='utf-8').read()
    missing = []

    def fill(m):
        source = unescape(m.group(2), {'&quot;': '"', '&apos;': "'"})
        if source not in german:
            missing.append(source)
            return '%s%s%s<translation type="unfinished"></translation>' % (m.group(1), m.group(2), m.group(3))
        return '%s%s%s<translation>%s</translation>' % (m.group(1), m.group(2), m.group(3),
                                                         escape(german[source], {'"': '&quot;', "'": '&apos;'}))

    text = MESSAGE.sub(fill, text)
    open(path, 'w', encoding='utf-8').write(text)
    if missing:
        print('untranslated:', missing)
        sys.exit(1)


if __name__ == '__main__':
    main()
