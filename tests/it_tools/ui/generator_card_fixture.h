/*
 * Opens a generator card from the menu and gives tests three views of it: the widgets on the page,
 * the record of the current tab, and the runtime file on disk. Tests open a card first, as the
 * button and error helpers work on whichever card is current.
 */
#pragma once

#include <QClipboard>
#include <QFile>
#include <QLabel>

#include "features/it_tools/presentation/generator_tool_card.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/json_text.h"

// The tools page with one of the generator cards open.
class GeneratorCardTest : public ItToolsPageTest {
 protected:
  // Polls for up to five seconds until the current card has the wanted type; null on timeout.
  template <typename Card>
  Card* open(const QString& category, const QString& title) {
    openFromMenu(category, title);
    Card* shown = nullptr;
    (void)QTest::qWaitFor([&] { return (shown = qobject_cast<Card*>(page->currentCard())) != nullptr; }, 5000);
    return shown;
  }
  template <typename State>
  State* record() const {
    // Null when no tab is current.
    const auto current = tools().tabs().currentTabId();
    return current ? tools().tabs().recordAs<State>(*current) : nullptr;
  }
  QAbstractButton* button(const QString& name) const { return findButton(page->currentCard(), name); }
  QString shownError() const {
    // A hidden error box counts as no error, whatever text it still holds.
    ItToolErrorBox* box = card()->errorBox();
    return box->isVisibleTo(card()) ? box->text() : QString();
  }
  // The runtime file as written once the pending save is flushed.
  QByteArray savedRuntimeFile() {
    // The save is flushed first, or the file could lack the latest changes. A missing file reads
    // as empty.
    await(tools().tabs().flushPendingSave());
    QFile runtime(file(QStringLiteral("settings/it_tool_runtime.json")));
    return runtime.open(QIODevice::ReadOnly) ? runtime.readAll() : QByteArray();
  }
  // The "复制" button of the list's row number (from 1).
  static QAbstractButton* rowCopyButton(GeneratorEntryList* list, int number) {
    // Every row's button has the same name, so the row number in its description tells them apart.
    for (QAbstractButton* copy : list->findChildren<QAbstractButton*>()) {
      if (copy->accessibleName() == QStringLiteral("复制") &&
          copy->accessibleDescription() == QStringLiteral("第 %1 项").arg(number)) {
        return copy;
      }
    }
    return nullptr;
  }
  // The entries a list card shows.
  static QStringList listed(GeneratorEntryList* list) {
    QStringList values;
    for (QLabel* value : list->findChildren<QLabel*>(QStringLiteral("generatorEntryValue"))) values.append(value->text());
    return values;
  }
};
