/*
 * Shows one canvas at a time in an editor page inside a platform view, with a loading layer and an
 * error layer stacked over it. Construction renders the page's HTML and creates the view; a reload
 * then hands the page over, and the page's "ready" message opens the way for scenes. Scenes go out
 * as "setScene" calls and come back as "sceneChanged" messages or as the answer to a flush. A tag
 * counted up per canvas ties late reports and answers to the canvas they belong to. Work continues
 * in detached coroutines, so code after an await checks that the widget still exists before
 * touching it.
 */
#include "features/canvases/presentation/canvas_editor_host.h"

#include <QFuture>
#include <QLabel>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "app/shell/app_style_sheet.h"
#include <qcoro/qcorofuture.h>

#include "base/exception_text.h"
#include "app/diagnostics/detached_task.h"
#include "app/platform/host_views.h"
#include "app/shell/app_theme.h"
#include "features/canvases/infrastructure/canvas_host_page.h"

namespace {

const QString kViewType = QStringLiteral("orvik.canvas.macos");
// The editor page's own background, so the layers do not flash another colour.
constexpr QRgb kPageBackground = AppColors::white;
constexpr int kErrorColumnWidth = 520;

// The text form of a message's "message" field.
QString messageText(const Json& message) {
  // On JSON that is not an object, find gives end(), so such a message also ends as "Unknown
  // error".
  const auto found = message.find("message");
  if (found == message.end() || found->is_null()) {
    return QStringLiteral("Unknown error");
  }
  if (found->is_string()) {
    return QString::fromStdString(found->get<std::string>());
  }
  // Invalid UTF-8 would make a strict dump throw; here it is replaced. A message of {"code":3} is
  // shown as that JSON text.
  return QString::fromStdString(found->dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

// An opaque layer in the page's colour with a turning arc in its middle.
class CanvasLoadingLayer : public QWidget {
 public:
  explicit CanvasLoadingLayer(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Loading"));
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
      // 6 degrees per tick makes 60 ticks a turn, at 16 ms each about one second.
      angle_ = (angle_ + 6) % 360;
      update();
    });
  }

 protected:
  // The timer runs only while the layer is visible, so rebuild() starts and stops the animation
  // through setVisible.
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kPageBackground));
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
    painter.setPen(QPen(QColor::fromRgba(AppColors::seed), 4, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The negated start makes
    // the arc turn clockwise: angle_ 6 starts at -96, and the span of 270 degrees is 4320.
    painter.drawArc(ring, -angle_ * 16, 270 * 16);
  }

 private:
  QTimer timer_;
  int angle_ = 0;
};

namespace {
// How many canvases back a late report of the page is still handed to its canvas's owner.
constexpr qint64 kOwnersKept = 8;
}  // namespace

// Builds both layers before any page work starts, because fail() and rebuild() use them without a
// null check. The first canvas is entered in owners_ here, so its reports find their callback. No
// channel exists until createView(), and scenes set before then are only stored.
CanvasEditorHost::CanvasEditorHost(QString canvasId, CanvasScene scene, SceneChanged onSceneChanged, QWidget* parent)
    : QWidget(parent), canvasId_(std::move(canvasId)), scene_(std::move(scene)), onSceneChanged_(std::move(onSceneChanged)) {
  setObjectName(canvasId_ + QStringLiteral("-mac-host"));
  owners_[sceneTag_] = {canvasId_, onSceneChanged_};
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor::fromRgba(kPageBackground));
  setPalette(background);

  loadingLayer_ = new CanvasLoadingLayer(this);

  errorLayer_ = new QScrollArea(this);
  errorLayer_->setObjectName(QStringLiteral("canvasHostError"));
  errorLayer_->setFrameShape(QFrame::NoFrame);
  errorLayer_->setWidgetResizable(true);
  errorLayer_->setAutoFillBackground(true);
  errorLayer_->setPalette(background);
  auto* errorPage = new QWidget(errorLayer_);
  errorPage->setAutoFillBackground(true);
  errorPage->setPalette(background);
  auto* outer = new QVBoxLayout(errorPage);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->addStretch(1);
  auto* column = new QWidget(errorPage);
  column->setMaximumWidth(kErrorColumnWidth);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(12);
  errorLabel_ = new QLabel(column);
  errorLabel_->setObjectName(QStringLiteral("canvasHostErrorText"));
  errorLabel_->setAlignment(Qt::AlignCenter);
  errorLabel_->setWordWrap(true);
  // Error texts come from exceptions and from the page, so they are shown literally and not read
  // as markup.
  errorLabel_->setTextFormat(Qt::PlainText);
  errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setTextStyle(errorLabel_, 14);
  columnLayout->addWidget(errorLabel_);
  reloadButton_ = new QPushButton(glyphIcon(QStringLiteral("refresh"), Qt::white, 18), QStringLiteral("Reload Canvas Host"),
                                  column);
  reloadButton_->setObjectName(QStringLiteral("canvasHostReload"));
  reloadButton_->setAccessibleName(reloadButton_->text());
  reloadButton_->setCursor(Qt::PointingHandCursor);
  reloadButton_->setProperty("hover", QStringLiteral("dark"));
  setButtonPadding(reloadButton_, 8, 18);
  setStyleRole(reloadButton_, QStringLiteral("accent"));
  connect(reloadButton_, &QPushButton::clicked, this, &CanvasEditorHost::reloadHost);
  columnLayout->addWidget(reloadButton_, 0, Qt::AlignHCenter);
  outer->addWidget(column, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  errorLayer_->setWidget(errorPage);

  rebuild();
  startDetached(prepareHost());
}

// Guarded pointers to this object are not cleared yet while this body runs, so disposed_ is set
// first to turn away coroutines that resume now. The empty handler then replaces the one
// registered for the channel.
CanvasEditorHost::~CanvasEditorHost() {
  disposed_ = true;
  if (!channel_.isEmpty()) {
    HostChannels::shared().setLibraryHandler(channel_, {});
  }
}

// Before the page is ready the scene is only stored; the "ready" message sends whatever is stored
// by then.
void CanvasEditorHost::setScene(CanvasScene scene) {
  scene_ = std::move(scene);
  if (!ready_) {
    return;
  }
  const QString text = canvasSceneJsonText(scene_ ? *scene_ : Json::object());
  // The page already holds this text, because it reported it or acknowledged it. Sending it again
  // would replace the drawing under the user's hands when an owner passes a reported scene back.
  if (lastSceneJson_ && *lastSceneJson_ == text) {
    return;
  }
  startDetached(sendSceneToWebView(text, sceneTag_));
}

void CanvasEditorHost::showCanvas(QString canvasId, CanvasScene scene, SceneChanged onSceneChanged) {
  canvasId_ = std::move(canvasId);
  scene_ = std::move(scene);
  onSceneChanged_ = std::move(onSceneChanged);
  setObjectName(canvasId_ + QStringLiteral("-mac-host"));
  // The new tag must be in place before anything is sent: from here on, answers and reports with
  // the old tag no longer count as the shown canvas.
  ++sceneTag_;
  owners_[sceneTag_] = {canvasId_, onSceneChanged_};
  // Keeps the current entry and the eight tags before it. With sceneTag_ 10 the bound is 2, so
  // tags 0 and 1 go and 2 to 10 stay.
  owners_.erase(owners_.begin(), owners_.lower_bound(sceneTag_ - kOwnersKept));
  // The remembered text belongs to the previous canvas; kept, it could make setScene skip a send
  // for the new one.
  lastSceneJson_.reset();
  if (ready_) {
    startDetached(sendSceneToWebView(canvasSceneJsonText(scene_ ? *scene_ : Json::object()), sceneTag_));
  }
}

void CanvasEditorHost::reloadHost() { startDetached(runReload()); }

QCoro::Task<QByteArray> CanvasEditorHost::renderHostPage() {
  // The scene is taken before the wait, so a canvas switched meanwhile does not reach this
  // rendering; the send on "ready" delivers the newer one.
  const CanvasScene scene = scene_;
  auto loading = loadCanvasHostPage();
  const CanvasHostPage page = co_await std::move(loading);
  co_return renderCanvasHostPage(page, scene ? *scene : Json::object());
}

// An empty result means either that the host is gone or that the error is already shown. Callers
// must return at once on it, without touching a member.
QCoro::Task<std::optional<QByteArray>> CanvasEditorHost::renderOrShowError() {
  QPointer<CanvasEditorHost> self(this);
  std::exception_ptr failure;
  QByteArray page;
  try {
    auto rendering = renderHostPage();
    page = co_await std::move(rendering);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self.isNull() || self->disposed_) {
    co_return std::nullopt;
  }
  if (failure) {
    fail(QStringLiteral("Failed to load the local canvas host: ") + exceptionText(failure, QStringLiteral("Unknown error")));
    co_return std::nullopt;
  }
  co_return page;
}

QCoro::Task<void> CanvasEditorHost::prepareHost() {
  auto rendering = renderOrShowError();
  std::optional<QByteArray> page = co_await std::move(rendering);
  if (!page) {
    co_return;
  }
  renderedPage_ = std::move(*page);
  errorMessage_.reset();
  rebuild();
  createView();
}

// Needs renderedPage_ to be set, since it is dereferenced here. Ends with a reload, which finds
// the channel set and therefore sends the page to the view instead of creating another.
void CanvasEditorHost::createView() {
  const QVariantMap arguments{{QStringLiteral("html"), QString::fromUtf8(*renderedPage_)},
                              {QStringLiteral("assets"), canvasHostAssetsFolder()}};
  const std::optional<HostView> made = HostViews::shared().create(kViewType, arguments, this);
  if (!made) {
    fail(QStringLiteral("Failed to load the local canvas host: no canvas view is available."));
    return;
  }
  view_ = made->widget;
  // No resize event need follow the creation, so the view gets its size here.
  view_->setGeometry(rect());
  view_->show();
  // The view's id makes the channel its own: id 3 gives "orvik.canvas.macos.3".
  channel_ = QStringLiteral("orvik.canvas.macos.") + QString::number(made->viewId);
  QPointer<CanvasEditorHost> self(this);
  // The handler holds a guarded pointer, so a call that arrives after the widget is gone gets an
  // empty answer.
  HostChannels::shared().setLibraryHandler(channel_, [self](HostMethodCall call) -> QCoro::Task<HostAnswer> {
    if (self.isNull()) {
      co_return HostAnswer::ofValue();
    }
    auto task = self->handleMacMethodCall(std::move(call));
    co_return co_await std::move(task);
  });
  loading_ = true;
  ready_ = false;
  errorMessage_.reset();
  rebuild();
  reloadHost();
}

// Renders the page afresh from the current scene, then sends it to the existing view. While ready_
// is false, new scenes are only stored. A successful call leaves the loading layer up; the page's
// "hostLoaded" or "ready" message takes it down.
QCoro::Task<void> CanvasEditorHost::runReload() {
  QPointer<CanvasEditorHost> self(this);
  loading_ = true;
  ready_ = false;
  errorMessage_.reset();
  rebuild();
  // A page that cannot be read fails here too: the error shows rather than a spinner for ever.
  auto rendering = renderOrShowError();
  std::optional<QByteArray> page = co_await std::move(rendering);
  if (!page) {
    co_return;
  }
  renderedPage_ = std::move(*page);
  if (channel_.isEmpty()) {
    // The first render failed and no view exists yet: make it now.
    if (view_.isNull()) {
      createView();
    }
    co_return;
  }
  const QString channel = channel_;
  const QVariantMap arguments{{QStringLiteral("html"), QString::fromUtf8(*renderedPage_)},
                              {QStringLiteral("assets"), canvasHostAssetsFolder()}};
  std::exception_ptr failure;
  try {
    auto reloading = invokeHostMethod(channel, QStringLiteral("reload"), arguments);
    co_await std::move(reloading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && !self.isNull() && !self->disposed_) {
    fail(QStringLiteral("Canvas host reload failed: ") + exceptionText(failure, QStringLiteral("Unknown error")));
  }
}

QCoro::Task<HostAnswer> CanvasEditorHost::handleMacMethodCall(HostMethodCall call) {
  if (disposed_) {
    co_return HostAnswer::ofValue();
  }
  if (call.method == QLatin1String("message")) {
    handleRawWebMessage(call.arguments ? QVariant(*call.arguments) : call.value);
  }
  co_return HostAnswer::ofValue();
}

void CanvasEditorHost::handleRawWebMessage(const QVariant& argument) {
  const std::optional<Json> message = decodeCanvasHostPayload(argument);
  if (!message) {
    return;
  }
  const auto typeField = message->find("type");
  // A missing type, or one that is not a string, becomes an empty text and matches no branch, so
  // the message is ignored.
  const std::string type =
      typeField != message->end() && typeField->is_string() ? typeField->get<std::string>() : std::string();
  // Takes the loading layer away but leaves ready_ alone: scenes still wait for "ready".
  if (type == "hostLoaded") {
    loading_ = false;
    errorMessage_.reset();
    rebuild();
  } else if (type == "ready") {
    loading_ = false;
    ready_ = true;
    errorMessage_.reset();
    rebuild();
    // Sent even though the page was rendered with a scene, because setScene or showCanvas may have
    // stored a newer one during loading.
    startDetached(sendSceneToWebView(canvasSceneJsonText(scene_ ? *scene_ : Json::object()), sceneTag_));
  } else if (type == "sceneChanged") {
    const auto sceneField = message->find("scene");
    if (sceneField != message->end()) {
      const auto tagField = message->find("tag");
      // A report without an integer tag counts as tag 0, the counterpart of sendSceneToWebView,
      // which sends no tag for 0.
      takeReportedScene(*sceneField,
                        tagField != message->end() && tagField->is_number_integer() ? tagField->get<qint64>() : 0);
    }
  } else if (type == "error") {
    loading_ = false;
    ready_ = false;
    errorMessage_ = messageText(*message);
    rebuild();
  }
}

// Accepts the scene as an object or as JSON text, and drops what does not decode. The tag picks
// the callback, so a late report reaches the canvas it was drawn on and not the one shown now.
void CanvasEditorHost::takeReportedScene(const Json& field, qint64 tag) {
  std::optional<Json> scene;
  if (field.is_object()) {
    scene = field;
  } else if (field.is_string()) {
    scene = decodeCanvasHostPayload(QString::fromStdString(field.get<std::string>()));
  }
  if (!scene) {
    return;
  }
  const auto owner = owners_.find(tag);
  if (owner == owners_.end()) {
    return;  // from a canvas shown too long ago to know
  }
  // A copy, because the callback may switch canvases and so erase this entry from owners_.
  const SceneChanged report = owner->second.second;
  // Recorded before the callback runs, so that an owner calling setScene with the same scene from
  // inside it causes no send.
  if (tag == sceneTag_) {
    lastSceneJson_ = canvasSceneJsonText(*scene);
  }
  if (report) {
    report(*scene);
  }
}

// Asks the page for a drawing it has not reported yet and passes it to the owner before
// completing. Returns at once when no ready page exists.
QCoro::Task<void> CanvasEditorHost::flushPendingScene(int boundMs) {
  if (channel_.isEmpty() || !ready_ || disposed_) {
    co_return;
  }
  // The page may hang: the answer is awaited at most boundMs.
  struct Wait {
    QPromise<void> promise;
    std::optional<HostAnswer> answer;
    // Both the page's answer and the timer call this; the first one wins, and the promise is
    // finished only once.
    void finish(const HostAnswer& given) {
      if (!answer) {
        answer = given;
        promise.finish();
      }
    }
  };
  // The answer is the drawing of the canvas the page shows now, whatever it shows by then.
  const qint64 tag = sceneTag_;
  auto wait = std::make_shared<Wait>();
  wait->promise.start();
  QFuture<void> answered = wait->promise.future();
  // Channel and wait are parameters, not captures: a coroutine keeps its parameters in its frame,
  // while captures would vanish with the lambda object.
  auto asking = [](QString channel, std::shared_ptr<Wait> wait) -> QCoro::Task<void> {
    auto calling = HostChannels::shared().callHost(channel, HostMethodCall{QStringLiteral("takePendingScene"), std::nullopt});
    const HostAnswer answer = co_await std::move(calling);
    wait->finish(answer);
  };
  startDetached(asking(channel_, wait));
  // The timer holds only the shared wait, so it may fire after the host is gone or after the
  // answer came.
  QTimer::singleShot(boundMs, [wait] { wait->finish(HostAnswer::ofValue()); });
  QPointer<CanvasEditorHost> self(this);
  co_await std::move(answered);
  const HostAnswer answer = *wait->answer;
  if (self.isNull() || self->disposed_ || !answer.isValue() || !isHostText(answer.value())) {
    co_return;
  }
  // Wrapped as a JSON string, the text takes the decoding branch of takeReportedScene. The tag
  // from before the wait is used, as showCanvas may have run since.
  self->takeReportedScene(Json(answer.value().toString().toStdString()), tag);
}

QCoro::Task<void> CanvasEditorHost::sendSceneToWebView(QString sceneJson, qint64 tag) {
  if (channel_.isEmpty()) {
    co_return;
  }
  QPointer<CanvasEditorHost> self(this);
  const QString channel = channel_;
  // The page's first canvas goes without a tag: a page loaded with it already has it.
  std::optional<QVariantMap> arguments;
  if (tag != 0) {
    arguments = QVariantMap{{QStringLiteral("tag"), tag}};
  }
  HostMethodCall call{QStringLiteral("setScene"), std::move(arguments), sceneJson};
  auto sending = HostChannels::shared().callHost(channel, std::move(call));
  const HostAnswer answer = co_await std::move(sending);
  if (self.isNull() || self->disposed_) {
    co_return;
  }
  if (answer.isValue()) {
    // Only an answer for the canvas still shown may update the remembered text; showCanvas may
    // have moved on during the wait.
    if (tag == self->sceneTag_) {
      lastSceneJson_ = sceneJson;
    }
    co_return;
  }
  // An answer that is neither a value nor an error means that nothing handled the call.
  const QString reason = answer.isError() ? answer.error().code + u' ' + answer.error().message
                                          : QStringLiteral("No implementation for setScene on channel ") + channel;
  errorMessage_ = QStringLiteral("Failed to send the canvas scene into the host: ") + reason;
  rebuild();
}

// Touches members directly, so coroutines check that the host is alive before calling it.
void CanvasEditorHost::fail(const QString& message) {
  loading_ = false;
  ready_ = false;
  errorMessage_ = message;
  rebuild();
}

// Brings the layers in line with loading_ and errorMessage_; call it after changing either.
// Raising both puts them above the view, which is created later than they are, with the error on
// top.
void CanvasEditorHost::rebuild() {
  loadingLayer_->setVisible(loading_);
  if (errorMessage_) {
    errorLabel_->setText(errorMessage_->isEmpty() ? QStringLiteral("Unknown error") : *errorMessage_);
  }
  errorLayer_->setVisible(errorMessage_.has_value());
  loadingLayer_->raise();
  errorLayer_->raise();
}

// No layout manages these children, so their sizes are set by hand; the view is absent until
// createView() has succeeded.
void CanvasEditorHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QRect area(QPoint(0, 0), event->size());
  if (!view_.isNull()) {
    view_->setGeometry(area);
  }
  loadingLayer_->setGeometry(area);
  errorLayer_->setGeometry(area);
}
