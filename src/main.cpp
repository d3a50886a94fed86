#include "main.h"

#include <QMainWindow>
#include <QWidget>

void verdalisAppMain(QMainWindow* window) {
  auto* frame = new QWidget(window);
  frame->setObjectName(QStringLiteral("verdalisFrame"));
  window->setCentralWidget(frame);
}
