/*
 * Lays out the request form and carries a request from its fields to a job, then to the tab's
 * record and the screen. The text fields and the chosen method belong to HttpToolEditors; the card
 * adds the method box and the buttons. Sending copies the fields, checks the URL and starts the
 * job, whose callback updates the sending tab's record, and the editors only if that tab is still
 * loaded. Clearing and filling in the example write record and editors side by side, because both
 * hold the same values. Each of these paths ends by scheduling a save.
 */
#include "features/it_tools/tools/http/presentation/http_tool_card.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/diagnostics/diagnostic_log.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "features/it_tools/domain/it_tool_tab_model.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tool_field_parts.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/it_tools/tools/http/presentation/http_tool_editors.h"

namespace {

const ItToolCardRegistration httpToolCardRegistration(
    "tool-http", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) -> ItToolCard* {
      return new HttpToolCard(services, tools, parent);
    });

}  // namespace

// editors_ is fetched in the initialiser list because the constructor body places its widgets
// straight into the layouts.
HttpToolCard::HttpToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : ItToolFramedCard(services, tools, QStringLiteral("tool-http"), parent),
      editors_(tools.editorsAs<HttpToolEditors>(QStringLiteral("tool-http"))) {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  method_ = new QComboBox;
  method_->addItems(httpToolMethods());
  method_->setFixedWidth(120);
  row->addWidget(itToolLabelledField(QStringLiteral("Method"), method_), 0, Qt::AlignBottom);
  editors_->url->setPlaceholderText(QStringLiteral("https://api.example.com/v1/users"));
  row->addWidget(itToolLabelledField(QStringLiteral("URL"), editors_->url), 1);
  send_ = makeItToolButton(QStringLiteral("发送"), ItToolButtonStyle::filled);
  send_->setIcon(glyphIcon(QStringLiteral("send"), Qt::white, 16));
  row->addWidget(send_, 0, Qt::AlignBottom);
  body()->addLayout(row);

  auto* actionsBox = new QWidget;
  auto* actions = new FlowLayout(8, 8, actionsBox);
  actions->setContentsMargins(0, 0, 0, 0);
  fill_ = makeItToolButton(QStringLiteral("使用示例"), ItToolButtonStyle::outlined);
  fill_->setIcon(glyphIcon(QStringLiteral("integration_instructions"), QColor(AppColors::seed), 16));
  clear_ = makeItToolButton(QStringLiteral("清空"), ItToolButtonStyle::text);
  clear_->setIcon(glyphIcon(QStringLiteral("clear_all"), QColor(AppColors::seed), 16));
  actions->addWidget(fill_);
  actions->addWidget(clear_);
  body()->addWidget(actionsBox);
  body()->addWidget(itToolNote(QStringLiteral("默认超时 8 秒，响应头里的敏感字段会自动隐藏。")));
  body()->addWidget(errorBox());

  editors_->headers->setPlaceholderText(QStringLiteral("Header-Name: value"));
  editors_->body->setPlaceholderText(QStringLiteral("{\"hello\":\"world\"}"));
  auto* inputs = new QHBoxLayout;
  inputs->setSpacing(10);
  inputs->addWidget(new SectionCard(QStringLiteral("Headers"), editors_->headers, true), 1);
  inputs->addWidget(new SectionCard(QStringLiteral("Body"), editors_->body, true), 1);
  // Stretch 2 here against 3 for the response splits the spare height about 40 to 60.
  body()->addLayout(inputs, 2);
  makeItToolResultField(editors_->response, true);
  body()->addWidget(new SectionCard(QStringLiteral("响应"), editors_->response, true), 3);
  setRunButton(send_);

  // activated fires only when the user picks an item, not on setCurrentIndex. showShownValues can
  // therefore move the box without coming back through chooseMethod and scheduling a save.
  connect(method_, &QComboBox::activated, this, [this](int index) { chooseMethod(method_->itemText(index)); });
  connect(send_, &QPushButton::clicked, this, &HttpToolCard::send);
  connect(fill_, &QPushButton::clicked, this, &HttpToolCard::fillFromTemplate);
  connect(clear_, &QPushButton::clicked, this, &HttpToolCard::clearSession);
  connect(editors_, &ItToolEditors::shownValuesChanged, this, &HttpToolCard::showShownValues);
  // The button text follows the job runner rather than the click, so it also returns to its idle
  // wording when the job ends by itself.
  connect(&tools.jobs(), &ItToolJobRunner::busyChanged, this, [this] {
    setItToolRunButtonText(send_, this->tools().jobs().isBusy(jobKey()), QStringLiteral("发送"), QStringLiteral("请求中"));
  });
  // Fills the method box, error box and placeholder once, before any signal or sync has arrived.
  showShownValues();
}

void HttpToolCard::sync(const ItToolCardContext& context) {
  syncFrame(context);
  showShownValues();
}

// Copies the values that are not text fields from the editors to the widgets. editors_->method is
// a plain string that announces no change, so code that assigns it has to call this afterwards.
void HttpToolCard::showShownValues() {
  const int index = method_->findText(editors_->method);
  if (index >= 0) {
    method_->setCurrentIndex(index);
  } else {
    // A stored method that is none of the five still shows as stored.
    method_->setPlaceholderText(editors_->method);
    method_->setCurrentIndex(-1);
  }
  errorBox()->setMessage(editors_->shownError());
  // A placeholder is visible only while the field is empty, so the result label disappears as soon
  // as there is a response.
  editors_->response->setPlaceholderText(editors_->shownResultLabel());
}

void HttpToolCard::chooseMethod(const QString& method) {
  editors_->method = method;
  // The cast gives null when the tab has no record or one of another class. The choice then lives
  // in the editors alone, which is where send() reads it.
  if (auto record = std::dynamic_pointer_cast<HttpToolTabState>(tools().tabs().record(shownTabId()))) record->method = method;
  tools().scheduleSave();
}

void HttpToolCard::send() {
  const QString tabId = shownTabId();
  const ItToolTabEntry* tab = tools().tabs().tab(tabId);
  // jobKey() is the same for all tabs, so a request running for one tab also blocks sending from
  // another.
  if (!tab || tools().jobs().isBusy(jobKey())) return;
  auto record = std::dynamic_pointer_cast<HttpToolTabState>(tools().tabs().ensureRecord(*tab, services().controller().state()));
  if (!record) return;
  const HttpRequestInput input{editors_->method, editors_->url->text().trimmed(), editors_->headers->toPlainText(),
                               editors_->body->toPlainText()};
  // A refused URL starts no job and adds no run. The reason goes to both the record and the
  // editors, and the earlier response stays.
  if (const std::optional<QString> rejection = httpUrlRejection(input.url)) {
    record->error = *rejection;
    record->resultLabel = QStringLiteral("未运行");
    editors_->setShownError(record->error);
    tools().scheduleSave();
    return;
  }
  editors_->setShownError(std::nullopt);

  // The card can be destroyed while the request runs. The QPointer then turns null and the
  // callback returns before touching anything, while the captured shared_ptr keeps the record
  // itself alive.
  QPointer<HttpToolCard> self(this);
  const HttpRequestEnv env = env_;
  // sendHttpRequest takes input and env by value, so the coroutine owns its copies and later edits
  // to the fields cannot reach a running request.
  tools().jobs().startTask<HttpResponseResult>(
      jobKey(), tabId, [input, env](ItToolStopToken stop) { return sendHttpRequest(input, env, std::move(stop)); },
      [self, record, tabId, input](ItToolJobOutcome<HttpResponseResult> outcome) {
        if (!self) return;
        HttpToolEditors* editors = self->editors_;
        // The user may have switched tabs meanwhile. The record is updated either way, but the
        // editors only while they still hold the sending tab.
        const bool shown = editors->loadedTabId() == tabId;
        const QString host = httpRunHost(input.url);
        if (outcome.value) {
          // Stores the request as it was sent, so that it belongs to the response saved beside it.
          record->method = input.method;
          record->url = input.url;
          record->headers = input.headers;
          record->body = input.body;
          record->response = outcome.value->response;
          record->error.reset();
          // The status is not judged here: a result with 404 after 35 ms is kept as "HTTP 404 · 35
          // ms" with no error.
          record->resultLabel = QStringLiteral("HTTP %1 · %2 ms").arg(outcome.value->status).arg(outcome.value->milliseconds);
          record->addRun({currentTimestamp(), QStringLiteral("http %1").arg(outcome.value->status),
                          QStringLiteral("%1 %2 · %3 ms").arg(input.method, host).arg(outcome.value->milliseconds)});
          if (shown) {
            editors->showEditorText(editors->response, record->response);
            // Shows a long response from its first line.
            editors->response->moveCursor(QTextCursor::Start);
            editors->setShownResultLabel(record->resultLabel);
          }
        } else {
          // The outcome carries its error as text, so a timeout is recognised by comparing with
          // the constant HttpRequestTimeout is built from. The raw text is compared, before
          // scrubbing could alter it.
          const bool timedOut = outcome.error == QString::fromUtf8(kHttpTimeoutText);
          // Never the URL's password, a header or the body: the method, the host and the error.
          const QString error = scrubHttpPassword(outcome.error, input.url);
          record->error = error;
          record->resultLabel = timedOut ? QStringLiteral("请求超时") : QStringLiteral("请求失败");
          DiagnosticLog::error(QStringLiteral("it_tools.http_request"), input.method + u' ' + host + QStringLiteral(": ") + error);
          if (shown) editors->setShownError(record->error);
        }
        self->tools().scheduleSave();
      });
}

// Resets the fields, error and label but leaves the record's list of runs alone.
void HttpToolCard::clearSession() {
  const ItToolTabEntry* tab = tools().tabs().tab(shownTabId());
  if (!tab) return;
  auto record = std::dynamic_pointer_cast<HttpToolTabState>(tools().tabs().ensureRecord(*tab, services().controller().state()));
  if (!record) return;
  record->method = QStringLiteral("GET");
  record->url.clear();
  record->headers.clear();
  record->body.clear();
  record->response.clear();
  record->error.reset();
  record->resultLabel = QStringLiteral("已清空");
  editors_->method = record->method;
  editors_->url->clear();
  editors_->headers->clear();
  editors_->body->clear();
  editors_->response->clear();
  editors_->setShownError(std::nullopt);
  editors_->setShownResultLabel(record->resultLabel);
  // Needed for the method box, which does not follow the assignment to editors_->method.
  showShownValues();
  tools().scheduleSave();
  services().showPlanMessage(QStringLiteral("已清空 HTTP 工作台。"));
}

void HttpToolCard::fillFromTemplate() {
  const ItToolTabEntry* tab = tools().tabs().tab(shownTabId());
  if (!tab) return;
  const WorkspaceState& state = services().controller().state();
  const ITToolItem* tool = itToolDefinitionById(state, QStringLiteral("tool-http"));
  auto record = std::dynamic_pointer_cast<HttpToolTabState>(tools().tabs().ensureRecord(*tab, state));
  if (!record || !tool) return;
  const HttpTemplateFill fill = parseHttpTemplate(tool->templateText);
  // Without a recognised method in the template the record keeps its current one. URL, headers and
  // body are replaced even by empty text.
  if (fill.method) record->method = *fill.method;
  record->url = fill.url;
  record->headers = fill.headers;
  record->body = fill.body;
  record->response.clear();
  record->error.reset();
  record->resultLabel = QStringLiteral("已填入示例");
  editors_->method = record->method;
  editors_->url->setText(fill.url);
  editors_->headers->setPlainText(fill.headers);
  // setPlainText leaves the cursor at the start; moving it lets typing continue after the example.
  editors_->headers->moveCursor(QTextCursor::End);
  editors_->body->setPlainText(fill.body);
  editors_->body->moveCursor(QTextCursor::End);
  editors_->response->clear();
  editors_->setShownError(std::nullopt);
  editors_->setShownResultLabel(record->resultLabel);
  showShownValues();
  tools().scheduleSave();
  services().showPlanMessage(QStringLiteral("已填入示例请求。"));
}
