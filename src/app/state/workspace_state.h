#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "base/json_value.h"
#include "base/shared_list.h"
#include "model/workspace/workspace_state_fields.h"

// The fields by name, for code that walks them (the module storage table, the write scope).
enum class WorkspaceStateField {
#define VERDALIS_STATE_FIELD_ENUM(type, name, value) name,
  VERDALIS_WORKSPACE_STATE_FIELDS(VERDALIS_STATE_FIELD_ENUM)
#undef VERDALIS_STATE_FIELD_ENUM
};

// The fields WorkspaceState::copyWith replaces; an unset member keeps the receiver's value
// (the very same object). Use designated initialisers: state.copyWith({.activeBoardId = id}).
struct WorkspaceStateChanges {
#define VERDALIS_STATE_FIELD_CHANGE(type, name, value) std::optional<type> name;
  VERDALIS_WORKSPACE_STATE_FIELDS(VERDALIS_STATE_FIELD_CHANGE)
#undef VERDALIS_STATE_FIELD_CHANGE
};

// The whole workspace as one immutable value. Lists are shared: copying a state copies
// pointers, and a list that an operation did not change stays the same object, which is how
// a persist tells what changed. Nobody modifies a state or its lists after construction.
// A default-constructed state has empty lists and the built-in profiles; the built-in
// workspace itself comes from the seed.
struct WorkspaceState {
#define VERDALIS_STATE_FIELD_MEMBER(type, name, value) type name{value};
  VERDALIS_WORKSPACE_STATE_FIELDS(VERDALIS_STATE_FIELD_MEMBER)
#undef VERDALIS_STATE_FIELD_MEMBER

  // Every field, in declaration order.
  static const std::vector<WorkspaceStateField>& fields();
  static QString fieldName(WorkspaceStateField field);
  // Whether the field holds the very same value in both states: a list the same object, any
  // other value an equal one.
  static bool sameField(WorkspaceStateField field, const WorkspaceState& a, const WorkspaceState& b);
  // Moves one field's value from one state into another.
  static void takeField(WorkspaceStateField field, WorkspaceState& from, WorkspaceState& to);

  // The built-in workspace a controller starts from (WorkspaceSeed::build).
  static WorkspaceState initial();

  // A new state; every field not given is the same object as in this one.
  WorkspaceState copyWith(const WorkspaceStateChanges& changes) const;

  // Every board of every space, spaces in order and boards in their space's order.
  QList<TaskBoard> boards() const;
  LayoutMode layoutMode() const;
  // The primary routes the rail shows, in rail order (settings not included).
  std::vector<WorkspaceRoute> visibleRouteOrder() const;

  // The whole state as one JSON object; never fails. Used only in memory, by the settings
  // merge, so it holds password entries in clear and must never be written to a file or log.
  Json toJson() const;
  // Never throws. Reads the object back, normalising routes and resolving the selections
  // against the lists read. A key that is missing or cannot be read takes the fallback's
  // value (a record list that holds one unreadable record keeps the fallback's list whole,
  // the same object, so no record is ever lost), and one bad preference flag takes the
  // fallback's flag without touching the others.
  static WorkspaceState fromJson(const Json& json, const WorkspaceState& fallback);
  // As above against a default-constructed state.
  static WorkspaceState fromJson(const Json& json);
};
