#pragma once

// The fields of the workspace state, every module's, in one list: the kernel's state, its JSON
// form, its write scope and the tests derive from it. A module adds its fields here and its
// records beside this folder; nothing in the kernel changes.

#include <QString>

#include "base/shared_list.h"
#include "model/boards/boards_records.h"
#include "model/canvases/canvases_records.h"
#include "model/it_tools/it_tools_records.h"
#include "model/navigation/navigation_records.h"
#include "model/notes/notes_records.h"
#include "model/passwords/passwords_records.h"
#include "model/resources/resources_records.h"
#include "model/schedule/schedule_records.h"
#include "model/stickies/stickies_records.h"
#include "model/workspace/preference_profile.h"
#include "model/workspace/storage_profile.h"
#include "model/workspace/workspace_route.h"

// Every field of WorkspaceState in declaration order: X(type, name, built-in value). The
// struct, WorkspaceStateChanges, WorkspaceStateField, copyWith, the JSON form and the tests all
// derive from this one list, so a field cannot be left out of any of them.
// clang-format off
#define VERDALIS_WORKSPACE_STATE_FIELDS(X)                                                                    \
  X(WorkspaceRoute, route, WorkspaceRoute::overview)                                                          \
  X(SharedList<WorkspaceRoute>, routeOrder, makeSharedList(defaultPrimaryRouteOrder()))                       \
  /* an insertion-ordered set */                                                                              \
  X(SharedList<WorkspaceRoute>, hiddenPrimaryRoutes, makeSharedList<WorkspaceRoute>())                        \
  X(QString, activeWorkspaceId, )                                                                             \
  X(QString, activeBoardId, )                                                                                 \
  X(QString, activeItToolCategoryId, )                                                                        \
  X(QString, activeItToolId, )                                                                                \
  X(QString, activeCanvasWorkspaceId, )                                                                       \
  X(QString, activeCanvasId, )                                                                                \
  X(QString, activeNavSpaceId, )                                                                              \
  X(QString, activePasswordVaultId, )                                                                         \
  X(QString, activePasswordEntryId, )                                                                         \
  X(QString, activeNoteId, )                                                                                  \
  /* kNotesRootId stands for the notes root */                                                                \
  X(QString, activeFolderId, )                                                                                \
  /* an insertion-ordered set */                                                                              \
  X(SharedList<QString>, openFolders, makeSharedList<QString>())                                              \
  X(StorageProfile, storage, )                                                                                \
  X(PreferenceProfile, preferences, )                                                                         \
  X(SharedList<TaskWorkspace>, workspaces, makeSharedList<TaskWorkspace>())                                   \
  X(SharedList<NavSpace>, navSpaces, makeSharedList<NavSpace>())                                              \
  X(SharedList<PasswordVault>, passwordVaults, makeSharedList<PasswordVault>())                               \
  X(SharedList<NoteFolder>, folders, makeSharedList<NoteFolder>())                                            \
  X(SharedList<NoteEntry>, notes, makeSharedList<NoteEntry>())                                                \
  X(SharedList<NoteFolder>, trashFolders, makeSharedList<NoteFolder>())                                       \
  X(SharedList<NoteEntry>, trashNotes, makeSharedList<NoteEntry>())                                           \
  X(SharedList<ScheduleEvent>, events, makeSharedList<ScheduleEvent>())                                       \
  /* "name::#RRGGBB" */                                                                                       \
  X(SharedList<QString>, scheduleCategories, makeSharedList<QString>())                                       \
  X(SharedList<NavCategory>, navCategories, makeSharedList<NavCategory>())                                    \
  X(SharedList<ITToolCategory>, itToolCategories, makeSharedList<ITToolCategory>())                           \
  X(SharedList<PasswordEntry>, passwordEntries, makeSharedList<PasswordEntry>())                              \
  /* the password session generation the entries were read under */                                     \
  X(PasswordsGeneration, passwordsGeneration, )                                                               \
  X(SharedList<CanvasWorkspace>, canvasWorkspaces, makeSharedList<CanvasWorkspace>())                         \
  X(SharedList<StickyNote>, stickyNotes, makeSharedList<StickyNote>())                                        \
  X(StickyViewport, stickyViewport, )                                                                         \
  X(SharedList<ResourceNamespace>, resourceNamespaces, makeSharedList<ResourceNamespace>())                   \
  X(SharedList<ResourceHost>, resourceHosts, makeSharedList<ResourceHost>())                                  \
  X(SharedList<ResourceEntry>, resources, makeSharedList<ResourceEntry>())                                    \
  X(SharedRecordList<ResourcePort>, resourcePorts, makeSharedRecordList<ResourcePort>())                      \
  X(SharedList<ResourcePortPlan>, resourcePortPlans, makeSharedList<ResourcePortPlan>())                      \
  X(SharedList<ResourceRedisDatabasePlan>, resourceRedisDatabasePlans,                                        \
    makeSharedList<ResourceRedisDatabasePlan>())                                                              \
  X(SharedList<ResourceRedisDatabaseUsage>, resourceRedisDatabaseUsages,                                      \
    makeSharedList<ResourceRedisDatabaseUsage>())                                                             \
  /* keyed positions in their stored order */                                                                 \
  X(SharedList<ResourceTopologyPositionEntry>, resourceTopologyPositions,                                     \
    makeSharedList<ResourceTopologyPositionEntry>())                                                          \
  X(QString, resourceNamespace, allResourceNamespaces())                                                      \
  X(QString, resourceManagementSection, QStringLiteral("hosts"))
// clang-format on

// The selections kept as texts in "settings/ui_state.json", in the file's key order (after the
// route keys and before "openFolders"): X(name).
// clang-format off
#define VERDALIS_UI_STATE_TEXT_FIELDS(X)                                                                      \
  X(activeWorkspaceId)                                                                                        \
  X(activeBoardId)                                                                                            \
  X(activeItToolCategoryId)                                                                                   \
  X(activeItToolId)                                                                                           \
  X(activeCanvasWorkspaceId)                                                                                  \
  X(activeCanvasId)                                                                                           \
  X(activeNavSpaceId)                                                                                         \
  X(activePasswordVaultId)                                                                                    \
  X(activeNoteId)                                                                                             \
  X(activeFolderId)                                                                                           \
  X(resourceNamespace)                                                                                        \
  X(resourceManagementSection)
// clang-format on
