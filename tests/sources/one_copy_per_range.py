#!/usr/bin/env python3
"""Finds a range walked between two copies of a container.

`std::none_of(gateway.household().irCodes().begin(), gateway.household().irCodes().end(), f)`
calls household() twice; where it hands out a copy, begin() and end() come from two temporary
containers and the walk runs from one of them towards the end of the other (undefined
behaviour: garbage or a crash, and the sanitizer build may not see it).

A statement is reported where one expression that calls a function is followed by .begin() and
by .end() (or cbegin/cend, rbegin/rend, crbegin/crend), unless every function called in that
expression is declared, in the folders read, only as returning a reference. Write such a walk
over one copy kept in a local instead.

    one_copy_per_range.py FOLDER...   reports each such statement as path:line, exits 1 if any
"""
import os
import re
import sys

SUFFIXES = ('.cpp', '.cc', '.h', '.hpp')
STARTS = {'begin': 'end', 'cbegin': 'cend', 'rbegin': 'rend', 'crbegin': 'crend'}
# Words after which `name(` is a call or an expression, not a declaration's return type.
NOT_TYPES = {'return', 'co_return', 'co_yield', 'throw', 'new', 'delete', 'case', 'else', 'do',
             'sizeof', 'alignof', 'decltype', 'typeid', 'not', 'and', 'or', 'if', 'while', 'for',
             'switch', 'goto', 'co_await', 'operator'}


TOKENS = re.compile(r"""(?P<number>(?<!\w)\d[\w']*)"""  # 1'000: a digit separator, no literal
                    r'|//[^\n]*|/\*.*?(?:\*/|\Z)'
                    r'|(?<!\w)R"(?P<delimiter>[^(\s]*)\(.*?(?:\)(?P=delimiter)"|\Z)'
                    r'|"(?:\\.|[^"\\\n])*"?|\'(?:\\.|[^\'\\\n])*\'?', re.S)


def strip(text):
    """The text with comments, string and character literals blanked (line breaks kept)."""
    return TOKENS.sub(lambda m: m.group(0) if m.group('number') else re.sub(r'[^\n]', ' ', m.group(0)), text)


def sources(folders):
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs[:] = sorted(d for d in dirs if not d.startswith('.') and d != 'build')
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield os.path.join(root, name)


def expression_before(text, end):
    """The postfix expression that ends just before text[end] (a.b().c(x)->d()), or ''."""
    i = end
    while True:
        j = i
        while j > 0 and text[j - 1].isspace():
            j -= 1
        if j > 0 and text[j - 1] in ')]':
            depth, k = 0, j - 1
            while k >= 0:
                if text[k] in ')]':
                    depth += 1
                elif text[k] in '([':
                    depth -= 1
                    if depth == 0:
                        break
                k -= 1
            if k < 0:
                return text[i:end]
            i = k
            continue
        k = j
        while k > 0 and (text[k - 1].isalnum() or text[k - 1] == '_'):
            k -= 1
        if k == j:
            return text[i:end]
        i = k
        # A member, pointer-member or scope step continues the expression to the left.
        m = k
        while m > 0 and text[m - 1].isspace():
            m -= 1
        if text[:m].endswith('->') or text[:m].endswith('::'):
            i = m - 2
        elif m > 0 and text[m - 1] == '.' and not (m > 1 and text[m - 2].isdigit()):
            i = m - 1
        else:
            return text[i:end]


def called_names(expression):
    """Names called in the expression's own chain (not inside its argument lists)."""
    names, depth, word = [], 0, ''
    for c in expression:
        if c in '([':
            if depth == 0 and c == '(' and word:
                names.append(word)
            depth += 1
            word = ''
        elif c in ')]':
            depth -= 1
            word = ''
        elif depth == 0 and (c.isalnum() or c == '_'):
            word += c
        elif depth == 0 and not c.isspace():
            word = ''
    return names


DECLARATION = re.compile(
    r'^[ \t]*(?:template\s*<[^;{}()]*>\s*)?'
    r'(?:(?:static|virtual|inline|constexpr|consteval|explicit|friend|extern|\[\[nodiscard\]\])\s+)*'
    r'(?:const\s+|volatile\s+)*'
    r'(?P<type>(?:\w+\s*::\s*)*\w+(?:\s*<[^;{}()]*>)?)(?:\s+const)?'
    r'\s*(?P<ref>&&|&|\*+)?\s*(?:\w+\s*::\s*)*(?P<name>~?\w+)\s*\(', re.M)


def declarations(texts):
    """For each function name, whether its declarations return references: {name: {True, False}}.

    A declaration is read from the start of its line: its return type, then the name."""
    found = {}
    for text in texts:
        for m in DECLARATION.finditer(text):
            head = re.match(r'(?:\w+\s*::\s*)*(\w+)', m.group('type')).group(1)
            if head in NOT_TYPES or m.group('name') in NOT_TYPES:
                continue
            found.setdefault(m.group('name'), set()).add((m.group('ref') or '').startswith('&'))
    return found


def walks(text):
    """(offset, expression) of each expression followed by begin and end in one statement."""
    statements = re.split(r'[;{}]', text)
    offset = 0
    for statement in statements:
        if 'begin' not in statement:
            offset += len(statement) + 1
            continue
        starts = {}
        for m in re.finditer(r'\.\s*(c?r?begin)\s*\(\s*\)', statement):
            expression = re.sub(r'\s+', '', expression_before(statement, m.start()))
            if '(' in expression:
                starts.setdefault((expression, STARTS[m.group(1)]), offset + m.start())
        for m in re.finditer(r'\.\s*(c?r?end)\s*\(\s*\)', statement):
            expression = re.sub(r'\s+', '', expression_before(statement, m.start()))
            key = (expression, m.group(1))
            if key in starts:
                yield starts.pop(key), expression
        offset += len(statement) + 1


def main(folders):
    stripped = {path: strip(open(path, encoding='utf-8', errors='replace').read()) for path in sources(folders)}
    found = [(path, text, offset, expression) for path, text in stripped.items() for offset, expression in walks(text)]
    returns = declarations(stripped.values()) if found else {}
    faults = 0
    for path, text, offset, expression in found:
        copies = [name for name in called_names(expression) if returns.get(name, {False}) != {True}]
        if copies:
            line = text.count('\n', 0, offset) + 1
            print(f'{path}:{line}: {expression}.begin() and .end() may come from two copies '
                  f'({", ".join(n + "()" for n in copies)} not declared as returning a reference only): '
                  f'walk one copy kept in a local', file=sys.stderr)
            faults += 1
    return 1 if faults else 0


if __name__ == '__main__':
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
