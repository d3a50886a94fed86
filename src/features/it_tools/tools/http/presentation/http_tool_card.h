#pragma once

#include "features/it_tools/presentation/it_tool_framed_card.h"
#include "features/it_tools/tools/http/http_request.h"

class HttpToolEditors;
class QComboBox;
class QPushButton;

// The "tool-http" card: method, URL and send; template and clear; the note and the error box;
// headers and body side by side above the response. One request of the tool runs at a time;
// its result goes to the tab that sent it. Nothing is sent except by the send button.
class HttpToolCard : public ItToolFramedCard {
  Q_OBJECT
 public:
  HttpToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);
  void sync(const ItToolCardContext& context) override;

  // Tests hand in their own timers.
  void setRequestEnv(HttpRequestEnv env) { env_ = std::move(env); }
  QPushButton* sendButton() const { return send_; }
  QPushButton* templateButton() const { return fill_; }
  QPushButton* clearButton() const { return clear_; }
  QComboBox* methodBox() const { return method_; }

 protected:
  QString jobKey() const override { return QStringLiteral("tool-http"); }

 private:
  void chooseMethod(const QString& method);
  void send();
  void clearSession();
  void fillFromTemplate();
  void showShownValues();

  HttpToolEditors* editors_;
  HttpRequestEnv env_;
  QComboBox* method_ = nullptr;
  QPushButton* send_ = nullptr;
  QPushButton* fill_ = nullptr;
  QPushButton* clear_ = nullptr;
};
