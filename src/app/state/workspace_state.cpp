/*
 * Carries out the state's field-by-field work (copying with changes, comparing, moving, naming,
 * writing to JSON) by expanding one macro that lists the fields. Overloads of replaceField,
 * sameValue and fieldJson choose the treatment by the field's type, so a new field needs no code
 * here as long as an overload fits it. Shared lists compare by pointer: an unchanged list is
 * recognised at once, and a rebuilt list counts as changed even when its records are equal.
 */
#include "app/state/workspace_state.h"

#include <algorithm>

#include "app/state/workspace_seed.h"
#include "base/json_shape.h"

namespace {

// Either kind of shared list (SharedList, SharedRecordList): both iterate their records.
template <typename List>
Json listToJson(const std::shared_ptr<const List>& records) {
  return recordsToJson(listItems(records));
}

Json routesToJson(const std::vector<WorkspaceRoute>& routes) {
  Json array = Json::array();
  for (WorkspaceRoute route : routes) array.push_back(toJson(toStorageName(route)));
  return array;
}

template <typename T>
void replaceField(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}

// A null list is no list: the field keeps its own, as if nothing were given, so that no
// persist ever reads a missing list as an empty one.
template <typename List>
void replaceField(std::shared_ptr<const List>& field, const std::optional<std::shared_ptr<const List>>& change) {
  if (change && *change) field = *change;
}

Json textsToJson(const SharedList<QString>& texts) {
  Json array = Json::array();
  for (const QString& text : listItems(texts)) array.push_back(toJson(text));
  return array;
}

}  // namespace

// Counts the fields of an aggregate: the most initialisers it takes.
namespace detail {
// Stands in for a member of whatever type while the compiler counts. The conversion is used only
// inside a requires expression, which is not evaluated, so a declaration is enough.
struct AnyField {
  template <typename T>
  operator T() const;
};
// Adds one initialiser per step until the braces no longer compile. For a struct of three members
// one, two and three are accepted and a fourth is not, so the pack ends with three entries.
template <typename T, typename... Fields>
constexpr std::size_t aggregateFieldCount() {
  if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
    return aggregateFieldCount<T, Fields..., AnyField>();
  } else {
    return sizeof...(Fields);
  }
}
#define VERDALIS_STATE_FIELD_ONE(type, name, value) +1
// Each listed field expands to +1, so a list of two fields reads 0 +1 +1 and gives 2.
constexpr std::size_t kListedStateFields = 0 VERDALIS_WORKSPACE_STATE_FIELDS(VERDALIS_STATE_FIELD_ONE);
#undef VERDALIS_STATE_FIELD_ONE
}  // namespace detail

// A member declared outside the macro would be passed over by sameField, toJson and the field enum
// without a sign, so the build stops instead.
static_assert(detail::aggregateFieldCount<WorkspaceState>() == detail::kListedStateFields,
              "every field of WorkspaceState belongs in VERDALIS_WORKSPACE_STATE_FIELDS");

namespace {
bool sameValue(const QString& a, const QString& b) { return a == b; }
bool sameValue(WorkspaceRoute a, WorkspaceRoute b) { return a == b; }
// More specialised than the template below, so shared lists land here; the other one would ask the
// pointer for a toJson it does not have.
template <typename List>
bool sameValue(const std::shared_ptr<const List>& a, const std::shared_ptr<const List>& b) {
  return a == b;
}
// For the remaining value types two values are the same when their JSON forms are equal, so such a
// type needs toJson but no comparison of its own.
template <typename T>
bool sameValue(const T& a, const T& b) {
  return a.toJson() == b.toJson();
}

// The JSON form of one field; the route lists are handled by toJson itself.
Json fieldJson(WorkspaceRoute route) { return toJson(toStorageName(route)); }
Json fieldJson(const QString& text) { return toJson(text); }
// Plain functions win over the templates below when both fit equally well, which is how texts,
// routes and positions get their own form.
Json fieldJson(const SharedList<QString>& texts) { return textsToJson(texts); }
Json fieldJson(const SharedList<WorkspaceRoute>& routes) { return routesToJson(listItems(routes)); }
Json fieldJson(const SharedList<ResourceTopologyPositionEntry>& positions) {
  return resourceTopologyPositionsToJson(listItems(positions));
}
template <typename List>
Json fieldJson(const std::shared_ptr<const List>& records) {
  return listToJson(records);
}
template <typename T>
Json fieldJson(const T& value) {
  return value.toJson();
}
}  // namespace

WorkspaceState WorkspaceState::initial() { return WorkspaceSeed::build(); }

WorkspaceState WorkspaceState::copyWith(const WorkspaceStateChanges& changes) const {
  WorkspaceState next = *this;
#define VERDALIS_COPY_FIELD(type, name, value) replaceField(next.name, changes.name);
  VERDALIS_WORKSPACE_STATE_FIELDS(VERDALIS_COPY_FIELD)
#undef VERDALIS_COPY_FIELD
  return next;
}

const std::vector<WorkspaceStateField>& WorkspaceState::fields() {
  static const std::vector<WorkspaceStateField> all = {
#define VERDALIS_FIELD_ENTRY(type, name, value) WorkspaceStateField::name,
      VERDALIS_WORKSPACE_STATE_FIELDS(VERDALIS_FIELD_ENTRY)
#undef VERDALIS_FIELD_ENTRY
  };
  return all;
}

QString WorkspaceState::fieldName(WorkspaceStateField field) {
  switch (field) {
#define VERDALIS_FIELD_NAME(type, name, value) \
  case WorkspaceStateField::name:              \
    return QStringLiteral(#name);
    VERDALIS_WORKSPACE_STATE_FIELDS(VERDALIS_FIELD_NAME)
#undef VERDALIS_FIELD_NAME
  }
  return QString();
}

bool WorkspaceState::sameField(WorkspaceStateField field, const WorkspaceState& a, const WorkspaceState& b) {
  switch (field) {
#define VERDALIS_SAME_FIELD(type, name, value) \
  case WorkspaceStateField::name:              \
    return sameValue(a.name, b.name);
    VERDALIS_WORKSPACE_STATE_FIELDS(VERDALIS_SAME_FIELD)
#undef VERDALIS_SAME_FIELD
  }
  // Reached only with a value that is no enumerator. It counts as different, so changedBetween
  // would report a change rather than hide one.
  return false;
}

// Leaves the source field moved from, which for a shared list means null, so that field of from
// must not be read afterwards.
void WorkspaceState::takeField(WorkspaceStateField field, WorkspaceState& from, WorkspaceState& to) {
  switch (field) {
#define VERDALIS_TAKE_FIELD(type, name, value) \
  case WorkspaceStateField::name:              \
    to.name = std::move(from.name);            \
    return;
    VERDALIS_WORKSPACE_STATE_FIELDS(VERDALIS_TAKE_FIELD)
#undef VERDALIS_TAKE_FIELD
  }
}

QList<TaskBoard> WorkspaceState::boards() const {
  QList<TaskBoard> result;
  for (const TaskWorkspace& space : listItems(workspaces)) result.append(space.boards);
  return result;
}

LayoutMode WorkspaceState::layoutMode() const { return layoutModeForRoute(route); }

std::vector<WorkspaceRoute> WorkspaceState::visibleRouteOrder() const {
  return buildVisiblePrimaryRoutes(listItems(routeOrder), listItems(hiddenPrimaryRoutes));
}

Json WorkspaceState::toJson() const {
  Json json = Json::object();
#define VERDALIS_FIELD_JSON(type, name, value) json[#name] = fieldJson(name);
  VERDALIS_WORKSPACE_STATE_FIELDS(VERDALIS_FIELD_JSON)
#undef VERDALIS_FIELD_JSON
  // The hidden set is written in rail order, whatever order it was built in.
  const std::vector<WorkspaceRoute>& order = listItems(routeOrder);
  const std::vector<WorkspaceRoute>& hidden = listItems(hiddenPrimaryRoutes);
  std::vector<WorkspaceRoute> hiddenInOrder;
  std::copy_if(order.begin(), order.end(), std::back_inserter(hiddenInOrder), [&](WorkspaceRoute r) {
    return std::find(hidden.begin(), hidden.end(), r) != hidden.end();
  });
  // Replaces what the expansion above wrote for this key. With the order a, b, c and the hidden
  // set c, a it writes a, c; a hidden route that the order lacks is left out.
  json["hiddenPrimaryRoutes"] = routesToJson(hiddenInOrder);
  return json;
}
