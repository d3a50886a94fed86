#pragma once

#include "features/it_tools/presentation/it_tool_text_card.h"
#include "features/it_tools/tools/regex/regex_tool_logic.h"

class RegexToolEditors;

// The regular-expression card: a live preview of every match, recomputed off the UI thread on
// each change (a newer change supersedes a running search), and "运行", which also records.
class RegexToolCard : public ItToolTextCard {
  Q_OBJECT
 public:
  RegexToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void refreshRegexToolPreview(bool recordRun = false, bool showMessage = false);
  void runRegexTool() { refreshRegexToolPreview(true, true); }
  void applyRegexExample(int index);
  void setLimitsForTests(const RegexToolLimits& limits) { limits_ = limits; }

 protected:
  void showShownValues() override;
  QString jobKey() const override { return QStringLiteral("tool-regex-preview:") + shownTabId(); }

 private:
  struct PreviewRequest {
    QString tabId;
    bool recordRun = false;
    bool showMessage = false;
  };
  void startPreview(PreviewRequest request);
  void clearRegexToolCard();

  RegexToolEditors* regexEditors_;
  RegexToolLimits limits_;
  quint64 generation_ = 0;
  std::shared_ptr<std::atomic<bool>> cancelRunning_;
  std::optional<PreviewRequest> pending_;
};
