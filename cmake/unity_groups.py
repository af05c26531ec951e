#!/usr/bin/env python3
"""Puts the source files of a screen library into unity batches that cannot change a file's meaning.

A unity batch is one translation unit made of several .cpp files, one after another. What one
file leaves behind at namespace scope is seen by the files after it: its macros, its using
directives and declarations and namespace aliases, and its internal-linkage names (static
functions and variables, whatever it declares in an anonymous namespace, which is one namespace
for the whole batch). The rule, applied to every file (new files included):

- A file that defines a macro it does not #undef again, #undefs one it did not define, or
  has a #pragma other than `once`, stays out of every batch.
- A file goes only after files whose namespace-scope using directives, using declarations
  and namespace aliases are all among its own (most screens have
  `using namespace lintel::platform;`, so they see nothing they would not see anyway): the
  files of a batch are listed in that order (fewer using lines first), and a file whose using
  lines are neither among nor above those of the batch's last file starts another batch.
- No file of a batch names (anywhere in its code) what another file of the batch declares at
  namespace scope with internal linkage (static, in an anonymous namespace, or a const or
  constexpr variable) or brings in with a using declaration or namespace alias: an overload of
  another file's helper, or another file's constant shadowing one of a header, could otherwise
  be picked silently.
- A batch holds at most --batch files.

Usage:
  unity_groups.py [--batch N] OUT FILE...   writes "<group or -> <file>" lines to OUT, in the
                                             order the files of a batch follow each other
  unity_groups.py --check OUT FILE...       exits 1 (and says so) if OUT is no longer what the
                                             files call for (a file was edited since the
                                             configuration)
  unity_groups.py [--check] --libraries LIST  the same for several libraries at once: LIST holds
                                             a "> OUT" line for each, then its files, one a line
"""
import hashlib
import os
import re
import sys

DEFAULT_BATCH = 12

_TOKEN = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def _strip(text):
    """The text without comments and with string and character literals emptied (lines kept)."""
    def repl(m):
        s = m.group(0)
        if s.startswith('//'):
            return ''
        if s.startswith('/*'):
            return '\n' * s.count('\n')
        return '""' + '\n' * s.count('\n')
    return _TOKEN.sub(repl, text)


_NAMESPACE_OPEN = re.compile(r'\b(?:inline\s+)?namespace\s*([\w:]*)\s*(?:\[\[[^\]]*\]\]\s*)?$')
_DECL_NAME = re.compile(r'([A-Za-z_]\w*)\s*(?:\(|=|\[|;|\{|$)')
_TYPE_NAME = re.compile(r'\b(?:struct|class|enum(?:\s+class)?|union|using|typedef)\s+([A-Za-z_]\w*)')


def _without_template_arguments(s):
    """`s` with its template argument lists left out (std::function<void()> is one type: its
    parentheses neither make a function nor end the declarator)."""
    while True:
        t = re.sub(r'<[^<>;]*>', ' ', s)
        if t == s:
            return s
        s = t


def _is_const_variable(s):
    """A namespace-scope declaration of a const or constexpr variable (internal linkage unless
    extern or inline), not a function returning a const type."""
    if re.search(r'\b(?:extern|inline|template|typedef|using|friend)\b', s):
        return False
    head = _without_template_arguments(re.split(r'[={]', s, 1)[0])
    if not re.search(r'\b(?:const|constexpr)\b', head):
        return False
    return '(' not in head


class Facts:
    def __init__(self):
        self.out_reasons = []   # why the file stays out of every batch
        self.leaks = set()      # namespace-scope using directives/declarations/aliases
        self.internal = set()   # names declared at namespace scope with internal linkage
        self.names = set()      # every identifier of the code (comments and literals aside)
        self.declared = {}      # name brought in by a using declaration or alias: that line


def analyse(path):
    facts = Facts()
    with open(path, encoding='utf-8', errors='replace') as f:
        text = _strip(f.read())

    # Preprocessor lines (continuations joined).
    defined, undefined = set(), set()
    for m in re.finditer(r'^[ \t]*#[ \t]*(\w+)((?:[^\n]*\\\n)*[^\n]*)', text, re.M):
        directive, rest = m.group(1), m.group(2).strip()
        name = re.match(r'\w*', rest).group(0)
        if directive == 'define':
            defined.add(name)
        elif directive == 'undef':
            if name in defined:
                defined.discard(name)
            else:
                undefined.add(name)
        elif directive == 'pragma' and rest != 'once':
            facts.out_reasons.append('#pragma ' + rest)
    for name in sorted(defined):
        facts.out_reasons.append('#define %s without #undef' % name)
    for name in sorted(undefined):
        facts.out_reasons.append('#undef %s of a macro it did not define' % name)
    code = re.sub(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', '', text, flags=re.M)
    facts.names = set(re.findall(r'[A-Za-z_]\w*', code))

    # Walk the braces: a brace opened by `namespace ... {` keeps namespace scope, any other
    # (function, class, initialiser) leaves it until it closes.
    stack = []  # entries: ('ns', name) or ('other', None)
    statement = ''
    static_at_depth = None

    def at_namespace_scope():
        return all(kind == 'ns' for kind, _ in stack)

    def in_anonymous():
        return any(kind == 'ns' and name == '' for kind, name in stack)

    def scope_path():
        return '::'.join(name or '(anonymous)' for _, name in stack)

    def record(stmt, opening_brace):
        s = ' '.join(stmt.split())
        if not s or not at_namespace_scope():
            return
        if re.match(r'using\s+namespace\b', s) or (re.match(r'using\b', s) and '=' not in s) \
                or re.match(r'namespace\s+\w+\s*=', s):
            facts.leaks.add('%s: %s' % (scope_path(), s))
            # The name a using declaration or alias brings in: in a batch, a header of another
            # file that names it without the same line can put a second declaration of it in
            # sight (a call that was plain becomes ambiguous, or finds another overload).
            m = re.match(r'using\s+(?:typename\s+)?[\w:]*?(\w+)$', s) or \
                re.match(r'namespace\s+(\w+)\s*=', s)
            if m:
                facts.declared[m.group(1)] = '%s: %s' % (scope_path(), s)
            return
        internal = in_anonymous() or re.match(r'(?:(?:inline|constexpr|const|\[\[[^\]]*\]\])\s+)*static\b', s)
        if not internal and _is_const_variable(s):
            internal = True
        if not internal:
            return
        m = _TYPE_NAME.search(s)
        if m:
            facts.internal.add(m.group(1))
            return
        head = re.split(r'[({\[]', _without_template_arguments(re.split(r'[={]', s, 1)[0]), 1)[0]
        names = re.findall(r'([A-Za-z_]\w*)', head)
        skip = {'static', 'inline', 'constexpr', 'const', 'unsigned', 'signed', 'long', 'short',
                'auto', 'operator', 'template', 'typename', 'extern', 'volatile', 'thread_local'}
        names = [n for n in names if n not in skip]
        if names:
            facts.internal.add(names[-1])

    i = 0
    n = len(code)
    while i < n:
        c = code[i]
        if c == '{':
            head = ' '.join(statement.split())
            m = _NAMESPACE_OPEN.search(head)
            if m and at_namespace_scope() and not re.search(r'[=(]', head.split('namespace')[0]):
                stack.append(('ns', m.group(1)))
            else:
                record(statement, True)
                stack.append(('other', None))
            statement = ''
        elif c == '}':
            if stack:
                stack.pop()
            statement = ''
        elif c == ';':
            record(statement, False)
            statement = ''
        else:
            statement += c
        i += 1
    return facts


def clash(a, b):
    """The internal-linkage names of one file that the other names too, and the names one
    brings in by a using line that the other names without the same line (sorted)."""
    def brought_in(x, y):
        return {n for n, line in x.declared.items() if n in y.names and y.declared.get(n) != line}
    return sorted((a.internal & b.names) | (b.internal & a.names) | brought_in(a, b) | brought_in(b, a))


def follows(later, earlier):
    """Whether a file with the using lines `later` may follow one with `earlier` in a batch."""
    return earlier <= later


def assign(files, batch):
    """[(file, group name or None (out of every batch))], a batch's files in the order they
    follow each other."""
    result = {}
    candidates = []
    for path in files:
        facts = analyse(path)
        if facts.out_reasons:
            result[path] = None
            continue
        facts.path = path
        facts.leaks = frozenset(facts.leaks)
        candidates.append(facts)
    # Fewer using lines first: a batch grows at its end, by a file whose using lines include
    # those of every file before it.
    candidates.sort(key=lambda f: (len(f.leaks), sorted(f.leaks)))
    batches = []  # [[facts]]
    for facts in candidates:
        for members_so_far in batches:
            if len(members_so_far) < batch and follows(facts.leaks, members_so_far[-1].leaks) \
                    and all(not clash(facts, other) for other in members_so_far):
                members_so_far.append(facts)
                break
        else:
            batches.append([facts])
    order = []
    for members in batches:
        key = '\n'.join(sorted(members[0].leaks)) + '\n' + members[0].path
        tag = hashlib.sha1(key.encode()).hexdigest()[:8]
        for facts in members:
            # A batch of one is no batch: the file is compiled on its own.
            result[facts.path] = 'u%s' % tag if len(members) > 1 else None
            order.append(facts.path)
    order += [p for p in files if p not in set(order)]
    return [(p, result[p]) for p in order]


def render(result):
    return ''.join('%s %s\n' % (group or '-', path) for path, group in result)


def check(out, files):
    """0 if the batches file `out` still fits the files; else 1, having said why on stderr."""
    with open(out, encoding='utf-8') as f:
        lines = f.read().splitlines()
    expected = [line.split(' ', 1)[1] for line in lines]
    groups = {}
    for line in lines:
        g, p = line.split(' ', 1)
        groups.setdefault(g, []).append(p)
    # Re-check the configured batches against the files as they are now.
    problems = []
    for g, paths in groups.items():
        if g == '-':
            continue
        facts = {p: analyse(p) for p in paths}
        for p, fa in facts.items():
            if fa.out_reasons:
                problems.append('%s: %s' % (p, '; '.join(fa.out_reasons)))
        for earlier, later in zip(paths, paths[1:]):
            if not follows(facts[later].leaks, facts[earlier].leaks):
                problems.append('%s: the using lines of %s are no longer among its own'
                                % (later, earlier))
        ordered = sorted(facts)
        for i, p in enumerate(ordered):
            for q in ordered[i + 1:]:
                names = clash(facts[p], facts[q])
                if names:
                    problems.append('%s and %s share the internal name(s) %s'
                                    % (p, q, ', '.join(names)))
    if sorted(expected) != sorted(files) or problems:
        for problem in problems:
            print('unity batches: ' + problem, file=sys.stderr)
        print('unity batches: the sources changed since the build was configured; run the build '
              'again (it configures anew and batches them again)', file=sys.stderr)
        # The batches file is among the configuration's inputs: a newer one makes the next
        # build configure anew.
        os.utime(out)
        return 1
    return 0


def write(out, files, batch):
    """Writes the batches of `files` to `out`, unless it already holds them (its time then
    stays, so that the build does not configure anew for it)."""
    text = render(assign(files, batch))
    try:
        with open(out, encoding='utf-8') as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(out, 'w', encoding='utf-8') as f:
        f.write(text)
    return 0


def libraries(path):
    """[(OUT, [FILE])] of a list of libraries ("> OUT", then its files, one a line)."""
    result = []
    with open(path, encoding='utf-8') as f:
        for line in f.read().splitlines():
            if line.startswith('> '):
                result.append((line[2:], []))
            elif line:
                if not result:
                    sys.exit('%s: a file before the first "> " line' % path)
                result[-1][1].append(line)
    return result


def main(argv):
    checking = False
    batch = DEFAULT_BATCH
    listed = None
    args = argv[1:]
    while args and args[0].startswith('--'):
        if args[0] == '--check':
            checking = True
            args = args[1:]
        elif args[0] == '--batch':
            batch = int(args[1])
            args = args[2:]
        elif args[0] == '--libraries':
            listed = libraries(args[1])
            args = args[2:]
        else:
            sys.exit('unknown option ' + args[0])
    if listed is None:
        listed = [(args[0], args[1:])]
    # Every library is checked (and every stale batches file made newer), not only the first
    # that no longer fits.
    results = [check(out, files) if checking else write(out, files, batch) for out, files in listed]
    return max(results, default=0)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
