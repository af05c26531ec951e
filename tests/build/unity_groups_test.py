#!/usr/bin/env python3
"""cmake/unity_groups.py: which source files may share a unity batch, and the check of a
configured batch against files edited since."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), '..', '..', 'cmake', 'unity_groups.py')

PLATFORM = 'using namespace lintel::platform;\n'

# (case, {file: text}, pairs that share a batch, pairs that must not)
CASES = [
    ('plain files go together',
     {'a.cpp': 'int a() { return 1; }\n', 'b.cpp': 'int b() { return 2; }\n'},
     [('a.cpp', 'b.cpp')], []),
    ('the same using directive goes together',
     {'a.cpp': PLATFORM + 'void a() {}\n', 'b.cpp': PLATFORM + 'void b() {}\n'},
     [('a.cpp', 'b.cpp')], []),
    ('a file with a using directive may follow files without one',
     {'a.cpp': PLATFORM + 'void a() {}\n', 'b.cpp': 'void b() {}\n', 'c.cpp': 'void c() {}\n'},
     [('a.cpp', 'b.cpp'), ('b.cpp', 'c.cpp')], []),
    ('files whose using directives differ are kept apart',
     {'a.cpp': PLATFORM + 'void a() {}\n', 'b.cpp': 'using namespace std;\nvoid b() {}\n'},
     [], [('a.cpp', 'b.cpp')]),
    ('a using declaration or namespace alias counts too',
     {'a.cpp': 'using lintel::platform::Label;\n', 'b.cpp': 'namespace ui = lintel::platform;\n',
      'c.cpp': 'void c() {}\n', 'd.cpp': 'void d() {}\n'},
     [('c.cpp', 'd.cpp')], [('a.cpp', 'b.cpp')]),
    ('a using directive in an anonymous or named namespace leaks',
     {'a.cpp': 'namespace {\nusing namespace std;\n}\n', 'b.cpp': 'namespace x {\n  using namespace std;\n}\n',
      'c.cpp': 'void c() {}\n', 'd.cpp': 'void d() {}\n'},
     [('c.cpp', 'd.cpp')], [('a.cpp', 'b.cpp')]),
    ('a name brought in by a using declaration keeps apart a file naming it',
     # b.cpp sees lintel::platform::text; the header another file includes may show a second
     # one to a.cpp (an ambiguous or another call).
     {'a.cpp': PLATFORM + 'using lintel::history::text;\nQString a() { return text("a"); }\n',
      'b.cpp': PLATFORM + 'QString b() { return text("b"); }\n', 'c.cpp': PLATFORM + 'void c() {}\n'},
     [('b.cpp', 'c.cpp')], [('a.cpp', 'b.cpp')]),
    ('a using directive inside a function or class does not',
     {'a.cpp': 'void a() {\n  using namespace std;\n}\n',
      'b.cpp': 'struct B {\n  using T = int;\n  void f() { using namespace std; }\n};\n',
      'c.cpp': 'void c() {}\n'},
     [('a.cpp', 'b.cpp'), ('a.cpp', 'c.cpp')], []),
    ('same-named static functions are kept apart',
     {'a.cpp': 'static int helper(int x) { return x; }\n', 'b.cpp': 'static int helper(long x) { return 2 * x; }\n',
      'c.cpp': 'static void other() {}\n'},
     [('a.cpp', 'c.cpp')], [('a.cpp', 'b.cpp')]),
    ('same-named names of anonymous namespaces are kept apart',
     {'a.cpp': 'namespace {\nconst int kSide = 3;\nstruct Row { int x; };\nQString text(int n) { return {}; }\n}\n',
      'b.cpp': 'namespace {\nQString text(const char *s) { return s; }\n}\n',
      'c.cpp': 'namespace {\nstruct Row { double y; };\n}\n',
      'd.cpp': 'namespace {\nint unrelated() { return 0; }\n}\n'},
     [('a.cpp', 'd.cpp')], [('a.cpp', 'b.cpp'), ('a.cpp', 'c.cpp')]),
    ('a file naming what another declares with internal linkage is kept apart from it',
     {'a.cpp': 'namespace {\nint scale(int x) { return 2 * x; }\n}\n',
      'b.cpp': 'namespace lintel {\nint b() { return scale(2.5); }\n}\n',
      'c.cpp': 'static const int kMargin = 4;\n',
      'd.cpp': 'int d() { return kMargin + 1; }\n',
      'e.cpp': 'int e() { return 0; }\n'},
     [('a.cpp', 'c.cpp'), ('a.cpp', 'e.cpp')], [('a.cpp', 'b.cpp'), ('c.cpp', 'd.cpp')]),
    ('a const or constexpr variable at namespace scope has internal linkage',
     {'a.cpp': 'namespace lintel {\nconst QString kTitle = QStringLiteral("a");\nconstexpr int kRows{3};\n}\n',
      'b.cpp': 'QString b() { return kTitle; }\n', 'c.cpp': 'int c() { return kRows; }\n',
      'd.cpp': 'const char *name() { return "d"; }\nextern const int kShared;\n',
      'e.cpp': 'const char *e() { return name(); }\nint f() { return kShared; }\n'},
     [('d.cpp', 'e.cpp'), ('b.cpp', 'c.cpp')], [('a.cpp', 'b.cpp'), ('a.cpp', 'c.cpp')]),
    ('parentheses in template arguments neither make a function nor hide a const variable',
     {'a.cpp': 'namespace {\nstd::function<std::optional<QString>()>& hook() { static std::function<void()> h; return h; }\n'
               'const std::function<void()> kDone = [] {};\n}\n',
      'b.cpp': 'QString b(const QString& s) { return s; }\nvoid done() {}\n',
      'c.cpp': 'int c() { return hook() ? 1 : 0; }\n',
      'd.cpp': 'void d() { kDone(); }\n'},
     [('a.cpp', 'b.cpp')], [('a.cpp', 'c.cpp'), ('a.cpp', 'd.cpp')]),
    ('names in comments and strings do not count',
     {'a.cpp': '// using namespace std;\nconst char *s = "using namespace std;";\n/* #define X 1 */\n',
      'b.cpp': 'void b() {}\n'},
     [('a.cpp', 'b.cpp')], []),
    ('a macro left defined, an #undef of a foreign macro or a #pragma keeps a file out',
     {'a.cpp': '#define CALL(x) x()\nvoid a() {}\n', 'b.cpp': '#undef emit\n', 'c.cpp': '#pragma GCC diagnostic ignored "-Wshadow"\n',
      'd.cpp': '#define LOCAL 1\nint d = LOCAL;\n#undef LOCAL\n', 'e.cpp': '#pragma once\nvoid e() {}\n'},
     [('d.cpp', 'e.cpp')], [('a.cpp', None), ('b.cpp', None), ('c.cpp', None)]),
]


def run(*args):
    return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)


class UnityGroups(unittest.TestCase):
    def batches(self, folder, files, extra=()):
        paths = [os.path.join(folder, name) for name in sorted(files)]
        out = os.path.join(folder, 'batches.txt')
        result = run(*extra, out, *paths)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out) as f:
            lines = [line.split(' ', 1) for line in f.read().splitlines()]
        return {os.path.basename(path): group for group, path in lines}, out, paths

    def write(self, folder, files):
        for name, text in files.items():
            with open(os.path.join(folder, name), 'w') as f:
                f.write(text)

    def test_cases(self):
        for case, files, together, apart in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                self.write(folder, files)
                groups, _, _ = self.batches(folder, files)
                self.assertEqual(sorted(groups), sorted(files))
                for a, b in together:
                    self.assertNotEqual(groups[a], '-', a)
                    self.assertEqual(groups[a], groups[b], (a, b))
                for a, b in apart:
                    # b None: a stays out of every batch ("-").
                    if b is None:
                        self.assertEqual(groups[a], '-', a)
                    else:
                        self.assertTrue(groups[a] == '-' or groups[a] != groups[b], (a, b, groups))

    def test_a_batch_lists_the_files_with_fewer_using_lines_first(self):
        with tempfile.TemporaryDirectory() as folder:
            files = {'a.cpp': PLATFORM + 'using lintel::platform::Label;\nvoid a() {}\n',
                     'b.cpp': PLATFORM + 'void b() {}\n', 'c.cpp': 'void c() {}\n',
                     'd.cpp': 'using namespace std;\nvoid d() {}\n'}
            self.write(folder, files)
            groups, out, paths = self.batches(folder, files)
            self.assertNotEqual(groups['a.cpp'], '-')
            self.assertEqual({groups['a.cpp'], groups['b.cpp'], groups['c.cpp']}, {groups['a.cpp']})
            self.assertEqual(groups['d.cpp'], '-')
            with open(out) as f:
                order = [os.path.basename(line.split(' ', 1)[1]) for line in f.read().splitlines()]
            self.assertLess(order.index('c.cpp'), order.index('b.cpp'))
            self.assertLess(order.index('b.cpp'), order.index('a.cpp'))
            self.assertEqual(run('--check', out, *paths).returncode, 0)
            # The first file takes a using line the ones after it lack: the check fails.
            self.write(folder, {'c.cpp': 'using namespace std;\nvoid c() {}\n'})
            self.assertEqual(run('--check', out, *paths).returncode, 1)

    def test_a_batch_holds_at_most_the_batch_size(self):
        with tempfile.TemporaryDirectory() as folder:
            files = {'f%d.cpp' % i: 'void f%d() {}\n' % i for i in range(7)}
            self.write(folder, files)
            groups, _, _ = self.batches(folder, files, ('--batch', '3'))
            sizes = {}
            for group in groups.values():
                sizes[group] = sizes.get(group, 0) + 1
            self.assertEqual(sorted(sizes.values()), [1, 3, 3])

    def test_the_check_fails_once_an_edit_makes_a_batch_unsound(self):
        edits = [
            ('a macro', '#define LEAK 1\nvoid a() {}\n'),
            ('a using directive', PLATFORM + 'void a() {}\n'),
            ('a name of the other file', 'static void shared() {}\n'),
            ('a use of the other file\'s internal name', 'void a() { shared(); }\n'),
        ]
        for case, text in edits:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                files = {'a.cpp': 'void a() {}\n', 'b.cpp': 'static void shared() {}\n'}
                self.write(folder, files)
                groups, out, paths = self.batches(folder, files)
                self.assertEqual(groups['a.cpp'], groups['b.cpp'])
                self.assertEqual(run('--check', out, *paths).returncode, 0)
                self.write(folder, {'a.cpp': text})
                os.utime(out, (1, 1))
                result = run('--check', out, *paths)
                self.assertEqual(result.returncode, 1)
                self.assertIn('configures anew', result.stderr)
                # The batches file is an input of the configuration: made newer, the next build
                # configures anew.
                self.assertGreater(os.stat(out).st_mtime, 1)

    def test_the_check_fails_for_a_new_file(self):
        with tempfile.TemporaryDirectory() as folder:
            files = {'a.cpp': 'void a() {}\n', 'b.cpp': 'void b() {}\n'}
            self.write(folder, files)
            _, out, paths = self.batches(folder, files)
            self.write(folder, {'c.cpp': 'void c() {}\n'})
            self.assertEqual(run('--check', out, *paths, os.path.join(folder, 'c.cpp')).returncode, 1)

    def test_several_libraries_in_one_run_are_each_batched_and_checked(self):
        with tempfile.TemporaryDirectory() as folder:
            libs = {'one': {'a.cpp': 'void a() {}\n', 'b.cpp': 'void b() {}\n'},
                    'two': {'c.cpp': PLATFORM + 'void c() {}\n', 'd.cpp': PLATFORM + 'void d() {}\n',
                            'e.cpp': '#define LEAK 1\n'}}
            listing = os.path.join(folder, 'libraries.txt')
            with open(listing, 'w') as f:
                for lib, files in libs.items():
                    os.mkdir(os.path.join(folder, lib))
                    f.write('> %s\n' % os.path.join(folder, lib + '.txt'))
                    for name, text in sorted(files.items()):
                        path = os.path.join(folder, lib, name)
                        with open(path, 'w') as g:
                            g.write(text)
                        f.write(path + '\n')
            result = run('--libraries', listing)
            self.assertEqual(result.returncode, 0, result.stderr)
            for lib, files in libs.items():
                with open(os.path.join(folder, lib + '.txt')) as f:
                    groups = {os.path.basename(p): g for g, p in
                              (line.split(' ', 1) for line in f.read().splitlines())}
                # Each library's batches hold its own files, and only those.
                self.assertEqual(sorted(groups), sorted(files))
            self.assertEqual(run('--check', '--libraries', listing).returncode, 0)
            # An edit that unsettles the second library fails the check and makes that
            # library's batches file (only that one) newer, so the next build configures anew.
            for lib in libs:
                os.utime(os.path.join(folder, lib + '.txt'), (1, 1))
            with open(os.path.join(folder, 'two', 'd.cpp'), 'w') as g:
                g.write('void d() {}\n')
            result = run('--check', '--libraries', listing)
            self.assertEqual(result.returncode, 1)
            self.assertIn('configures anew', result.stderr)
            self.assertEqual(os.stat(os.path.join(folder, 'one.txt')).st_mtime, 1)
            self.assertGreater(os.stat(os.path.join(folder, 'two.txt')).st_mtime, 1)



if __name__ == '__main__':
    unittest.main()
