#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

// The top band of the window: pages declare blank areas there, where a double click zooms the
// window, and interactive areas (controls), which no title-bar double click may take. One
// controller per process watches every primary press of the program's windows.
class MacOSTitlebarDoubleClickController : public QObject {
  Q_OBJECT

 public:
  static MacOSTitlebarDoubleClickController& instance();

  // Rectangles are in window coordinates, origin top left; none removes the area.
  void updateBlankRect(const QString& name, std::optional<QRectF> rect);
  void updateInteractiveRect(const QString& name, std::optional<QRectF> rect);

  const QHash<QString, QRectF>& blankRects() const { return blank_; }
  const QHash<QString, QRectF>& interactiveRects() const { return interactive_; }

  // For tests: the zoom action (empty: the host's zoom).
  void setZoomAction(std::function<void()> zoom) { zoom_ = std::move(zoom); }
  // Starts afresh: no areas, no pending tap, nothing told to the host.
  void resetForTests();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MacOSTitlebarDoubleClickController();
  void ensureListening();
  void storeArea(QHash<QString, QRectF>& areas, const QString& name, const std::optional<QRectF>& rect);
  void handlePointerPress(Qt::MouseButtons buttons, QPointF position);
  void syncNativeDoubleClickState();
  void resetTapState();
  static bool containsPoint(const QHash<QString, QRectF>& areas, QPointF point);

  QHash<QString, QRectF> blank_;
  QHash<QString, QRectF> interactive_;
  bool listening_ = false;
  bool hostKnowsBlankArea_ = false;
  std::optional<qint64> lastTapTime_;
  std::optional<QPointF> lastTapPosition_;
  std::function<void()> zoom_;
};

// Wraps a part of a page and reports its place in the window under a name, again whenever it
// moves or changes size, and withdraws it when it disappears, gets another name or is deleted.
class MacOSTitlebarRegion : public QWidget {
  Q_OBJECT

 public:
  QString regionId() const { return name_; }
  // A region rebuilt under another name withdraws the old one and reports under the new.
  void setRegionId(const QString& regionId);
  QWidget* child() const { return content_; }
  std::optional<QRectF> lastReportedRect() const { return lastReported_; }

 protected:
  MacOSTitlebarRegion(const QString& regionId, QWidget* child, QWidget* parent);
  ~MacOSTitlebarRegion() override;
  // Called by the subclasses' destructors, while the object is still whole.
  void withdrawIfReported();

  virtual QRectF reportedRect(const QRectF& measured) const { return measured; }
  virtual void report(const QString& name, const std::optional<QRectF>& rect) = 0;

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scheduleSyncRect();
  void syncRect();
  void watchAncestors();

  QString name_;
  QWidget* content_;
  std::optional<QRectF> lastReported_;
  bool syncScheduled_ = false;
  QList<QPointer<QWidget>> watched_;
};

// A blank part of the top band where a double click zooms the window.
class MacOSTitlebarDoubleClickRegion : public MacOSTitlebarRegion {
  Q_OBJECT

 public:
  explicit MacOSTitlebarDoubleClickRegion(const QString& regionId, QWidget* child = nullptr, QWidget* parent = nullptr);
  ~MacOSTitlebarDoubleClickRegion() override;

 protected:
  void report(const QString& name, const std::optional<QRectF>& rect) override;
};

// A control in the top band: reported, 6 pixels larger on every side, to the double-click
// detection and to the host.
class MacOSTitlebarExclusionRegion : public MacOSTitlebarRegion {
  Q_OBJECT

 public:
  MacOSTitlebarExclusionRegion(const QString& regionId, QWidget* child, QWidget* parent = nullptr);
  ~MacOSTitlebarExclusionRegion() override;

 protected:
  QRectF reportedRect(const QRectF& measured) const override;
  void report(const QString& name, const std::optional<QRectF>& rect) override;
};
