/*
 * Checks what the sticky note actions do to the controller's state, to its changed signal and to
 * the saved state file, and then the pure geometry and stacking rules on their own. The fixture
 * loads a controller, fills the board through setNotes and runs an action; noteAt reads the result
 * from memory, while stateFile waits for the save and reads it from disk. Test notes carry a time
 * stamp of 2026-01-01 and the clock stands at 2026-03-21 10:58, so a note that was stamped again
 * is easy to tell from one left alone. The expected numbers come from a board of 3600 by 2400 and
 * a smallest note of 180 by 130.
 */
#include <QRegularExpression>
#include <QSignalSpy>
#include <functional>
#include <limits>

#include "app/state/workspace_controller.h"
#include "features/stickies/domain/sticky_board_rules.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"
#include "features/stickies/stickies_actions.h"
#include "support/data_root_fixture.h"

namespace {

// Both time stamps get the same old value, so a changed updatedAt shows that an action stamped the
// note.
StickyNote note(const QString& id, double x, double y, qint64 z, const QString& createdAt = "2026-01-01 08:00") {
  StickyNote n;
  n.id = id;
  n.x = x;
  n.y = y;
  n.zIndex = z;
  n.createdAt = createdAt;
  n.updatedAt = createdAt;
  return n;
}

class StickiesActionsTest : public DataRootTest {
 protected:
  void SetUp() override {
    setClock(QDateTime(QDate(2026, 3, 21), QTime(10, 58)));
    await(controller.load());
  }
  void TearDown() override { await(controller.waitForPersistIdle()); }

  // Returns after the save has ended, so that a spy or file stamp taken next records the action
  // under test and not this preparation.
  void setNotes(std::vector<StickyNote> notes) {
    controller.replaceState(controller.state().copyWith({.stickyNotes = makeSharedList(std::move(notes))}));
    controller.notifyAndPersist();
    await(controller.waitForPersistIdle());
  }
  // Refers to the list in the current state; an action that replaces the list can leave the
  // reference dangling, so call this again after it.
  const std::vector<StickyNote>& notes() const { return listItems(controller.state().stickyNotes); }
  // An unknown id fails the test but still returns a reference to an existing, empty note, so the
  // caller's remaining checks can run.
  const StickyNote& noteAt(const QString& id) const {
    for (const StickyNote& n : notes()) {
      if (n.id == id) return n;
    }
    static const StickyNote none;
    ADD_FAILURE() << "no note " << id.toStdString();
    return none;
  }
  // Saving is asynchronous: without the wait this could read the file as it was before the action.
  Json stateFile() {
    await(controller.waitForPersistIdle());
    return readJsonFile(StickiesModuleStorage::stateFile(root()));
  }

  WorkspaceController controller;
  // Built from the controller and so declared after it.
  StickiesActions actions{controller};
};

TEST_F(StickiesActionsTest, CreateWritesTheNoteLastWithTheNextZIndex) {
  actions.updateStickyViewport({1, -1200, -800});
  const QString first = actions.createStickyNote(1680, 1110);
  EXPECT_TRUE(QRegularExpression("^sticky-\\d+$").match(first).hasMatch()) << first.toStdString();
  EXPECT_EQ(noteAt(first).zIndex, 1);

  const Json file = stateFile();
  std::vector<std::string> keys;
  for (const auto& [key, value] : file.items()) keys.push_back(key);
  // Comparing vectors checks the order of the members as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "viewport", "notes"}));
  EXPECT_EQ(file["schemaVersion"], 1);
  EXPECT_EQ(file["viewport"]["scale"], 1.0);
  const Json& written = file["notes"][0];
  std::vector<std::string> noteKeys;
  for (const auto& [key, value] : written.items()) noteKeys.push_back(key);
  EXPECT_EQ(noteKeys, (std::vector<std::string>{"id", "title", "text", "x", "y", "width", "height", "zIndex", "checked",
                                                "createdAt", "updatedAt"}));
  EXPECT_EQ(written["id"], first.toStdString());
  EXPECT_EQ(written["title"], "");
  EXPECT_EQ(written["text"], "");
  EXPECT_EQ(written["x"], 1680.0);
  EXPECT_EQ(written["y"], 1110.0);
  EXPECT_EQ(written["width"], 240.0);
  EXPECT_EQ(written["height"], 180.0);
  EXPECT_EQ(written["zIndex"], 1);
  EXPECT_EQ(written["checked"], false);
  EXPECT_EQ(written["createdAt"], "2026-03-21 10:58");
  EXPECT_EQ(written["updatedAt"], "2026-03-21 10:58");
  // Floating point numbers keep their fraction in the file.
  EXPECT_TRUE(readFileText(StickiesModuleStorage::stateFile(root())).contains("\"x\": 1680.0"));

  // The next depth comes from the highest note, 7 + 1 = 8, not from the number of notes or the
  // last one in the list.
  setNotes({note("high", 0, 0, 7), note("low", 0, 0, 2)});
  const QString next = actions.createStickyNote(10, 20);
  EXPECT_EQ(notes().back().id, next);
  EXPECT_EQ(noteAt(next).zIndex, 8);
  // One above -4 would be -3, but a new note gets at least 1.
  setNotes({note("negative", 0, 0, -4)});
  EXPECT_EQ(noteAt(actions.createStickyNote(0, 0)).zIndex, 1);
}

// The operations' edge cases, each from a board of two notes.
TEST_F(StickiesActionsTest, OperationEdgeCases) {
  struct Case {
    const char* what;
    std::function<void(StickiesActions&)> run;
    // The "a" note afterwards; null fields keep the start values.
    std::optional<double> x, y, width, height;
    std::optional<qint64> z;
    bool stamped;   // a's updatedAt becomes now
    bool notified;  // listeners heard of it
  };
  // Note "a" lies at 3000, 2000. A width of 900 is cut to the 600 left up to the board's right
  // edge, while a height of 300 fits into the 400 below. Moving does not clamp at all. Raising
  // puts "a" one above the top note: 12 + 1 = 13.
  const Case cases[] = {
      {"move without clamp", [](StickiesActions& a) { a.moveStickyNote("a", -50, 5000); }, -50, 5000, {}, {}, {},
       true, true},
      {"resize within room", [](StickiesActions& a) { a.resizeStickyNote("a", 900, 300); }, {}, {}, 600, 300, {}, true,
       true},
      {"resize below minimum", [](StickiesActions& a) { a.resizeStickyNote("a", 100, 100); }, {}, {}, 180, 130, {},
       true, true},
      {"front over the top note", [](StickiesActions& a) { a.bringStickyToFront("a"); }, {}, {}, {}, {}, 13, true,
       true},
      {"unknown id still notifies", [](StickiesActions& a) { a.moveStickyNote("nobody", 1, 1); }, {}, {}, {}, {}, {},
       false, true},
      {"front of unknown id", [](StickiesActions& a) { a.bringStickyToFront("nobody"); }, {}, {}, {}, {}, {}, false,
       false},
      {"tick", [](StickiesActions& a) { a.setStickyChecked("a", true); }, {}, {}, {}, {}, {}, true, true},
      {"title kept untrimmed", [](StickiesActions& a) { a.updateStickyTitle("a", "  t "); }, {}, {}, {}, {}, {}, true,
       true},
      {"viewport stamps nothing", [](StickiesActions& a) { a.updateStickyViewport({2, 1, 1}); }, {}, {}, {}, {}, {},
       false, true},
  };
  for (const Case& c : cases) {
    StickyNote a = note("a", 3000, 2000, 3);
    // The board is set up anew per case, so no case sees the result of the one before.
    setNotes({a, note("top", 0, 0, 12)});
    // Created after setNotes, whose own notification would otherwise be counted.
    QSignalSpy changed(&controller, &WorkspaceController::changed);
    c.run(actions);
    const StickyNote& after = noteAt("a");
    EXPECT_EQ(after.x, c.x.value_or(a.x)) << c.what;
    EXPECT_EQ(after.y, c.y.value_or(a.y)) << c.what;
    EXPECT_EQ(after.width, c.width.value_or(a.width)) << c.what;
    EXPECT_EQ(after.height, c.height.value_or(a.height)) << c.what;
    EXPECT_EQ(after.zIndex, c.z.value_or(a.zIndex)) << c.what;
    EXPECT_EQ(after.updatedAt, c.stamped ? "2026-03-21 10:58" : a.updatedAt) << c.what;
    EXPECT_EQ(after.createdAt, a.createdAt) << c.what;
    EXPECT_EQ(changed.count(), c.notified ? 1 : 0) << c.what;
    // The other note must not be stamped, whichever action ran on "a".
    EXPECT_EQ(noteAt("top").updatedAt, "2026-01-01 08:00") << c.what;
  }
  // The last case only moved the viewport, so a tick here would have leaked from the earlier case.
  EXPECT_EQ(noteAt("a").checked, false);
}

// At x 3400 there are 200 left, which caps a width of 500. At y 2300 only 100 are left, less than
// the minimum height, and the minimum of 130 wins even though the note then reaches over the edge.
TEST_F(StickiesActionsTest, ResizeOfANoteOutOfRoomGivesTheMinimum) {
  setNotes({note("right", 3400, 0, 1), note("low", 0, 2300, 1), note("out", 3500, 2350, 1)});
  actions.resizeStickyNote("right", 500, 200);
  EXPECT_EQ(noteAt("right").width, 200);
  actions.resizeStickyNote("right", 10, 200);
  EXPECT_EQ(noteAt("right").width, 180);
  actions.resizeStickyNote("low", 240, 900);
  EXPECT_EQ(noteAt("low").height, 130);
  actions.resizeStickyNote("out", 900, 900);
  EXPECT_EQ(noteAt("out").width, 180);
  EXPECT_EQ(noteAt("out").height, 130);
}

TEST_F(StickiesActionsTest, BringingTheTopNoteToFrontChangesNothing) {
  setNotes({note("a", 0, 0, 5), note("b", 0, 0, 9)});
  // Keeps hold of the list from before, to compare it with the one in the state afterwards.
  const SharedList<StickyNote> before = controller.state().stickyNotes;
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  actions.bringStickyToFront("b");
  EXPECT_EQ(controller.state().stickyNotes, before);
  EXPECT_EQ(changed.count(), 0);

  // Sharing the top with another note is not being on top alone.
  setNotes({note("a", 0, 0, 9), note("b", 0, 0, 9)});
  actions.bringStickyToFront("b");
  EXPECT_EQ(noteAt("b").zIndex, 10);
  EXPECT_EQ(noteAt("a").zIndex, 9);
}

// A hand-edited file can put a note at the very top of the number range: the next raise must
// neither overflow nor change which note lies above which.
TEST_F(StickiesActionsTest, AStackAtTheTopOfTheRangeIsNumberedAgain) {
  // One above this value would overflow, so the notes have to be given new, smaller depths first.
  constexpr qint64 top = std::numeric_limits<qint64>::max();
  struct Case {
    const char* what;
    std::function<QString(StickiesActions&)> act;
    QStringList order;  // bottom to top afterwards
  };
  const Case cases[] = {
      {"create", [](StickiesActions& a) { return a.createStickyNote(10, 10); }, {"low", "mid", "high", "*"}},
      {"raise the bottom note",
       [](StickiesActions& a) {
         a.bringStickyToFront("low");
         return QString();
       },
       {"mid", "high", "low"}},
  };
  for (const Case& c : cases) {
    // Listed out of order on purpose: the depths make it low, mid, high from bottom to top, and
    // the new numbers must keep that order.
    setNotes({note("high", 0, 0, top), note("low", 0, 0, -7), note("mid", 0, 0, top - 1)});
    const QString made = c.act(actions);
    QStringList order;
    for (const StickyNote* n : stickyDrawingOrder(notes())) {
      // The id of a created note is not known beforehand, so "*" stands for it in the expected
      // order.
      order.append(n->id == made ? QStringLiteral("*") : n->id);
      // The -7 of "low" must be gone too: renumbering covers the whole stack, not just the notes
      // near the limit.
      EXPECT_GT(n->zIndex, 0) << c.what;
      EXPECT_LT(n->zIndex, kStickyZIndexCeiling) << c.what;
    }
    EXPECT_EQ(order, c.order) << c.what;
    // What was stored reads back as the same stack.
    const Json state = stateFile();
    for (const Json& stored : state.at("notes")) {
      EXPECT_GT(stored["zIndex"].get<qint64>(), 0) << c.what;
    }
  }
}

TEST_F(StickiesActionsTest, DeleteAndClear) {
  setNotes({note("a", 0, 0, 1), note("b", 0, 0, 2)});
  const QByteArray before = readFileBytes(StickiesModuleStorage::stateFile(root()));
  const FileStamp stamp = fileStamp(StickiesModuleStorage::stateFile(root()));
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  // Deleting an unknown id still notifies the listeners once, but gives the same file text as
  // before.
  actions.deleteStickyNote("nobody");
  EXPECT_EQ(changed.count(), 1);
  await(controller.waitForPersistIdle());
  // Nothing changed in the text: the file is not rewritten.
  EXPECT_EQ(fileStamp(StickiesModuleStorage::stateFile(root())), stamp);
  EXPECT_EQ(readFileBytes(StickiesModuleStorage::stateFile(root())), before);

  actions.deleteStickyNote("a");
  ASSERT_EQ(notes().size(), 1u);
  EXPECT_EQ(notes()[0].id, "b");
  // Deleting one note does not stamp those that remain.
  EXPECT_EQ(notes()[0].updatedAt, "2026-01-01 08:00");
  actions.clearStickyNotes();
  EXPECT_TRUE(notes().empty());
  EXPECT_TRUE(stateFile()["notes"].empty());

  // Forgets the signals of the earlier steps, so the count shows that clearing an empty board
  // notifies nobody.
  changed.clear();
  actions.clearStickyNotes();
  EXPECT_EQ(changed.count(), 0);
}

TEST(StickyBoardRules, PositionsAndSizes) {
  struct Case {
    const char* what;
    QSizeF size;
    QPointF wanted, expected;
  };
  // A position is limited to the board's size less the note's: 3600 - 240 = 3360 across and 2400 -
  // 180 = 2220 down.
  const Case positions[] = {
      {"inside", {240, 180}, {100, 200}, {100, 200}},
      {"bottom right corner", {240, 180}, {3590, 2390}, {3360, 2220}},
      {"negative", {240, 180}, {-5, -1}, {0, 0}},
      // Only a hand-edited file makes a note larger than the board: it stays at 0.
      {"wider than the board", {5000, 180}, {300, 50}, {0, 50}},
      {"higher than the board", {240, 9000}, {20, 40}, {20, 0}},
  };
  for (const Case& c : positions) {
    EXPECT_EQ(clampStickyPosition(c.size, c.wanted), c.expected) << c.what;
  }
  // The first argument is the note's position, the second the wanted size. At x 5000 the room left
  // is negative, and the width still comes out as the minimum of 180.
  EXPECT_EQ(clampStickySize({3000, 0}, {900, 100}), QSizeF(600, 130));
  EXPECT_EQ(clampStickySize({3400, 2300}, {100, 900}), QSizeF(180, 130));
  EXPECT_EQ(clampStickySize({5000, 0}, {400, 300}), QSizeF(180, 300));
}

TEST(StickyBoardRules, ViewportAndOrder) {
  // The offset puts the board's middle into the view's middle: 1200 / 2 - 3600 / 2 = -1200 and 800
  // / 2 - 2400 / 2 = -800.
  const StickyViewport reset = centeredStickyViewport({1200, 800}, 1);
  EXPECT_EQ(reset.scale, 1);
  EXPECT_EQ(reset.offsetX, -1200);
  EXPECT_EQ(reset.offsetY, -800);
  const StickyViewport centred = centeredStickyViewport({1000, 600}, 2);
  EXPECT_EQ(centred.offsetX, 500 - 3600);
  // The reverse way, from view to board: (500 - (500 - 3600)) / 2 = 1800, the middle of the board.
  EXPECT_EQ(stickyBoardPoint(centred, {500, 300}), QPointF(1800, 1200));

  // Zooming keeps the board point under the view's centre; the scale stays in its range.
  const StickyViewport in = zoomedStickyViewport({2.45, -10, 20}, {800, 600}, 0.1);
  EXPECT_DOUBLE_EQ(in.scale, 2.5);
  const QPointF before = stickyBoardPoint({2.45, -10, 20}, {400, 300});
  const QPointF after = stickyBoardPoint(in, {400, 300});
  EXPECT_NEAR(after.x(), before.x(), 1e-9);
  EXPECT_NEAR(after.y(), before.y(), 1e-9);
  EXPECT_DOUBLE_EQ(zoomedStickyViewport({2.5, 0, 0}, {800, 600}, 0.1).scale, 2.5);
  // At the lower end 0.55 - 0.1 = 0.45 is raised to 0.5.
  EXPECT_DOUBLE_EQ(zoomedStickyViewport({0.55, 0, 0}, {800, 600}, -0.1).scale, 0.5);

  // "late" and "early" share depth 2, so the older creation time puts "early" beneath.
  const std::vector<StickyNote> unordered = {note("late", 0, 0, 2, "2026-01-02 08:00"), note("top", 0, 0, 5),
                                             note("early", 0, 0, 2, "2026-01-01 08:00")};
  QStringList ids;
  for (const StickyNote* n : stickyDrawingOrder(unordered)) ids.append(n->id);
  EXPECT_EQ(ids, QStringList({"early", "late", "top"}));
  EXPECT_EQ(nextStickyZIndex({}), 1);
  EXPECT_EQ(nextStickyZIndex({note("a", 0, 0, -3)}), 1);
}

}  // namespace
