/*
 * Checks the path splitting, case change and trimming helpers against fixed cases: where the split
 * falls, which characters count as blanks or letters, and how width limits and an aliased name
 * behave.
 */
#include "common/text_helpers.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const char* path;
  const char* folder;
  const char* name;
};

TEST(SplitPath, FolderAndNameAtLastSeparator) {
  // Trailing blanks leave the name, the last of either separator decides the cut, and a path
  // ending in a separator gives an empty name.
  const SplitCase cases[] = {
      {"c:\\data\\run1.pcr", "c:\\data\\", "run1.pcr"},
      {"run1.pcr", "", "run1.pcr"},
      {"c:\\data\\", "c:\\data\\", ""},
      {"/home/user/pbso4.pcr", "/home/user/", "pbso4.pcr"},
      {"data\\sub/x.dat", "data\\sub/", "x.dat"},
      {"c:\\data\\run1.pcr   ", "c:\\data\\", "run1.pcr"},
  };
  for (const auto& c : cases) {
    std::string name, folder;
    common::split_path(c.path, name, folder);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(SplitPath, NameMayBeThePathItself) {
  std::string path = "c:\\work\\job.pcr", folder;
  // Passing path as the name output checks that the split reads all its input before it writes the
  // name.
  common::split_path(path, path, folder);
  EXPECT_EQ(path, "job.pcr");
  EXPECT_EQ(folder, "c:\\work\\");
}

// A folder or name longer than the 256 characters of a fixed field stays whole: cut, it would
// name another file.
TEST(SplitPath, LongFolderAndNameStayWhole) {
  const std::string folder = "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/";
  const std::string file = std::string(250, 'c') + ".xy";
  std::string name, found;
  common::split_path(folder + file, name, found);
  EXPECT_EQ(found, folder);
  EXPECT_EQ(name, file);
}

TEST(SplitPath, ShortOutputsKeepLeadingCharacters) {
  std::string name, folder;
  // Limits of 3 and 4 keep "ghi" of "ghijkl" and "/abc" of "/abcdef/", so a cut folder loses its
  // trailing separator.
  common::split_path("/abcdef/ghijkl", name, folder, 3, 4);
  EXPECT_EQ(name, "ghi");
  EXPECT_EQ(folder, "/abc");
}

TEST(CaseChange, OnlyAsciiLettersChange) {
  std::string s = "Run 1: d\xC3\xA9j\xC3\xA0 [pbSO4]";
  common::to_upper_case(s);
  EXPECT_EQ(s, "RUN 1: D\xC3\xA9J\xC3\xA0 [PBSO4]");
  common::to_lower_case(s);
  EXPECT_EQ(s, "run 1: d\xC3\xA9j\xC3\xA0 [pbso4]");
}

TEST(Trim, OnlyBlanksCount) {
  EXPECT_EQ(common::trimmed_length("ab  "), 2u);
  // A tab is not a blank, so only the final space goes and three characters remain.
  EXPECT_EQ(common::trimmed_length("ab\t "), 3u);
  EXPECT_EQ(common::trim("  x y  "), "x y");
  EXPECT_EQ(common::with_trailing_separator("dir"), "dir/");
  EXPECT_EQ(common::with_trailing_separator("dir\\"), "dir\\");
  EXPECT_EQ(common::with_trailing_separator(""), "");
}

}  // namespace
