/*
 * Stores sticky notes as JSON, reads them back with defaults for missing values, and finds a title
 * to show for a note without one.
 */
#include "model/stickies/sticky_note.h"

#include <QStringList>

#include "base/date_time.h"

namespace {

QString readTimestamp(const Json& json, const char* key) {
  const Json* value = jsonField(json, key);
  // A missing or non-text value becomes the current time, while a stored empty text stays empty.
  return value && value->is_string() ? fromJsonString(*value).trimmed() : currentTimestamp();
}

// Counts a surrogate pair as one character, so the cut never splits it: two characters of "a😀b"
// take three UTF-16 units. A shorter text is returned whole.
QString firstCodePoints(const QString& text, int count) {
  qsizetype end = 0;
  for (int taken = 0; taken < count && end < text.size(); ++taken) {
    const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
    end += pair ? 2 : 1;
  }
  return text.left(end);
}

}  // namespace

Json StickyNote::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["title"] = ::toJson(title);
  json["text"] = ::toJson(text);
  json["x"] = x;
  json["y"] = y;
  json["width"] = width;
  json["height"] = height;
  json["zIndex"] = zIndex;
  json["checked"] = checked;
  json["createdAt"] = ::toJson(createdAt);
  json["updatedAt"] = ::toJson(updatedAt);
  return json;
}

StickyNote StickyNote::fromJson(const Json& json) {
  StickyNote note;
  note.id = readJsonTrimmed(json, "id");
  note.title = readJsonString(json, "title");
  note.text = readJsonString(json, "text");
  note.x = readJsonDouble(json, "x", 0);
  note.y = readJsonDouble(json, "y", 0);
  note.width = readJsonDouble(json, "width", kDefaultWidth);
  note.height = readJsonDouble(json, "height", kDefaultHeight);
  note.zIndex = readJsonInt(json, "zIndex", 0);
  note.checked = readJsonBool(json, "checked", false);
  note.createdAt = readTimestamp(json, "createdAt");
  note.updatedAt = readTimestamp(json, "updatedAt");
  return note;
}

QString stickyResolvedTitle(const StickyNote& note) {
  const QString title = note.title.trimmed();
  if (!title.isEmpty()) {
    return title;
  }
  QString text = note.text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (const QString& line : text.split(u'\n')) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) {
      // Blanks are collapsed before the cut so that they don't use up the 12 characters: "Buy
      // milk and bread" gives "Buy milk and".
      return firstCodePoints(trimmed.simplified(), 12);
    }
  }
  // Reached when title and text are both blank; the caller gets a null text.
  return QString();
}
