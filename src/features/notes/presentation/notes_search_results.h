#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/shell/painted_item_view.h"
#include "features/notes/domain/notes_search.h"

class QLabel;
class QPropertyAnimation;
class QStackedWidget;

// The search results as list rows: a heading before each non-empty section, then one row
// per result, in the order of the combined list. Rows are made when asked for: a search over
// thousands of notes costs the rows drawn, not every row.
class NotesSearchResultsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { resultIndexRole = Qt::UserRole + 1, selectedRole, keyIdRole, headingRole };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void show(NotesSearchMatches matches, int selectedIndex);
  void setSelectedIndex(int index);

  const NotesSearchMatches& matches() const { return matches_; }
  bool isHeading(int row) const;
  // The heading's text ("目录 (n)" / "文件与笔记 (n)"), or the result's name.
  QString rowText(int row) const;
  // The index into the combined list of a row, -1 for a heading or no row.
  int resultOfRow(int row) const;
  // The result of a row, texts and snippet included; none for a heading.
  std::optional<NotesSearchResult> resultAt(int row) const;
  const QString& lowerQuery() const { return matches_.query; }
  int selectedIndex() const { return selected_; }
  // The list row of a result, or -1.
  int rowOfResult(int resultIndex) const;
  // The row whose result has that key id ("folder:…" / "note:…"), or -1.
  int rowOfKey(const QString& keyId) const;

 private:
  // The row of the files' heading, or -1.
  int notesHeadingRow() const;

  NotesSearchMatches matches_;
  int selected_ = 0;
};

// The list of results: to a screen reader (and a UI test) each row is an item whose press
// action opens the result, as a click does; headings are items that press to nothing. The
// keyboard stays in the search field, whose arrows move the selected result.
class NotesSearchResultsList : public PaintedItemView {
 public:
  NotesSearchResultsList(NotesSearchResultsModel* model, QWidget* parent);

  // Runs with the index into the combined list of a pressed result row.
  std::function<void(int)> onPress;

  void pressAccessibleItem(int index) override;
  int accessibleFocusedItem() const override;

 protected:
  bool rowSelected(int row) const override;

 private:
  NotesSearchResultsModel* model_;
};

// The results list in the notes pane: the two sections with marked names, path labels and
// snippets, the selected row's look, and the text shown when nothing matched. A click
// reports the result; it never moves the selection.
class NotesSearchResultsView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int scrollDurationMs = 120;

  explicit NotesSearchResultsView(QWidget* parent = nullptr);

  void show(NotesSearchMatches matches, const QString& searchText, int selectedIndex);
  void setSelectedIndex(int index);
  // After the next frame, scrolls so that the selected row is centred, animated.
  void ensureSelectionVisible();

  NotesSearchResultsModel* model() const { return model_; }
  QListView* list() const { return list_; }
  QLabel* noMatchLabel() const { return noMatch_; }
  bool showsNoMatch() const;
  QPropertyAnimation* scrollAnimation() const { return animation_; }

 Q_SIGNALS:
  void resultActivated(int resultIndex);

 private:
  void scrollToSelection();
  void layoutEveryRow();

  NotesSearchResultsModel* model_;
  QStackedWidget* stack_;
  QListView* list_;
  QLabel* noMatch_;
  QPropertyAnimation* animation_;
};
