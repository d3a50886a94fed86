#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class QWidget;

// One input of a fields dialog.
struct NoteDialogField {
  NoteDialogField(QString label, QString initialText = QString(), bool multiLine = false, bool numeric = false,
                  bool besidePrevious = false)
      : label(std::move(label)),
        initialText(std::move(initialText)),
        multiLine(multiLine),
        numeric(numeric),
        besidePrevious(besidePrevious) {}

  QString label;
  QString initialText;
  bool multiLine = false;  // three to five lines
  bool numeric = false;    // a number keyboard, any text accepted
  // Placed beside the field before it on one row.
  bool besidePrevious = false;
};

// A window-modal dialog with a title, a column of fields (none focused at first) and the
// buttons "取消" and "保存"; Enter saves like "保存". Answers the texts in field order when
// saved, none when cancelled or closed by a click outside.
QCoro::Task<std::optional<QStringList>> showNoteFieldsDialog(QWidget* context, QString title, int width,
                                                             std::vector<NoteDialogField> fields,
                                                             bool scrollable = false);
