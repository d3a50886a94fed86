#pragma once

#include "features/it_tools/presentation/it_tool_text_card.h"

class CronToolEditors;

// The cron card: checks a five-field expression and lists its next five local times.
class CronToolCard : public ItToolTextCard {
  Q_OBJECT
 public:
  CronToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void runCronTool();
  void applyCronExample(int index);

 protected:
  void showShownValues() override;

 private:
  void clearCronToolCard();
  CronToolEditors* cronEditors_;
};
