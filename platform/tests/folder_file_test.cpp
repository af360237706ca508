// The remembered-folder file shared by the plotting and search programs.
#include "platform/folder_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/system.h"
#include "platform/testing.h"

namespace {

// The first line whole, however long: a folder cut short would be another one.
TEST(FolderFile, FirstLineIsWholeLeftAdjustedAndEndsWithASeparator) {
  // Each case writes its own content into this scratch folder and reads it back, so nothing is
  // left behind between runs.
  platform::testing::ScratchFolder scratch;
  struct Case {
    std::string content;
    char separator;
    std::optional<std::string> folder;
  };
  // 302 characters (1 + 150 + 1 + 150), so the reader must take the first line whole rather than
  // stopping at some shorter length.
  const std::string deep = "/" + std::string(150, 'a') + "/" + std::string(150, 'b');
  // Spaces are trimmed and a "\r" is dropped. A trailing '/' or '\\' counts even when it is not
  // `separator`. A blank line gives "" with no separator added, while an empty or absent file
  // gives no folder.
  const Case cases[] = {
      {"   c:\\work   \nsecond line\n", '\\', "c:\\work\\"},
      {"/home/user/data/\r\n", '\\', "/home/user/data/"},
      {"/home/user/data\n", '/', "/home/user/data/"},
      {"c:\\folder\\", '/', "c:\\folder\\"},
      {"   \n", '/', ""},
      {deep + "\n", '/', deep + "/"},
      {"", '/', std::nullopt},
  };
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, before the read. Binary mode
    // keeps "\r\n" as written.
    std::ofstream("graventa.dir", std::ios::binary) << c.content;
    EXPECT_EQ(platform::read_folder_file("graventa.dir", c.separator), c.folder) << c.content;
  }
  EXPECT_EQ(platform::read_folder_file("absent.dir", '/'), std::nullopt);
}

TEST(FolderFile, RewritingReplacesTheWholeFileWithOneLine) {
  platform::testing::ScratchFolder scratch;
  std::ofstream("graventa.dir") << "old folder\nold second line\n";
  // Trailing spaces are dropped on write and one newline ends the file; the old second line
  // disappears.
  ASSERT_TRUE(platform::write_folder_file("graventa.dir", "/new/folder/   "));
  std::string text;
  ASSERT_TRUE(platform::read_whole_file("graventa.dir", text));
  EXPECT_EQ(text, "/new/folder/\n");
  // An empty folder still creates the file, holding only the newline.
  ASSERT_TRUE(platform::write_folder_file("created.dir", ""));
  ASSERT_TRUE(platform::read_whole_file("created.dir", text));
  EXPECT_EQ(text, "\n");
  // A path into a folder that does not exist fails with false and leaves no file behind.
  EXPECT_FALSE(platform::write_folder_file("missing folder/graventa.dir", "/x/"));
  EXPECT_FALSE(platform::file_exists("missing folder/graventa.dir"));
}

}  // namespace
