#pragma once

#include "features/it_tools/presentation/it_tool_framed_card.h"
#include "features/it_tools/tools/port/port_probe.h"

class PortToolEditors;
class QPushButton;

// The "tool-port" card: TCP / UDP chips, host and port, the run button, the note, the error
// box and the report. One probe of the tool runs at a time, whichever tab started it; its
// result goes to that tab.
class PortToolCard : public ItToolFramedCard {
  Q_OBJECT
 public:
  PortToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);
  void sync(const ItToolCardContext& context) override;

  // Tests hand in their own resolver, sockets and timers.
  void setProbeEnv(PortProbeEnv env) { env_ = std::move(env); }
  QPushButton* runButton() const { return run_; }
  QPushButton* tcpChip() const { return tcp_; }
  QPushButton* udpChip() const { return udp_; }

 protected:
  QString jobKey() const override { return QStringLiteral("tool-port"); }

 private:
  void setProtocol(const QString& protocol);
  void runProbe();
  void showShownValues();

  PortToolEditors* editors_;
  PortProbeEnv env_;
  QPushButton* tcp_ = nullptr;
  QPushButton* udp_ = nullptr;
  QPushButton* run_ = nullptr;
};
