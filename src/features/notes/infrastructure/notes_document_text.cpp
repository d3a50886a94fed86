#include "features/notes/infrastructure/notes_document_text.h"

QString blocksDocumentText(const Json& blocks) {
  Json document = Json::object();
  document["format"] = "blocks_v1";
  document["version"] = 1;
  document["blocks"] = blocks;
  return QString::fromStdString(dumpJson(document));
}

Json headingBlockJson(const QString& id, const QString& text) {
  Json block = Json::object();
  block["id"] = toJson(id);
  block["type"] = "heading";
  block["level"] = 1;
  block["text"] = toJson(text);
  return block;
}

Json paragraphBlockJson(const QString& id, const QString& text) {
  Json block = Json::object();
  block["id"] = toJson(id);
  block["type"] = "paragraph";
  Json delta = Json::array();
  if (!text.isEmpty()) {
    delta.push_back(Json{{"insert", text.toStdString()}});
  }
  delta.push_back(Json{{"insert", "\n"}});
  block["delta"] = delta;
  return block;
}
