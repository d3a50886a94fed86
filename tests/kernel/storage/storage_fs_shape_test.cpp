/*
 * Checks that reading with the Array shape hands back an array for every text in the table: valid
 * text keeps its entries, blank text gives an empty one without a copy, and text of another shape
 * or cut short gives an empty one after the original is kept aside.
 */
#include "app/storage/storage_fs.h"
#include "support/test_support.h"

namespace {

TEST(ReadJsonKeepingDamaged, ArrayFilesAreCheckedForTheirOwnShape) {
  struct Case {
    const char* text;
    bool keptAside;
    std::size_t size;
  };
  const std::vector<Case> cases = {
      {"[1, {\"a\": 2}]", false, 2},
      {"  \n", false, 0},
      {"{\"a\": 1}", true, 0},
      {"\"text\"", true, 0},
      {"[1, ", true, 0},
  };
  for (const Case& c : cases) {
    // A fresh root per case keeps a copy made in one case out of the next.
    TempRoot root;
    writeFileText(root.file("list.json"), c.text);
    const auto read = StorageFs::readJsonKeepingDamaged(root.file("list.json"), StorageFs::JsonShape::Array);
    EXPECT_TRUE(read.value.is_array()) << c.text;
    EXPECT_EQ(read.value.size(), c.size) << c.text;
    EXPECT_EQ(!read.keptAsidePath.isEmpty(), c.keptAside) << c.text;
    if (c.keptAside) {
      EXPECT_EQ(readFileText(read.keptAsidePath), c.text);
    }
  }
  TempRoot root;
  EXPECT_TRUE(StorageFs::readJsonKeepingDamaged(root.file("missing.json"), StorageFs::JsonShape::Array)
                  .value.is_array());
}

}  // namespace
