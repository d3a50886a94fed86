#pragma once

#include "features/it_tools/presentation/it_tool_framed_card.h"

class LocalPortToolEditors;
class QPushButton;

// The "tool-local-port" card: the query, the run button, the note, the error box and the
// result. The platform's process query is unsupported here, so every accepted run fails.
class LocalPortToolCard : public ItToolFramedCard {
  Q_OBJECT
 public:
  LocalPortToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);
  void sync(const ItToolCardContext& context) override;
  QPushButton* runButton() const { return run_; }

 private:
  void runQuery();
  void showShownValues();

  LocalPortToolEditors* editors_;
  QPushButton* run_ = nullptr;
  bool running_ = false;
};
