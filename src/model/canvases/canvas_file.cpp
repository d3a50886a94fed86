/*
 * Converts canvas records to and from JSON and builds the blank scene. A record read by fromJson
 * holds a scene even if the input had no usable one. A record filled in by hand may hold none, and
 * toJson covers that case by going through sceneJson.
 */
#include "model/canvases/canvas_file.h"

Json createEmptyCanvasScene(const QString& name) {
  Json scene = Json::object();
  scene["type"] = "excalidraw";
  scene["version"] = 2;
  scene["source"] = ::toJson(canvasSceneSource());
  scene["name"] = ::toJson(name);
  scene["elements"] = Json::array();
  Json appState = Json::object();
  appState["viewBackgroundColor"] = "#ffffff";
  appState["gridSize"] = nullptr;
  scene["appState"] = std::move(appState);
  scene["files"] = Json::object();
  return scene;
}

const Json& CanvasFile::sceneJson() const {
  // The static object outlives the call, so the fallback can be returned by reference just like a
  // held scene.
  static const Json empty = Json::object();
  return scene ? *scene : empty;
}

Json CanvasFile::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["name"] = ::toJson(name);
  json["relativePath"] = ::toJson(relativePath);
  json["fileName"] = ::toJson(fileName);
  json["updatedAt"] = ::toJson(updatedAt);
  json["lastOpenedAt"] = ::toJson(lastOpenedAt);
  json["elementCount"] = elementCount;
  json["scene"] = sceneJson();
  return json;
}

CanvasFile CanvasFile::fromJson(const Json& json) {
  CanvasFile canvas;
  canvas.id = readJsonString(json, "id");
  canvas.name = readJsonString(json, "name");
  canvas.relativePath = readJsonString(json, "relativePath");
  canvas.fileName = readJsonString(json, "fileName");
  canvas.updatedAt = readJsonString(json, "updatedAt");
  canvas.lastOpenedAt = readJsonString(json, "lastOpenedAt");
  canvas.elementCount = readJsonInt(json, "elementCount", 0);
  const Json* scene = jsonField(json, "scene");
  // The scene is copied into an object of its own, so the record does not depend on how long the
  // input lives.
  if (scene && scene->is_object()) {
    canvas.scene = std::make_shared<const Json>(*scene);
  } else {
    const Json* name = jsonField(json, "name");
    // A stored name of "" is still a string, so the scene's name is then empty too, not "Canvas".
    const QString sceneName = name && name->is_string() ? canvas.name : QStringLiteral("Canvas");
    canvas.scene = std::make_shared<const Json>(createEmptyCanvasScene(sceneName));
  }
  return canvas;
}
