#pragma once

#include <QString>
#include <memory>

#include "base/json_value.h"

// A scene object in the drawing format. Shared and never modified once a record holds it: a
// change makes a new object, so copying a record never copies a scene.
using CanvasScene = std::shared_ptr<const Json>;

// The address every scene without a source of its own gets.
inline QString canvasSceneSource() { return QStringLiteral("https://excalidraw.com"); }

// A new scene: type, version 2, source, name, no elements, a white background, no files.
Json createEmptyCanvasScene(const QString& name);

// One canvas: a scene file with its sidecar under its space's folder.
struct CanvasFile {
  QString id;
  QString name;
  QString relativePath;  // "/"-separated, from the data root; empty until written and read back
  QString fileName;
  QString updatedAt;
  QString lastOpenedAt;  // empty when never opened
  qint64 elementCount = 0;
  CanvasScene scene;

  // The held scene, or an empty object when none is held.
  const Json& sceneJson() const;

  Json toJson() const;
  // Lenient; a missing or non-object scene becomes the empty scene named after the canvas
  // ("Canvas" when the name is missing).
  static CanvasFile fromJson(const Json& json);
};
