/*
 * Declares the UUID card, whose setters and run act on the shown tab's record and do nothing when
 * there is none.
 */
#pragma once

#include "features/it_tools/presentation/generator_tool_card.h"

class UuidToolEditors;

// The "tool-uuid" card: 1 to 100 UUIDs of version 4 or 7 from the secure random source.
class UuidToolCard : public GeneratorToolCard {
  Q_OBJECT
 public:
  UuidToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void setVersion(const QString& version);
  void setUppercase(bool uppercase);
  void run();
  GeneratorEntryList* entryList() const { return entries_; }

 protected:
  void refresh() override;
  void fillShownDefaults() override;

 private:
  // Holds the shown version and case; the card keeps no copy of its own.
  UuidToolEditors& editors_;
  QPushButton* v4Chip_ = nullptr;
  QPushButton* v7Chip_ = nullptr;
  QPushButton* caseChip_ = nullptr;
  QLabel* note_ = nullptr;
  GeneratorEntryList* entries_ = nullptr;
};
