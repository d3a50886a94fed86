#pragma once

#include <QAbstractButton>
#include <QString>
#include <QStringList>

class QLabel;
class QVariantAnimation;

// The file tools' drop zone: a full-width rounded area with an icon, one line (the chosen
// file's name in bold, else a hint) cut with an ellipsis, and a short note at its right.
// Dragged files highlight it (blue border 1.5 and light blue fill, over 120 ms); a drop hands
// the paths on, also while the tool runs; a click (or the press action) asks for the file
// chooser unless the tool runs.
class FileDropZone : public QAbstractButton {
  Q_OBJECT
 public:
  FileDropZone(const QString& iconName, const QString& hint, const QString& note, QWidget* parent = nullptr);

  // The chosen file's name after an optional prefix ("已选择："); an empty name shows the hint.
  void setChosen(const QString& name, const QString& prefix = QString());
  QString lineText() const;
  // The short note at the right ("读取中..." while a tool reads).
  void setNote(const QString& note);
  QString note() const;
  // While busy a click does nothing; drops are still taken.
  void setBusy(bool busy) { busy_ = busy; }
  bool busy() const { return busy_; }
  bool dragHover() const { return dragHover_; }

  QSize sizeHint() const override;

 Q_SIGNALS:
  void pathsDropped(const QStringList& paths);
  void chooseRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void setDragHover(bool hover);
  void updateLine();

  QString hint_;
  QString name_;
  QString prefix_;
  QLabel* icon_ = nullptr;
  QLabel* line_ = nullptr;
  QLabel* note_ = nullptr;
  QVariantAnimation* highlight_ = nullptr;
  qreal highlightLevel_ = 0;
  bool busy_ = false;
  bool dragHover_ = false;
};
