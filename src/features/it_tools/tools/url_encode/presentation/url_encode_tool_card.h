/*
 * Declares the card that runs URL conversions on the shared editors and rearranges its three
 * sections as its width changes.
 */
#pragma once

#include "features/it_tools/presentation/it_tool_text_card.h"

class QGridLayout;
class QLabel;
class SectionCard;
class UrlToolEditors;

// The URL card: encode or decode the tab's input in its mode, swap, copy and clear.
class UrlToolCard : public ItToolTextCard {
  Q_OBJECT
 public:
  // Width in pixels, without the side margins, from which arrange uses the wide layout.
  static constexpr int kSideBySideWidth = 860;

  UrlToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void sync(const ItToolCardContext& context) override;
  void handleUrlToolAction(bool decode);
  QLabel* usage() const { return usage_; }

 protected:
  void showShownValues() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void swapUrlTool();
  void clearUrlToolCard();
  void arrange();

  UrlToolEditors* urlEditors_;
  QLabel* usage_ = nullptr;
  // Names the mode in the usage text; conversions read the record's mode instead.
  QString mode_ = QStringLiteral("component");
  QGridLayout* sections_ = nullptr;
  SectionCard* inputCard_ = nullptr;
  SectionCard* outputCard_ = nullptr;
  SectionCard* usageCard_ = nullptr;
  // Empty until arrange has run once, so that the first call is not skipped.
  std::optional<bool> wide_;
};
