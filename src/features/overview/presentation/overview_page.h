#pragma once

#include <QDate>
#include <QPointer>

#include "app/shell/shell_page.h"
#include "features/overview/domain/overview_cards.h"

class QLabel;
class QPushButton;
class QScrollArea;
class ShellServices;

// The start page: one card per module (boards, notes, schedule, navigator) with its counts
// and a button that enters it, filtered by the shell's shared search text.
class OverviewPage : public ShellPage {
  Q_OBJECT
 public:
  static constexpr int cardWidth = 320;

  explicit OverviewPage(ShellServices& services, QWidget* parent = nullptr);

  void sync(const WorkspaceState& state) override;

  // The card widgets shown, in order, by key ("boards", ...).
  QStringList shownCardKeys() const;
  QWidget* cardFor(const QString& key) const;
  QLabel* emptyState() const { return empty_; }

 private:
  void redraw();
  QWidget* makeCard(const OverviewCard& card);
  void enter(WorkspaceRoute route);

  ShellServices& services_;
  QScrollArea* scroll_ = nullptr;
  QWidget* cardBox_ = nullptr;
  QLabel* empty_ = nullptr;
  std::vector<std::pair<QString, QWidget*>> cards_;
  QDate drawnDay_;
};
