#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QAbstractButton;
class QLabel;
class QListWidget;

// The paging of a file tool's results: the place shown among them, drawn on the card's own
// previous and next buttons, its "i / n" line and its numbered list (any of them may be left
// out); a move to another place asks the card to show it (moved). (Built beside the frame, in
// file_tool_card_parts.cpp.)
class FileToolPaging : public QObject {
  Q_OBJECT
 public:
  FileToolPaging(QAbstractButton* previous, QAbstractButton* next, QLabel* position, QListWidget* list,
                 QObject* parent);

  int index() const { return index_; }
  int count() const { return count_; }
  // The results' names, listed with their numbers; the place stays where it was, within them.
  void setRows(const QStringList& names);
  // Back to the first place, without drawing.
  void rewind() { index_ = 0; }
  // To that place, held within the results; a place past either end is refused where the place
  // already is. Draws it and tells moved.
  void go(int index);
  // Holds the place within the results and draws it.
  void draw();

 Q_SIGNALS:
  void moved();

 private:
  QPointer<QAbstractButton> previous_;
  QPointer<QAbstractButton> next_;
  QPointer<QLabel> position_;
  QPointer<QListWidget> list_;
  int index_ = 0;
  int count_ = 0;
};
