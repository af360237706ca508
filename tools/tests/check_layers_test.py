#!/usr/bin/env python3
"""The layer check on small trees: includes down the layers pass; one up, one sideways and a
library's include of a lower layer's test support fail, each named with its file and line."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import check_layers  # noqa: E402


def tree(test, files):
    root = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, root)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    return root


class CheckLayers(unittest.TestCase):
    def test_downward_includes_pass(self):
        root = tree(self, {
            "refine/records/job_records.h": '#include "platform/units.h"\n#include <vector>\n',
            "refine/engine/cycle.cpp": '#include "refine/crystal/numeric.h"\n'
                                       '#include "refine/records/job_records.h"\n',
            "refine/job/reader.cpp": '#include "common/formats/free_format_data.h"\n',
            "refine/output/tests/plot_test.cpp": '#include "refine/engine/tests/fixture.h"\n'
                                                 '#include "gtest/gtest.h"\n',
        })
        self.assertEqual(check_layers.check(root), [])

    def test_upward_sideways_and_test_support_includes_fail(self):
        root = tree(self, {
            "refine/records/job_records.h": '\n#include "refine/engine/peak_shapes.h"\n',
            "refine/models/search.cpp": '#include "refine/output/plot.h"\n',
            "refine/engine/cycle.cpp": '#include "refine/records/tests/job_fixture.h"\n',
            "common/formats/reader.cpp": '#include "refine/records/job_records.h"\n',
        })
        problems = check_layers.check(root)
        self.assertEqual(len(problems), 4, problems)
        self.assertTrue(any(p.startswith("refine/records/job_records.h:2: ") for p in problems))
        self.assertTrue(any(p.startswith("refine/models/search.cpp:1: ") for p in problems))
        self.assertTrue(any(p.startswith("refine/engine/cycle.cpp:1: ") for p in problems))
        self.assertTrue(any(p.startswith("common/formats/reader.cpp:1: ") for p in problems))


if __name__ == "__main__":
    unittest.main()
