#pragma once

#include <QFrame>
#include <QTextBrowser>
#include <functional>

#include <qcoro/qcorotask.h>

#include "features/notes/domain/text_file_preview.h"
#include "features/notes/presentation/note_file_viewers.h"
#include "model/notes/note_entry.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

// A text browser for previews of the user's files: it renders what the file holds and
// nothing more. No resource (image, style sheet) is loaded from disk or the network, and a
// click on a link goes nowhere.
class ContainedTextBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit ContainedTextBrowser(QWidget* parent = nullptr);
  QVariant loadResource(int type, const QUrl& name) override;
};

// A text file of the notes tree edited in place as plain text: a header with the file name,
// the "源码"/"预览" switch for the formats that have a preview, tags and the open and reveal
// buttons, then the source field, which hands its whole text on at every edit, or the
// preview of the field's current text.
class ExternalTextFileEditor : public QFrame {
  Q_OBJECT
 public:
  struct Config {
    NoteEntry note;
    QString folderLabel;
    bool readOnly = false;
    NoteFileActions actions;
    std::function<void(const QString&)> onChanged;
  };

  explicit ExternalTextFileEditor(Config config, QWidget* parent = nullptr);

  // The same entry again: the header follows, and the field takes the stored content when
  // it has no focus and its text differs.
  void update(const NoteEntry& note, const QString& folderLabel);
  void setShowPreview(bool show);
  bool showsPreview() const;

  const NoteEntry& note() const { return config_.note; }
  bool readOnly() const { return config_.readOnly; }
  QPlainTextEdit* sourceEditor() const { return source_; }
  QToolButton* sourceSwitch() const { return sourceSwitch_; }
  QToolButton* previewSwitch() const { return previewSwitch_; }
  QWidget* previewContent() const { return previewContent_; }
  // A preview of a text longer than this (UTF-16 units) is built off the UI thread.
  static constexpr qsizetype largePreviewSize = 256 * 1024;
  QStringList tagTexts() const;

 private:
  void rebuildTags();
  void rebuildPreview();
  void setPreviewContent(QWidget* content);
  QWidget* buildPreview(const QString& text);
  QCoro::Task<void> buildLargePreview(QString text, int generation);

  Config config_;
  TextFilePreviewKind kind_;
  bool showPreview_ = false;
  bool settingText_ = false;
  QLabel* title_ = nullptr;
  QWidget* tags_ = nullptr;
  QToolButton* sourceSwitch_ = nullptr;
  QToolButton* previewSwitch_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QPlainTextEdit* source_ = nullptr;
  QWidget* previewBox_ = nullptr;
  QWidget* previewContent_ = nullptr;
  int previewGeneration_ = 0;
};
