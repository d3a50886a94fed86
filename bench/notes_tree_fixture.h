/*
 * Builds the same folder tree on every call, with ids, names and parent links all computed from
 * the loop index and each parent placed before its subfolders.
 */
#pragma once

#include <QString>
#include <vector>

#include "model/notes/note_folder.h"

// 500 note folders: 25 top-level folders with 19 subfolders each, created a minute apart.
inline std::vector<NoteFolder> benchNoteFolders() {
  std::vector<NoteFolder> folders;
  for (int f = 0; f < 500; ++f) {
    NoteFolder folder;
    const int top = f / 20;
    // Index 40 gives notes/f2 itself; index 41 gives notes/f2/s41, named s41.
    folder.id = f % 20 == 0 ? QStringLiteral("notes/f%1").arg(top) : QStringLiteral("notes/f%1/s%2").arg(top).arg(f);
    folder.name = folder.id.section(u'/', -1);
    if (f % 20 != 0) {
      folder.parentId = QStringLiteral("notes/f%1").arg(top);
    }
    folder.createdAt = QStringLiteral("2024-01-01 10:%1").arg(f % 60, 2, 10, QLatin1Char('0'));
    folders.push_back(folder);
  }
  return folders;
}
