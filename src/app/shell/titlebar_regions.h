#pragma once

#include <QString>
#include <QWidget>

// Areas of the window's top band that pages name: a blank area where a double click would
// zoom the window, and a control that such double clicks must leave alone. The window here
// has an ordinary title bar, so both only wrap their content and keep their names.
class MacOSTitlebarDoubleClickRegion : public QWidget {
  Q_OBJECT
 public:
  MacOSTitlebarDoubleClickRegion(const QString& regionId, QWidget* child = nullptr, QWidget* parent = nullptr);
  QString regionId() const { return regionId_; }
  QWidget* child() const { return child_; }

 private:
  QString regionId_;
  QWidget* child_;
};

class MacOSTitlebarExclusionRegion : public QWidget {
  Q_OBJECT
 public:
  MacOSTitlebarExclusionRegion(const QString& regionId, QWidget* child, QWidget* parent = nullptr);
  QString regionId() const { return regionId_; }
  QWidget* child() const { return child_; }

 private:
  QString regionId_;
  QWidget* child_;
};
