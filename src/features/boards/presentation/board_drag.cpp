/*
 * Packs a dragged board, task or workspace row into a JSON payload and reads it back at the drop
 * target. The three encoders share encode, which adds the grab offset and a token of the source
 * window; the three decoders share decode, which checks format, shape and token before they look
 * at the item itself. runBoardDrag then hands the data and an image, such as boardDragPixmap
 * makes, to a QDrag or to the runner set in its place.
 */
#include "features/boards/presentation/board_drag.h"

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QUuid>
#include <QWidget>

namespace {

const QString kBoardMime = QStringLiteral("application/x-verdalis-board");
const QString kTaskMime = QStringLiteral("application/x-verdalis-task");
const QString kRowMime = QStringLiteral("application/x-verdalis-workspace-row");
constexpr char kWindowTokenProperty[] = "verdalisDragToken";

// Empty until setBoardDragRunner fills it, and empty means a real QDrag. The static is built on
// the first call, so it is ready however early it is asked for.
BoardDragRunner& runnerSlot() {
  static BoardDragRunner runner;
  return runner;
}

// A random token per window: the payload names it, so only the window that started a drag
// takes its drop.
QString windowToken(const QWidget* window) {
  if (!window) {
    return {};
  }
  // The top-level window holds the token, so a card and the view it is dropped on share it. The
  // cast is needed because the token is made on first use, even when a decoder asks with a const
  // widget.
  auto* top = const_cast<QWidget*>(window->window());
  QVariant token = top->property(kWindowTokenProperty);
  if (!token.isValid()) {
    token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    top->setProperty(kWindowTokenProperty, token);
  }
  return token.toString();
}

QMimeData* encode(const QString& type, const QWidget* window, const QPoint& grabOffset, Json item) {
  Json payload = Json::object();
  payload["window"] = windowToken(window).toStdString();
  payload["grabX"] = grabOffset.x();
  payload["grabY"] = grabOffset.y();
  payload["item"] = std::move(item);
  auto* data = new QMimeData;
  data->setData(type, QByteArray::fromStdString(payload.dump()));
  return data;
}

// The item and grab offset of a payload from this window; none for anything else.
std::optional<std::pair<Json, QPoint>> decode(const QString& type, const QMimeData* data, const QWidget* window) {
  if (!data || !window || !data->hasFormat(type)) {
    return std::nullopt;
  }
  // The false turns exceptions off: broken text gives a discarded value, which the object test
  // below refuses.
  const Json payload = Json::parse(data->data(type).toStdString(), nullptr, false);
  // The object test has to come first, as value() throws on other JSON types. A missing key reads
  // as null and so fails its type test just like a wrong type.
  if (!payload.is_object() || !payload.contains("item") || !payload.value("window", Json()).is_string() ||
      !payload.value("grabX", Json()).is_number_integer() || !payload.value("grabY", Json()).is_number_integer()) {
    return std::nullopt;
  }
  if (QString::fromStdString(payload["window"].get<std::string>()) != windowToken(window)) {
    return std::nullopt;
  }
  return std::pair{payload["item"], QPoint(payload["grabX"].get<int>(), payload["grabY"].get<int>())};
}

// The argument must be an object. A missing or non-text value reads as an empty string and does
// not refuse the drag here; the lanes view itself turns down a board without a workspaceId and a
// task without a boardId.
QString textOf(const Json& json, const char* key) {
  const Json value = json.value(key, Json());
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace

QMimeData* encodeBoardDrag(const DraggedBoardData& item, const QWidget* window, const QPoint& grabOffset) {
  return encode(kBoardMime, window, grabOffset,
                Json{{"workspaceId", item.workspaceId.toStdString()}, {"board", item.board.toJson()}});
}

QMimeData* encodeTaskDrag(const DraggedTask& item, const QWidget* window, const QPoint& grabOffset) {
  Json json{{"workspaceId", item.workspaceId.toStdString()},
            {"boardId", item.boardId.toStdString()},
            {"task", item.task.toJson()}};
  // No index is written as null, which decodeTaskDrag reads back as none, so index 0 stays
  // distinct from no index.
  json["sourceIndex"] = item.sourceIndex ? Json(*item.sourceIndex) : Json();
  return encode(kTaskMime, window, grabOffset, std::move(json));
}

QMimeData* encodeWorkspaceRowDrag(const DraggedWorkspaceRow& item, const QWidget* window, const QPoint& grabOffset) {
  return encode(kRowMime, window, grabOffset,
                Json{{"workspaceId", item.workspaceId.toStdString()}, {"index", item.index}});
}

std::optional<BoardDragPayload<DraggedBoardData>> decodeBoardDrag(const QMimeData* data, const QWidget* window) {
  const auto found = decode(kBoardMime, data, window);
  // This check has to precede the read: the const operator[] used below has undefined behaviour on
  // a missing key. A missing board reaches canReadJson as null.
  if (!found || !found->first.is_object() || !TaskBoard::canReadJson(found->first.value("board", Json()))) {
    return std::nullopt;
  }
  return BoardDragPayload<DraggedBoardData>{
      {textOf(found->first, "workspaceId"), TaskBoard::fromJson(found->first["board"])}, found->second};
}

std::optional<BoardDragPayload<DraggedTask>> decodeTaskDrag(const QMimeData* data, const QWidget* window) {
  const auto found = decode(kTaskMime, data, window);
  if (!found || !found->first.is_object() || !TaskItem::canReadJson(found->first.value("task", Json()))) {
    return std::nullopt;
  }
  const Json& item = found->first;
  const Json index = item.value("sourceIndex", Json());
  return BoardDragPayload<DraggedTask>{{textOf(item, "workspaceId"), textOf(item, "boardId"),
                                        TaskItem::fromJson(item["task"]),
                                        index.is_number_integer() ? std::optional<int>(index.get<int>())
                                                                  : std::nullopt},
                                       found->second};
}

std::optional<BoardDragPayload<DraggedWorkspaceRow>> decodeWorkspaceRowDrag(const QMimeData* data,
                                                                            const QWidget* window) {
  const auto found = decode(kRowMime, data, window);
  if (!found || !found->first.is_object() || !found->first.value("index", Json()).is_number_integer()) {
    return std::nullopt;
  }
  return BoardDragPayload<DraggedWorkspaceRow>{
      {textOf(found->first, "workspaceId"), found->first["index"].get<int>()}, found->second};
}

QPixmap boardDragPixmap(QWidget* widget, int width, double opacity) {
  const QPixmap grabbed = widget->grab();
  // A width of 0 or less keeps the grabbed size. The height follows in proportion: 400 by 200 at
  // width 200 becomes 200 by 100.
  const QPixmap scaled = width > 0 && grabbed.width() > 0 && grabbed.width() != width
                             ? grabbed.scaledToWidth(width, Qt::SmoothTransformation)
                             : grabbed;
  QPixmap image(scaled.size());
  // The ratio has to match before painting, or the copy would come out at another scale on a
  // high-density screen. The fill is needed because a new pixmap starts with undefined content.
  image.setDevicePixelRatio(scaled.devicePixelRatio());
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setOpacity(opacity);
  painter.drawPixmap(0, 0, scaled);
  return image;
}

void runBoardDrag(QWidget* source, QMimeData* data, const QPixmap& image, const QPoint& hotSpot) {
  if (const BoardDragRunner& runner = runnerSlot()) {
    runner(source, data, image, hotSpot);
    return;
  }
  // No delete follows: QDrag takes over the data, and Qt disposes of the drag object after exec.
  // exec blocks, so a drop inside this program has been handled when it returns.
  auto* drag = new QDrag(source);
  drag->setMimeData(data);
  drag->setPixmap(image);
  drag->setHotSpot(hotSpot);
  drag->exec(Qt::MoveAction);
}

void setBoardDragRunner(BoardDragRunner runner) { runnerSlot() = std::move(runner); }
