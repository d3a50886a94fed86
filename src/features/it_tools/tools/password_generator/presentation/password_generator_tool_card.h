/*
 * Declares a card that edits one tab's password settings through shared editors and lists the
 * passwords parsed from their output text.
 */
#pragma once

#include "features/it_tools/presentation/generator_tool_card.h"

class PasswordGeneratorToolEditors;
class SectionCard;
// A forward declaration is enough for shownPolicy's return type here; the .cpp includes the full
// definition.
struct PasswordPolicy;

// The "tool-password-generator" card: 1 to 100 passwords from the secure random source.
class PasswordGeneratorToolCard : public GeneratorToolCard {
  Q_OBJECT
 public:
  PasswordGeneratorToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void run();
  void reset();
  GeneratorEntryList* entryList() const { return entries_; }

 protected:
  void refresh() override;
  void fillShownDefaults() override;

 private:
  void setFlag(bool PasswordGeneratorToolEditors::*flag, bool value);
  void syncSessionFlags();
  PasswordPolicy shownPolicy() const;

  PasswordGeneratorToolEditors& editors_;
  QList<QPair<QPushButton*, bool PasswordGeneratorToolEditors::*>> flagChips_;
  GeneratorEntryList* entries_ = nullptr;
};
