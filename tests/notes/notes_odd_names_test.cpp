#include <QDir>
#include <QFile>
#include <cstdio>

#include "features/notes/infrastructure/notes_module_storage.h"
#include "notes_fixture.h"

namespace {

// Names kept exactly as they are on disk, through scan, rename, move and trash.
TEST(NotesOddNames, EveryNameIsReadAndMovedAsItIsOnDisk) {
  const QStringList names = {QStringLiteral(" lead.md"),     QStringLiteral("trail.md "),
                             QStringLiteral("two\nlines.md"), QStringLiteral("hash#1.md"),
                             QStringLiteral("per%20cent.md"), QStringLiteral("中文 笔记.md"),
                             QStringLiteral(" dup.note"),     QStringLiteral("dup.note")};
  const QString folder = QStringLiteral("notes/proj ");
  for (const QString& name : names) {
    const std::string label = name.toStdString();
    NotesRoot root;
    const QString id = QStringLiteral("notes/") + name;
    root.write(id, QStringLiteral("text of ") + name);
    root.write(QStringLiteral("notes/dup.note"), QStringLiteral("text of dup.note"));
    root.write(folder + QStringLiteral("/inside.md"), QStringLiteral("inside"));

    const NotesSnapshot snapshot = root.scan();
    QStringList ids;
    for (const NoteEntry& entry : snapshot.notes) {
      ids.append(entry.id);
      // "trail.md " has the extension ".md ": a binary file, listed without content.
      const QString own = entry.kind == NoteEntryKind::binaryFile        ? QString()
                          : entry.fileName == QStringLiteral("inside.md") ? QStringLiteral("inside")
                                                                          : QStringLiteral("text of ") + entry.fileName;
      EXPECT_EQ(entry.content, own) << label;
    }
    ids.sort();
    QStringList expected = {id, QStringLiteral("notes/dup.note"), folder + QStringLiteral("/inside.md")};
    expected.removeDuplicates();
    expected.sort();
    EXPECT_EQ(ids, expected) << label;
    const NoteEntry* entry = findNote(snapshot.notes, id);
    ASSERT_NE(entry, nullptr) << label;
    EXPECT_EQ(entry->fileName, name) << label;
    ASSERT_EQ(snapshot.folders.size(), 1u) << label;
    EXPECT_EQ(snapshot.folders[0].id, folder) << label;
    EXPECT_EQ(snapshot.folders[0].name, QStringLiteral("proj ")) << label;

    // Move into the folder whose name ends in a blank, rename there, trash and restore.
    const QString moved = await(NotesModuleStorage::moveNote(root.path(), *entry, folder));
    EXPECT_EQ(moved, folder + u'/' + name) << label;
    EXPECT_EQ(root.read(moved), QStringLiteral("text of ") + name) << label;
    EXPECT_FALSE(root.exists(id)) << label;
    NoteEntry movedEntry = *entry;
    movedEntry.id = movedEntry.relativePath = moved;
    const QString renamed = await(NotesModuleStorage::renameNote(root.path(), movedEntry, QStringLiteral("新名 #2")));
    EXPECT_EQ(renamed, folder + QStringLiteral("/新名 #2") + entry->extension) << label;
    EXPECT_EQ(root.read(renamed), QStringLiteral("text of ") + name) << label;
    const std::optional<QString> trashed = await(NotesModuleStorage::deleteNote(root.path(), renamed));
    ASSERT_TRUE(trashed.has_value()) << label;
    EXPECT_FALSE(root.exists(renamed)) << label;
    const std::optional<QString> restored = await(NotesModuleStorage::restoreTrashNote(root.path(), *trashed));
    EXPECT_EQ(restored, renamed) << label;
    EXPECT_EQ(root.read(renamed), QStringLiteral("text of ") + name) << label;
    // The folder itself moves and comes back from the trash under its own name.
    const std::optional<QString> trashedFolder = await(NotesModuleStorage::deleteFolder(root.path(), folder));
    ASSERT_TRUE(trashedFolder.has_value()) << label;
    EXPECT_EQ(await(NotesModuleStorage::restoreTrashFolder(root.path(), *trashedFolder)), folder) << label;
    EXPECT_EQ(root.read(folder + QStringLiteral("/inside.md")), QStringLiteral("inside")) << label;
  }
}

// A name that is not UTF-8 cannot be spelt as text: it is never listed (nor read in another
// file's place), the scan says so, and its folder still moves with its bytes intact.
TEST(NotesOddNames, NonUtf8NamesAreLeftOutAndTravelWithTheirFolder) {
  NotesRoot root;
  root.write(QStringLiteral("notes/A/ok.md"), QStringLiteral("ok"));
  const QByteArray raw = QFile::encodeName(root.file(QStringLiteral("notes/A/"))) + QByteArray("bad\xff.md");
  {
    FILE* handle = std::fopen(raw.constData(), "wb");
    ASSERT_NE(handle, nullptr);
    std::fputs("foreign bytes", handle);
    std::fclose(handle);
  }
  // A file whose name is what the bad name would decode to must not be read twice.
  root.write(QStringLiteral("notes/A/bad\uFFFD.md"), QStringLiteral("replacement"));
  const NotesModuleStorage::ScanResult result = NotesModuleStorage::scan(root.path());
  QStringList ids;
  for (const NoteEntry& entry : result.snapshot.notes) {
    ids.append(entry.id + u'=' + entry.content);
  }
  ids.sort();
  EXPECT_EQ(ids, (QStringList{QStringLiteral("notes/A/bad\uFFFD.md=replacement"), QStringLiteral("notes/A/ok.md=ok")}));
  ASSERT_EQ(result.skipped.size(), 1);
  EXPECT_TRUE(result.skipped[0].contains(QStringLiteral("not valid UTF-8")));

  EXPECT_EQ(await(NotesModuleStorage::renameFolder(root.path(), QStringLiteral("notes/A"), QStringLiteral("B"))),
            QStringLiteral("notes/B"));
  const QByteArray movedRaw = QFile::encodeName(root.file(QStringLiteral("notes/B/"))) + QByteArray("bad\xff.md");
  FILE* handle = std::fopen(movedRaw.constData(), "rb");
  ASSERT_NE(handle, nullptr);
  char buffer[32] = {};
  const size_t got = std::fread(buffer, 1, sizeof buffer, handle);
  std::fclose(handle);
  EXPECT_EQ(QByteArray(buffer, static_cast<qsizetype>(got)), QByteArray("foreign bytes"));
}

}  // namespace
