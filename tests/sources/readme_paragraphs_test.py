#!/usr/bin/env python3
"""The README reads in short pieces: no paragraph of it runs over 12 lines, no list item over 4.

Code blocks (fenced, or indented by four spaces after a blank line) and tables are not
counted. A list item ends where the next item begins, a nested one too, so a long item is
shortened by splitting it into items of its own.
"""
import os
import re
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.normpath(os.path.join(HERE, '..', '..', 'README.md'))
MOST_LINES = 12
MOST_ITEM_LINES = 4

ITEM = re.compile(r'\s*([-*+]|\d+[.)])\s')
FENCE = re.compile(r'\s*(```|~~~)')


def long_pieces(text, most=MOST_LINES, most_item=MOST_ITEM_LINES):
    """(first line, number of lines) of each paragraph over `most` lines and each list item over
    `most_item` lines."""
    found = []
    start, count = 0, 0
    item = False
    fenced = False
    after_blank = True
    in_code = False

    def close():
        nonlocal count
        if count > (most_item if item else most):
            found.append((start, count))
        count = 0

    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            close()
            fenced = not fenced
            after_blank = False
            continue
        blank = not line.strip()
        if fenced or (in_code and not blank):
            continue
        in_code = False
        if blank:
            close()
            after_blank = True
            continue
        if line.lstrip().startswith(('#', '|')):
            close()
        elif after_blank and line.startswith('    ') and not ITEM.match(line):
            close()
            in_code = True
        elif ITEM.match(line) or count == 0:
            close()
            start, count = number, 1
            item = bool(ITEM.match(line))
        else:
            count += 1
        after_blank = False
    close()
    return found


def text_of(*pieces):
    return '\n'.join(pieces) + '\n'


def lines(n, prefix='word'):
    return '\n'.join(f'{prefix} {i}' for i in range(n))


# (case, markdown, long pieces found as (first line, lines))
CASES = [
    ('a paragraph of twelve lines', text_of(lines(12)), []),
    ('a paragraph of thirteen lines, after a heading and a short one',
     text_of('# Title', '', 'short', '', lines(13)), [(5, 13)]),
    ('a list item of thirteen lines', text_of('- ' + lines(13, '  ').lstrip()), [(1, 13)]),
    ('a list item of four lines', text_of('- ' + lines(4, '  ').lstrip()), []),
    ('a list item of five lines', text_of('- ' + lines(5, '  ').lstrip()), [(1, 5)]),
    ('a list of many short items, each counted alone',
     text_of(*[f'- item {i}\n  and its second line' for i in range(10)]), []),
    ('a long item split by its nested items',
     text_of('- parent', lines(3, '  '), *[f'  - nested {i}\n' + lines(3, '    ') for i in range(3)]), []),
    ('a long nested item', text_of('- parent', '  - nested', lines(12, '    ')), [(2, 13)]),
    ('a paragraph that runs on after a list item without a blank line',
     text_of('1. first', lines(12, '   ')), [(1, 13)]),
    ('fenced code, a table and an indented code block are not counted',
     text_of('```sh', lines(20), '```', '', '| a | b |', '|---|---|', *['| x | y |'] * 20, '',
             'Code:', '', lines(20, '    '), '', 'end'), []),
    ('the piece after a code block is counted from its own first line',
     text_of('text', '', lines(3, '    '), '', lines(13)), [(7, 13)]),
]


class ReadmePieces(unittest.TestCase):
    def test_cases(self):
        for name, text, expected in CASES:
            with self.subTest(name):
                self.assertEqual(long_pieces(text), expected)

    def test_the_readme_has_no_long_piece(self):
        with open(README, encoding='utf-8') as f:
            found = long_pieces(f.read())
        self.assertEqual(found, [], '\n'.join(
            f'README.md:{first}: a paragraph or list item of {n} lines (at most {MOST_LINES} for a'
            f' paragraph, {MOST_ITEM_LINES} for an item): split it' for first, n in found))


if __name__ == '__main__':
    unittest.main()
