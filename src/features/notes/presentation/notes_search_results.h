#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>
#include <vector>

#include "features/notes/domain/notes_search.h"

class QLabel;
class QPropertyAnimation;
class QStackedWidget;

// The search results as list rows: a heading before each non-empty section, then one row
// per result, in the order of the combined list.
class NotesSearchResultsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { resultIndexRole = Qt::UserRole + 1, selectedRole, keyIdRole, headingRole };

  struct Row {
    bool heading = false;
    QString text;     // the heading's text, or the result's name
    int result = -1;  // index into the combined list
  };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void show(NotesSearchResults results, const QString& lowerQuery, int selectedIndex);
  void setSelectedIndex(int index);

  const std::vector<Row>& rows() const { return rows_; }
  const NotesSearchResults& results() const { return results_; }
  const NotesSearchResult* resultAt(int row) const;
  const QString& lowerQuery() const { return lowerQuery_; }
  int selectedIndex() const { return selected_; }
  // The list row of a result, or -1.
  int rowOfResult(int resultIndex) const;
  // The row whose result has that key id ("folder:…" / "note:…"), or -1.
  int rowOfKey(const QString& keyId) const;

 private:
  NotesSearchResults results_;
  std::vector<Row> rows_;
  QString lowerQuery_;
  int selected_ = 0;
};

// The results list in the notes pane: the two sections with marked names, path labels and
// snippets, the selected row's look, and the text shown when nothing matched. A click
// reports the result; it never moves the selection.
class NotesSearchResultsView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int scrollDurationMs = 120;

  explicit NotesSearchResultsView(QWidget* parent = nullptr);

  void show(NotesSearchResults results, const QString& searchText, int selectedIndex);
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

  NotesSearchResultsModel* model_;
  QStackedWidget* stack_;
  QListView* list_;
  QLabel* noMatch_;
  QPropertyAnimation* animation_;
};
