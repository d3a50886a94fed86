#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "app/shell/section_card.h"

class QStackedWidget;
class QTimer;

// An action button of a file tool card (sharp filled or outlined style, a glyph icon). While
// busy it is disabled and shows the busy text; with a ring it also shows a small turning
// progress ring (16 px) in place of its icon.
class FileToolActionButton : public QPushButton {
  Q_OBJECT
 public:
  FileToolActionButton(const QString& text, const QString& glyph, bool filled, QWidget* parent = nullptr);
  void setBusy(bool busy, const QString& busyText = QString(), bool ring = true);
  bool isBusy() const { return busy_; }
  const QString& label() const { return label_; }

 private:
  void drawRing();

  QString label_;
  QString glyph_;
  bool filled_;
  bool busy_ = false;
  bool ring_ = false;
  int angle_ = 0;
  QTimer* spin_ = nullptr;
};

// The section card at the bottom of a file tool card: its title tells the state, and its body
// shows a centred hint before the first run, the failure message in the error colour, or the
// tool's result view.
class FileToolResultSection : public SectionCard {
  Q_OBJECT
 public:
  FileToolResultSection(const QString& waitingTitle, const QString& hint, QWidget* resultView, QWidget* parent = nullptr);
  void showHint(const QString& title);
  void showFailure(const QString& title, const QString& message);
  void showResult(const QString& title);
  QLabel* hintLabel() const { return hint_; }
  QLabel* failureLabel() const { return failure_; }
  bool showingResult() const;

 private:
  QStackedWidget* stack_;
  QLabel* hint_;
  QLabel* failure_;
  QWidget* resultView_;
};

// A small grey note line.
QLabel* makeFileToolNote(const QString& text, QWidget* parent = nullptr);
// A label before a drop-down or an input, named for it.
QLabel* makeFileToolFieldLabel(const QString& text, QWidget* buddy, QWidget* parent = nullptr);

// A label and its control as one unit of a wrapping row of options.
QWidget* makeFileToolField(const QString& label, QWidget* control, QWidget* parent);

// A result image shown scaled to fit its room (following every resize) on the surface colour,
// with a pointing-hand cursor: a click (or the press action) asks for the preview, a secondary
// click for the image's context menu.
class FileToolResultImage : public QLabel {
  Q_OBJECT
 public:
  explicit FileToolResultImage(const QString& accessibleName, QWidget* parent = nullptr);
  // False (and "无法预览图片。" shown) when the file cannot be decoded; an empty path clears.
  bool setImagePath(const QString& path);
  const QString& imagePath() const { return path_; }
  bool hasImage() const { return !pixmap_.isNull(); }

 Q_SIGNALS:
  void previewRequested();
  void contextMenuRequested(const QPoint& globalPosition);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void fit();

  QString path_;
  QPixmap pixmap_;
};
