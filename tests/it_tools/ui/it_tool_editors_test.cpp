/*
 * Covers the link between the tools' text editors and the records of their tabs. Typing goes from
 * an editor into the current tab's record, a reset restores an editor and its record together, and
 * switching tabs loads a record back into the editor. The editors belong to the tool and are
 * shared by its tabs, while each tab has a record of its own, so most checks compare the two
 * sides.
 */
#include <QPointer>
#include <QTextDocument>

#include "features/it_tools/tools/dice/dice_tool_tab_state.h"
#include "features/it_tools/tools/dice/presentation/dice_tool_editors.h"
#include "features/it_tools/tools/dns/dns_tool_tab_state.h"
#include "features/it_tools/tools/dns/presentation/dns_tool_editors.h"
#include "features/it_tools/tools/http/http_tool_tab_state.h"
#include "features/it_tools/tools/http/presentation/http_tool_editors.h"
#include "features/it_tools/tools/json/json_tool_tab_state.h"
#include "features/it_tools/tools/json/presentation/json_tool_editors.h"
#include "features/it_tools/tools/jwt/presentation/jwt_tool_editors.h"
#include "features/it_tools/tools/uuid/presentation/uuid_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/typing.h"

namespace {

// The editors of a tool whose tab is current, with that tab's record.
template <typename Editors, typename State>
std::pair<Editors*, State*> current(ItToolsUiState& tools, const QString& toolId) {
  // The record is that of whichever tab is current, so the tool must be opened first; without a
  // current tab it is null. Callers check both.
  auto* editors = tools.editorsAs<Editors>(toolId);
  State* record = tools.tabs().currentTabId() ? tools.tabs().recordAs<State>(*tools.tabs().currentTabId()) : nullptr;
  return {editors, record};
}

TEST(ItToolNumericClamp, ClampsOrFallsBack) {
  struct Case {
    QString text;
    ItToolNumericClamp clamp;
    std::optional<QString> result;
  };
  const ItToolNumericClamp length{16, 6, 128};
  const ItToolNumericClamp uuid{1, 1, 100};
  // The clamp holds fallback, minimum and maximum in that order. Text that is no number gives the
  // fallback, while a number outside the range gives the nearer limit, even one too large for 64
  // bits. Blank text gives no replacement, so a field can be emptied while typing. Spaces and a
  // plus sign are dropped.
  for (const Case& c : std::vector<Case>{{"200", length, "128"},
                                         {"abc", length, "16"},
                                         {"3", length, "6"},
                                         {"  ", length, std::nullopt},
                                         {" 42 ", length, "42"},
                                         {"+7", length, "7"},
                                         {"0", uuid, "1"},
                                         {"250", uuid, "100"},
                                         {"99999999999999999999999", uuid, "100"},
                                         {"x", ItToolNumericClamp{10, 1, 100}, "10"}}) {
    EXPECT_EQ(clampItToolNumericText(c.text, c.clamp), c.result) << c.text.toStdString();
  }
}

TEST_F(ItToolsPageTest, InputListenersClearTheErrorOthersKeepIt) {
  openFromMenu("网络", "DNS 检查");
  auto [dns, dnsRecord] = current<DnsToolEditors, DnsToolTabState>(tools(), "tool-dns");
  ASSERT_TRUE(dns && dnsRecord);
  dnsRecord->error = "解析失败";
  // The error is placed in the record and in the editors, since typing has to clear both.
  dns->setShownError(dnsRecord->error);
  typeText(dns->host, "a");
  EXPECT_FALSE(dnsRecord->error.has_value());
  EXPECT_FALSE(dns->shownError().has_value());
  EXPECT_EQ(dnsRecord->host, "a");

  openFromMenu("网络", "HTTP 调试");
  auto [http, httpRecord] = current<HttpToolEditors, HttpToolTabState>(tools(), "tool-http");
  ASSERT_TRUE(http && httpRecord);
  httpRecord->error = "请求失败";
  typeText(http->url, "h");
  // Typing a URL stores the text but leaves the last error in place, unlike the DNS host above.
  EXPECT_EQ(httpRecord->error, QString("请求失败"));
  EXPECT_EQ(httpRecord->url, "h");

  // With the HTTP tab current, the DNS editors change no record.
  typeText(dns->host, "b");
  // Listeners write to the current tab's record, and that is now the HTTP one, so the DNS record
  // keeps its old host.
  EXPECT_EQ(dnsRecord->host, "a");
}

TEST_F(ItToolsPageTest, ResetsKeepRunsAndJwtLoadsRaiseEpochs) {
  openFromMenu("随机", "骰子");
  auto [dice, diceRecord] = current<DiceToolEditors, DiceToolTabState>(tools(), "tool-dice");
  ASSERT_TRUE(dice && diceRecord);
  diceRecord->sides = "20";
  diceRecord->output = "17";
  diceRecord->error = "x";
  diceRecord->addRun({"2026-03-21 10:58", "rolled", "1d20"});
  // Gives the field a value other than the default, so that the reset to 6 is visible there too.
  dice->sides->setText("20");
  dice->clearTool(*tools().tabs().currentTabId());
  EXPECT_EQ(diceRecord->sides, "6");
  EXPECT_EQ(diceRecord->output, "");
  EXPECT_FALSE(diceRecord->error.has_value());
  // A reset clears input, output and error, but the run history survives.
  EXPECT_EQ(diceRecord->runs.size(), 1u);
  EXPECT_EQ(dice->sides->text(), "6");
  EXPECT_EQ(dice->count->text(), "2");
  EXPECT_EQ(dice->modifier->text(), "0");

  openFromMenu("通用", "UUID 生成");
  auto* uuid = tools().editorsAs<UuidToolEditors>("tool-uuid");
  // Emptied first, because a 0 typed after an existing 1 would make 10, which is within range and
  // not corrected.
  uuid->count->clear();
  typeText(uuid->count, "0");
  EXPECT_EQ(uuid->count->text(), "1");
  // Text set from code is clamped just like typed text.
  uuid->count->setText("250");
  EXPECT_EQ(uuid->count->text(), "100");
  uuid->version = "v7";
  uuid->clearTool(*tools().tabs().currentTabId());
  EXPECT_EQ(uuid->count->text(), "1");
  EXPECT_EQ(uuid->version, "v4");

  auto* jwt = tools().editorsAs<JwtToolEditors>("tool-jwt");
  // Read before the JWT tab opens, since opening it loads the editors and raises each epoch by
  // one.
  const int before[] = {jwt->inputEpoch, jwt->headerEpoch, jwt->payloadEpoch, jwt->secretEpoch};
  openFromMenu("安全", "JWT 解析");
  EXPECT_EQ(jwt->inputEpoch, before[0] + 1);
  EXPECT_EQ(jwt->headerEpoch, before[1] + 1);
  EXPECT_EQ(jwt->payloadEpoch, before[2] + 1);
  EXPECT_EQ(jwt->secretEpoch, before[3] + 1);
  EXPECT_EQ(jwt->header->toPlainText(), "{\n  \"alg\": \"HS256\",\n  \"typ\": \"JWT\"\n}");
}

}  // namespace

// A long text editor shows each tab's own document: going back shows the same document with
// its text and undo steps, a record changed while away (a run's result, a restore) is shown
// on return, and a closed tab's document goes.
TEST_F(ItToolsPageTest, EachTabKeepsItsOwnLongTextDocument) {
  openFromMenu("通用", "JSON");
  auto* json = tools().editorsAs<JsonToolEditors>("tool-json");
  ASSERT_NE(json, nullptr);
  json->input->show();
  json->input->setFocus();
  typeText(json->input, "{\"a\":1}");
  // Watches the document without owning it, so it turns null once the document is deleted.
  const QPointer<QTextDocument> first = json->input->document();
  press(findButton(tabBar(), "新建标签页"));
  QTRY_EQ(checkedChip(), "标签2");
  const QPointer<QTextDocument> second = json->input->document();
  EXPECT_NE(second, first);
  typeText(json->input, "[2]");

  click(chip("标签1"));
  QTRY_EQ(json->input->document(), first.data());
  EXPECT_EQ(json->input->toPlainText(), "{\"a\":1}");
  // The cursor is still behind the seventh and last character, so the position is kept along with
  // the text.
  EXPECT_EQ(json->input->textCursor().position(), 7);
  EXPECT_TRUE(json->input->document()->isUndoAvailable());
  json->input->undo();
  // How much one undo step removes is not fixed here; the result only has to differ, and is kept
  // to compare with the record.
  const QString undone = json->input->toPlainText();
  EXPECT_NE(undone, "{\"a\":1}");
  EXPECT_EQ(second->toPlainText(), "[2]");

  const QString firstId = tools().tabs().tabsOf("tool-json")[0].id;
  const QString secondId = tools().tabs().tabsOf("tool-json")[1].id;
  click(chip("标签2"));
  QTRY_EQ(json->input->document(), second.data());
  await(tools().tabs().flushPendingSave());
  // The undo was an edit like any other, so it has reached the first tab's record.
  EXPECT_EQ(tools().tabs().recordAs<JsonToolTabState>(firstId)->input, undone);
  // Changes the record directly while the other tab is current, so the editor can learn of it only
  // on return.
  tools().tabs().recordAs<JsonToolTabState>(firstId)->input = "changed away";
  tools().tabs().recordAs<JsonToolTabState>(firstId)->output = "a result";
  click(chip("标签1"));
  QTRY_EQ(json->input->toPlainText(), "changed away");
  EXPECT_EQ(json->output->toPlainText(), "a result");
  // The new text went into the existing document, which was not replaced.
  EXPECT_EQ(json->input->document(), first.data());

  // Closes the tab in the background; the one on screen must keep its text.
  tools().apply(tools().tabs().closeTab(controller.state(), secondId));
  QTRY_EQ(chipTitles(), QStringList{"标签1"});
  // Polled, because the document may be deleted only after the tab has gone from the bar.
  QTRY_TRUE(second.isNull());
  EXPECT_EQ(json->input->toPlainText(), "changed away");
  json->input->hide();
}
