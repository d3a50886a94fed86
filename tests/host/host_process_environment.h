#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment for starting the real program in a test: its own home and runtime folder
// (so it never meets the user's running program), and the X server when there is one.
inline QProcessEnvironment hostProcessEnvironment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_RUNTIME_DIR", home);
  if (env.value("DISPLAY").isEmpty()) {
    env.insert("QT_QPA_PLATFORM", "offscreen");
  } else {
    env.remove("QT_QPA_PLATFORM");
  }
  return env;
}
