/*
 * Pins how a category entry, written as name::colour, is taken apart, cleaned and looked up. Each
 * table feeds raw text to the functions and compares the exact result, so accepted spellings and
 * default colours are fixed here. The list test also covers what happens between entries: order,
 * duplicates and dropped blanks.
 */
#include "model/schedule/schedule_records.h"
#include "support/test_support.h"

namespace {

TEST(ScheduleCategories, NormalisedListKeepsFirstOfEachNameWithValidColours) {
  struct Case {
    QStringList input;
    QStringList expected;
  };
  // The name ends at the first "::", so a::b::#123456 leaves b::#123456 as the colour, which is no
  // six-digit hex value, and the default #2D68C4 is used. Duplicates are matched without regard to
  // case; the first wins even when it has no colour, as Review does.
  const std::vector<Case> cases = {
      {{"待办::#2d68c4", "待办::#FFFFFF"}, {"待办::#2D68C4"}},
      {{"Work"}, {"Work::#2D68C4"}},
      {{"Focus::#12345"}, {"focus::#1D7F88"}},
      {{"工作::#12345G"}, {"工作::#2D68C4"}},
      {{" ::#123456", "", "  "}, {}},
      {{"Work::#111111", "work::#222222"}, {"Work::#111111"}},
      {{"a::b::#123456"}, {"a::#2D68C4"}},
      {{" 重要 :: #c48a2d ", "SYNC", "Personal::bad", "紧急"},
       {"重要::#C48A2D", "sync::#C48A2D", "personal::#C16455", "紧急::#C63B3B"}},
      {{"Review", "REVIEW::#000000"}, {"review::#2D68C4"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeScheduleCategories(c.input), c.expected) << c.input.join('|').toStdString();
  }
}

TEST(ScheduleCategories, EntryParts) {
  struct Case {
    QString entry;
    QString name;
    QString normalizedName;
    QString color;
  };
  const std::vector<Case> cases = {
      {" 工作 :: #abcdef ", "工作", "工作", "#ABCDEF"},
      {"Focus", "Focus", "focus", "#1D7F88"},
      {"PERSONAL::nope", "PERSONAL", "personal", "#C16455"},
      {"a::b::#123456", "a", "a", "#2D68C4"},
      {"   ", "", "", "#2D68C4"},
      {QString(), "", "", "#2D68C4"},
      {"::#123456", "", "", "#123456"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scheduleCategoryEntryName(c.entry), c.name) << c.entry.toStdString();
    EXPECT_EQ(normalizeScheduleCategoryName(c.entry), c.normalizedName) << c.entry.toStdString();
    EXPECT_EQ(scheduleCategoryEntryColorHex(c.entry), c.color) << c.entry.toStdString();
  }
}

TEST(ScheduleCategories, BuildColourAndLookup) {
  EXPECT_EQ(buildScheduleCategoryEntry(" Sync ", "#abcdef"), "sync::#ABCDEF");
  EXPECT_EQ(buildScheduleCategoryEntry("紧急", "red"), "紧急::#C63B3B");
  EXPECT_EQ(buildScheduleCategoryEntry("  ", "#123456"), "");
  EXPECT_EQ(normalizeScheduleCategoryColorHex(" #0a0b0c ", "x"), "#0A0B0C");
  EXPECT_EQ(normalizeScheduleCategoryColorHex("#0a0b0c0", "focus"), "#1D7F88");
  EXPECT_EQ(defaultScheduleCategoryColorHex("重要::#000000"), "#C48A2D");
  EXPECT_EQ(defaultScheduleCategoryColorHex("anything"), "#2D68C4");

  // The lookup returns the stored text unchanged, blanks included, and the first match wins: WORK
  // finds the second entry, not the third. A colour in the searched name is ignored.
  const QStringList stored = {"Home::#010101", " Work :: #123456", "work::#999999"};
  EXPECT_EQ(scheduleCategoryEntryForName(stored, "WORK"), QString(" Work :: #123456"));
  EXPECT_EQ(scheduleCategoryEntryForName(stored, "home::#ffffff"), QString("Home::#010101"));
  EXPECT_FALSE(scheduleCategoryEntryForName(stored, "Gym").has_value());
  EXPECT_FALSE(scheduleCategoryEntryForName(stored, " ").has_value());
}

}  // namespace
