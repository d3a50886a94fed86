#pragma once

#include <QAbstractListModel>
#include <QFrame>
#include <QListView>
#include <functional>
#include <vector>

#include "model/notes/notes_records.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class NotePdfPreview;

// The pages the notes route shows for a selection that is not a native note: files of the
// notes tree that are not text (an image preview or a file icon), PDF files, and folders.

struct NoteFileActions {
  std::function<void()> open;
  std::function<void()> reveal;
};

// Pieces the viewers share: a white card with the card border, the thin divider, a wrapping
// row of MiniTag chips, and the outlined buttons of the viewers' headers.
void styleViewerCard(QFrame* card, const QString& objectName);
QFrame* viewerDivider(QWidget* parent);
QWidget* miniTagRow(QWidget* parent);
void setMiniTags(QWidget* row, const QStringList& labels);
QStringList miniTagTexts(const QWidget* row);
QPushButton* outlinedViewerButton(const QString& icon, const QString& text, std::function<void()> action,
                                  QWidget* parent);

// A file kept as it is: title, tags, open and reveal, an image preview or a file icon, a
// text saying what the app does with it, and the relative path.
class NoteFileViewer : public QFrame {
  Q_OBJECT
 public:
  static constexpr int imageBoxHeight = 260;

  NoteFileViewer(const NoteEntry& entry, const QString& folderLabel, const QString& absolutePath,
                 NoteFileActions actions, QWidget* parent = nullptr);
  // Checks again whether the image file is there.
  void refresh();

  bool showsImage() const;
  QLabel* noticeLabel() const { return notice_; }

 private:
  NoteEntry entry_;
  QString absolutePath_;
  bool imageFlag_;
  QLabel* preview_;
  QLabel* notice_;
};

// A PDF file: a header with its name, folder and update time and the open and reveal
// buttons, above the PDF preview.
class NotePdfFileViewer : public QFrame {
  Q_OBJECT
 public:
  NotePdfFileViewer(const NoteEntry& entry, const QString& folderLabel, const QString& absolutePath,
                    NoteFileActions actions, QWidget* parent = nullptr);
  NotePdfPreview* preview() const { return preview_; }
  // The preview's key: a new one is made when the entry's id or update time changes.
  static QString previewKey(const NoteEntry& entry);

 private:
  NotePdfPreview* preview_;
};

// One row of a folder overview.
struct FolderOverviewRow {
  QString id;
  QString icon;
  QString title;
  QString subtitle;
  bool folder = false;
};

class FolderOverviewModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void setRows(std::vector<FolderOverviewRow> rows);
  const std::vector<FolderOverviewRow>& rows() const { return rows_; }

 private:
  std::vector<FolderOverviewRow> rows_;
};

// What a folder overview shows.
struct FolderOverviewContent {
  QString title;
  QString pathLabel;
  QString createdAt;
  QString absolutePath;
  std::vector<NoteFolder> folders;
  std::vector<NoteEntry> notes;
};

// A folder's overview: its path label and name, counts, creation time and location, then a
// row for each child folder and file; a click on a row opens it.
class FolderOverviewPage : public QFrame {
  Q_OBJECT
 public:
  explicit FolderOverviewPage(QWidget* parent = nullptr);

  void show(const FolderOverviewContent& content, std::function<void(const QString&)> openFolder,
            std::function<void(const QString&)> openNote);

  QLabel* titleLabel() const { return title_; }
  QLabel* pathLabel() const { return path_; }
  QLabel* locationLabel() const { return location_; }
  QWidget* tags() const { return tags_; }
  QLabel* emptyBox() const { return empty_; }
  bool showsEmptyBox() const;
  QListView* list() const { return list_; }
  FolderOverviewModel* model() const { return model_; }
  // The tags' texts, in order.
  QStringList tagTexts() const;

 private:
  QLabel* path_;
  QLabel* title_;
  QWidget* tags_;
  QLabel* location_;
  QStackedWidget* body_;
  QLabel* empty_;
  QListView* list_;
  FolderOverviewModel* model_;
  std::function<void(const QString&)> openFolder_;
  std::function<void(const QString&)> openNote_;
};
