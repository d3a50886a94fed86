/*
 * Checks that copyWith on WorkspaceState replaces the fields it is given and leaves the rest as
 * the very same objects, then checks a few views worked out from the state. The sameObject and
 * changed overloads give each field type its own notion of "same" and "different". The field table
 * macro applies them to every field, so a field added to the table is tested without a new case,
 * provided its type has both overloads. The overloads must stand above the tests, where the macro
 * expands into calls to them.
 */
#include "app/state/workspace_state.h"
#include "kernel/state/state_fixtures.h"
#include "support/test_support.h"

namespace {

using namespace state_fixtures;

bool sameObject(R a, R b) { return a == b; }
// Copies of a QString share one buffer, so equal data pointers mean the text was passed on and not
// built again. Equal text in a second buffer counts as different.
bool sameObject(const QString& a, const QString& b) { return a.size() == b.size() && a.constData() == b.constData(); }
template <typename List>
bool sameObject(const std::shared_ptr<const List>& a, const std::shared_ptr<const List>& b) {
  return a == b;
}
bool sameObject(const StorageProfile& a, const StorageProfile& b) { return sameObject(a.path, b.path); }
// Compared by value through the JSON form, so an equal copy passes here, unlike with the lists and
// strings.
bool sameObject(const PreferenceProfile& a, const PreferenceProfile& b) { return a.toJson() == b.toJson(); }
bool sameObject(const StickyViewport& a, const StickyViewport& b) { return a.toJson() == b.toJson(); }
bool sameObject(const PasswordsGeneration& a, const PasswordsGeneration& b) { return a.value == b.value; }

// A different value of the same type; for lists a new object with the same items.
R changed(R route) { return route == R::boards ? R::notes : R::boards; }
// Appending builds a new text: "board-mvp" with 9 characters becomes "board-mvp-changed" with 17.
QString changed(const QString& text) { return text + "-changed"; }
// The items stay equal on purpose: only the pointer comparison in sameObject can see this change.
template <typename List>
std::shared_ptr<const List> changed(const std::shared_ptr<const List>& list) {
  return std::make_shared<const List>(listItems(list));
}
StorageProfile changed(const StorageProfile& profile) { return StorageProfile{profile.path + "/other"}; }
PreferenceProfile changed(PreferenceProfile profile) {
  profile.desktopNotify = !profile.desktopNotify;
  return profile;
}
PasswordsGeneration changed(PasswordsGeneration generation) { return PasswordsGeneration{generation.value + 1}; }
StickyViewport changed(StickyViewport viewport) {
  viewport.scale += 1;
  return viewport;
}

// Names come back in the table's order; an empty result means that no field differs by its
// sameObject.
std::vector<std::string> fieldsNotShared(const WorkspaceState& a, const WorkspaceState& b) {
  std::vector<std::string> names;
#define CHECK_FIELD(type, name, value) \
  if (!sameObject(a.name, b.name)) names.push_back(#name);
  VERDALIS_WORKSPACE_STATE_FIELDS(CHECK_FIELD)
#undef CHECK_FIELD
  return names;
}

TEST(WorkspaceStateCopy, UnchangedFieldsStayTheSameObject) {
  const WorkspaceState state = populatedState();
  EXPECT_TRUE(fieldsNotShared(state, state.copyWith({})).empty());

  // An empty string is a real value and clears the field, unlike the null lists below.
  const WorkspaceState cleared = state.copyWith({.activeBoardId = QString()});
  EXPECT_EQ(cleared.activeBoardId, "");
  EXPECT_EQ(state.activeBoardId, "board-mvp");
  EXPECT_EQ(fieldsNotShared(state, cleared), std::vector<std::string>{"activeBoardId"});

  // A null list given is no change: a list field is never left without a list.
  const WorkspaceState nulls = state.copyWith({.routeOrder = SharedList<R>{},
                                               .workspaces = SharedList<TaskWorkspace>{},
                                               .notes = SharedList<NoteEntry>{},
                                               .resourceTopologyPositions = SharedList<ResourceTopologyPositionEntry>{}});
  EXPECT_TRUE(fieldsNotShared(state, nulls).empty());

  // Replacing any one field replaces exactly that one.
  struct Case {
    std::string name;
    std::function<WorkspaceState(const WorkspaceState&)> change;
  };
  std::vector<Case> cases;
// Each expansion adds a lambda that sets one member of WorkspaceStateChanges and leaves the others
// unset. #name turns the field into the text that fieldsNotShared would report.
#define CHANGE_FIELD(type, name, value)                    \
  cases.push_back({#name, [](const WorkspaceState& s) {   \
                     WorkspaceStateChanges changes;        \
                     changes.name = changed(s.name);       \
                     return s.copyWith(changes);           \
                   }});
  VERDALIS_WORKSPACE_STATE_FIELDS(CHANGE_FIELD)
#undef CHANGE_FIELD
  EXPECT_EQ(cases.size(), WorkspaceState::fields().size());
  // Comparing with a list of one name fails both when the field was not replaced and when another
  // changed with it.
  for (const Case& c : cases) EXPECT_EQ(fieldsNotShared(state, c.change(state)), std::vector<std::string>{c.name});
}

// The populated fixture gives every field a value of its own, so a field that copyWith, the
// JSON form or the module table forgets shows up as a difference somewhere.
TEST(WorkspaceStateCopy, PopulatedFixtureSetsEveryField) {
  const Json populated = populatedState().toJson();
  const Json builtIn = WorkspaceState().toJson();
  for (WorkspaceStateField field : WorkspaceState::fields()) {
    const std::string name = WorkspaceState::fieldName(field).toStdString();
    // Stops at a field absent from the JSON before its value is looked up below.
    ASSERT_TRUE(populated.contains(name)) << name;
    EXPECT_NE(populated[name], builtIn[name]) << name;
  }
}

TEST(WorkspaceStateViews, BoardsLayoutAndVisibleRoutes) {
  const WorkspaceState state = populatedState();
  QStringList boardIds;
  for (const TaskBoard& board : state.boards()) boardIds.append(board.id);
  EXPECT_EQ(boardIds, QStringList({"board-mvp", "board-2", "board-c1"}));

  struct Case {
    R route;
    LayoutMode layout;
  };
  for (const Case& c : std::vector<Case>{{R::stickies, LayoutMode::twoColumn},
                                         {R::settings, LayoutMode::twoColumn},
                                         {R::overview, LayoutMode::threeColumn},
                                         {R::resources, LayoutMode::threeColumn}}) {
    // Only the route differs between the copies, so the layout has to follow from it.
    EXPECT_EQ(state.copyWith({.route = c.route}).layoutMode(), c.layout);
  }
  // The order counts too. R::settings has a layout above but is not among the visible routes.
  EXPECT_EQ(state.visibleRouteOrder(),
            (std::vector<R>{R::notes, R::boards, R::overview, R::stickies, R::schedule, R::navigator, R::itTools,
                            R::passwords, R::resources}));
}

}  // namespace
