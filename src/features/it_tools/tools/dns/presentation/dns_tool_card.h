#pragma once

#include "features/it_tools/domain/it_tool_network.h"
#include "features/it_tools/presentation/it_tool_framed_card.h"

class DnsToolEditors;
class QPushButton;

// The "tool-dns" card: the host, the run button, the error box and the report. The lookup runs
// on the lookup pool; its result goes to the tab that started it.
class DnsToolCard : public ItToolFramedCard {
  Q_OBJECT
 public:
  DnsToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);
  void sync(const ItToolCardContext& context) override;

  void setResolver(ItToolResolver resolver) { resolver_ = std::move(resolver); }
  QPushButton* runButton() const { return run_; }

 protected:
  QString jobKey() const override { return QStringLiteral("tool-dns"); }

 private:
  void runLookup();
  void showShownValues();

  DnsToolEditors* editors_;
  ItToolResolver resolver_ = resolveWithSystem;
  QPushButton* run_ = nullptr;
};
