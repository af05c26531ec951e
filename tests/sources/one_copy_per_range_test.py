#!/usr/bin/env python3
"""one_copy_per_range.py: a range walked between two copies of a container is reported, a walk
over one container is not; the project's own sources have none."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, 'one_copy_per_range.py')
TREE = os.path.normpath(os.path.join(HERE, '..', '..'))

HOUSEHOLD = ('struct Household {\n'
             '  const std::vector<Code>& irCodes() const { return codes_; }\n'
             '};\n'
             'class Gateway {\n'
             ' public:\n'
             '  Household household() const;  // a copy, taken under the lock\n'
             '  const Household& last() const;\n'
             '};\n')

# (case, text of the file read besides HOUSEHOLD, lines reported)
CASES = [
    ('begin and end of two copies handed out by value',
     'bool f(Gateway& g) {\n'
     '  return std::none_of(g.household().irCodes().begin(), g.household().irCodes().end(), p);\n'
     '}\n', [2]),
    ('one copy kept in a local', 'bool f(Gateway& g) {\n  const auto codes = g.household().irCodes();\n'
     '  return std::none_of(codes.begin(), codes.end(), p);\n}\n', []),
    ('a chain of references', 'int f(Gateway& g) {\n  return std::count(g.last().irCodes().begin(), g.last().irCodes().end(), c);\n}\n', []),
    ('a statement over several lines, reported at its begin',
     'void f(Gateway& g) {\n  std::vector<Code> v(\n      g.household().irCodes()\n          .begin(),\n'
     '      g.household().irCodes().end());\n}\n', [4]),
    ('cbegin and cend, rbegin and rend', 'void f(Gateway& g) {\n  auto a = std::find(g.household().irCodes().cbegin(), g.household().irCodes().cend(), c);\n'
     '  auto b = std::find(g.household().irCodes().rbegin(), g.household().irCodes().rend(), c);\n}\n', [2, 3]),
    ('a function declared nowhere read counts as a copy',
     'void f(Thing& t) { use(t.elsewhere().begin(), t.elsewhere().end()); }\n', [1]),
    ('an overload by value beside one by reference counts as a copy',
     'struct Both {\n  const std::string& name() const&;\n  std::string name() &&;\n};\n'
     'void f(Both& b) { use(b.name().begin(), b.name().end()); }\n', [5]),
    ('a reference-only overload set is one container',
     'struct Both {\n  const std::string& name() const;\n  std::string& name();\n};\n'
     'void f(Both& b) { use(b.name().begin(), b.name().end()); }\n', []),
    ('two expressions, or two arguments, are two containers anyway',
     'void f(Gateway& g) { use(g.household().irCodes().begin(), g.last().irCodes().end());\n'
     '  use(g.at(1).begin(), g.at(2).end()); }\n', []),
    ('a variable, a pointer to a member returning a reference',
     'void f(std::vector<int>& v, Household* h) { use(v.begin(), v.end()); use(h->irCodes().begin(), h->irCodes().end()); }\n', []),
    ('comments and strings do not count',
     'void f(Gateway& g) {\n  // use(g.household().irCodes().begin(), g.household().irCodes().end());\n'
     '  log("g.household().irCodes().begin(), g.household().irCodes().end()");\n'
     '  /* use(g.household().irCodes().begin(), g.household().irCodes().end()); */\n  int n = 1\'000;\n}\n', []),
]


def run(*folders):
    return subprocess.run([sys.executable, SCRIPT, *folders], capture_output=True, text=True)


class OneCopyPerRange(unittest.TestCase):
    def test_cases(self):
        for name, text, lines in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                with open(os.path.join(folder, 'household.h'), 'w') as f:
                    f.write(HOUSEHOLD)
                path = os.path.join(folder, 'case.cpp')
                with open(path, 'w') as f:
                    f.write(text)
                result = run(folder)
                reported = [int(line.split(':')[1]) for line in result.stderr.splitlines()
                            if line.startswith(path + ':')]
                self.assertEqual(reported, lines, result.stderr)
                self.assertEqual(result.returncode, 1 if lines else 0, result.stderr)

    def test_the_fault_names_what_copies(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, 'case.cpp'), 'w') as f:
                f.write(HOUSEHOLD + 'bool f(Gateway& g) { return std::none_of(g.household().irCodes().begin(), '
                        'g.household().irCodes().end(), p); }\n')
            result = run(folder)
            self.assertIn('g.household().irCodes().begin() and .end() may come from two copies (household() ',
                          result.stderr)

    def test_the_project_has_none(self):
        result = run(*(os.path.join(TREE, d) for d in ('src', 'tests', 'tools', 'bench')))
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == '__main__':
    unittest.main()
