#pragma once

#include <QTimer>

#include "features/it_tools/presentation/it_tool_text_card.h"
#include "features/it_tools/tools/time/presentation/time_tool_editors.h"

class QBoxLayout;
class QLabel;

// The time card: the current time, a free text parsed as the user types, six fields to adjust
// the moment, and the nine-line report.
class TimeToolCard : public ItToolTextCard {
  Q_OBJECT
 public:
  static constexpr int kSideBySideWidth = 980;

  TimeToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void refreshTimeToolPreview(TimeToolEditors::RefreshSource source);
  void applyCurrentTimeToTimeTool();
  void clearTimeToolCard();
  // The tiles' values: local time, UTC time, Unix seconds, Unix milliseconds.
  QStringList currentTimeTiles() const;
  bool sideBySide() const;

 protected:
  void showShownValues() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void tick();
  TimeToolEditors* timeEditors_;
  std::array<QLabel*, 4> tiles_{};
  QBoxLayout* work_ = nullptr;
  QTimer clock_;
};
