#include "platform/window/trackbar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <algorithm>

#include "platform/window/procedure.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

constexpr int FirstRepeatMs = 500;
constexpr int RepeatMs = 100;

// The navigation keys and their codes; -1 for any other key.
int KeyCode(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: return TB_LINEUP;
    case Qt::Key_Right:
    case Qt::Key_Down: return TB_LINEDOWN;
    case Qt::Key_PageUp: return TB_PAGEUP;
    case Qt::Key_PageDown: return TB_PAGEDOWN;
    case Qt::Key_Home: return TB_TOP;
    case Qt::Key_End: return TB_BOTTOM;
    default: return -1;
  }
}

}  // namespace

Trackbar::Trackbar(HWND handle, DWORD style, QWidget* parent)
    : QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent),
      handle_(handle),
      style_(style) {
  setRange(0, 100);
  setInvertedAppearance(orientation() == Qt::Vertical);  // minimum at the top
  setFocusPolicy(Qt::StrongFocus);
  if (style & TBS_NOTICKS) {
    setTickPosition(QSlider::NoTicks);
  } else if (style & TBS_BOTH) {
    setTickPosition(QSlider::TicksBothSides);
  } else if (style & TBS_TOP) {
    setTickPosition(QSlider::TicksAbove);  // also left when vertical
  } else {
    setTickPosition(QSlider::TicksBelow);
  }
  SetTicFrequency(1);
  repeat_.setSingleShot(false);
  connect(&repeat_, &QTimer::timeout, this, [this] {
    repeat_.setInterval(RepeatMs);
    PageStep();
  });
}

void Trackbar::SetRange(int minimum, int maximum) {
  setRange(minimum, std::max(minimum, maximum));
  if (!pageSizeSet_) pageSize_ = std::max(1, (maximum - minimum) / 5);
  SetTicFrequency(ticFrequency_);
}

void Trackbar::SetPosition(int position) { setValue(std::clamp(position, minimum(), maximum())); }

void Trackbar::SetTicFrequency(int frequency) {
  ticFrequency_ = frequency > 0 ? frequency : 1;
  // Without automatic ticks a trackbar marks only its two ends.
  setTickInterval((style_ & TBS_AUTOTICKS) ? ticFrequency_ : std::max(1, maximum() - minimum()));
}

void Trackbar::SetPageSize(int size) {
  pageSize_ = size > 0 ? size : 1;
  pageSizeSet_ = true;
  setPageStep(pageSize_);
}

int Trackbar::Stepped(int delta) const {
  // In 64 bits: a page or line size set by TBM_SETPAGESIZE / TBM_SETLINESIZE may be
  // as large as an int, and the sum must not overflow.
  const long long target = static_cast<long long>(value()) + delta;
  return static_cast<int>(std::clamp<long long>(target, minimum(), maximum()));
}

bool Trackbar::AtEndFor(WORD code) const {
  switch (code) {
    case TB_LINEUP:
    case TB_PAGEUP:
    case TB_TOP: return value() == minimum();
    case TB_LINEDOWN:
    case TB_PAGEDOWN:
    case TB_BOTTOM: return value() == maximum();
    default: return false;
  }
}

void Trackbar::Move(WORD code, int position) {
  // A step toward an end the thumb already sits at is no move: nothing is
  // sent, so that held keys and page clicks cannot pile up notifications.
  if (AtEndFor(code)) return;
  SetPosition(position);
  Notify(code);
}

void Trackbar::Notify(WORD code) {
  const bool thumb = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  const WORD high = thumb ? static_cast<WORD>(value()) : 0;
  NotifyParent(handle_, orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(code, high));
}

void Trackbar::keyPressEvent(QKeyEvent* event) {
  const int code = KeyCode(event->key());
  if (code < 0) {
    event->ignore();
    return;
  }
  int target = value();
  switch (code) {
    case TB_LINEUP: target = Stepped(-lineSize_); break;
    case TB_LINEDOWN: target = Stepped(lineSize_); break;
    case TB_PAGEUP: target = Stepped(-pageSize_); break;
    case TB_PAGEDOWN: target = Stepped(pageSize_); break;
    case TB_TOP: target = minimum(); break;
    case TB_BOTTOM: target = maximum(); break;
    default: break;
  }
  Move(static_cast<WORD>(code), target);
}

void Trackbar::keyReleaseEvent(QKeyEvent* event) {
  if (KeyCode(event->key()) < 0) {
    event->ignore();
    return;
  }
  if (!event->isAutoRepeat()) Notify(TB_ENDTRACK);
}

QRect Trackbar::ThumbRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

int Trackbar::PositionAtPixel(int pixel) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect thumb = ThumbRect();
  const bool horizontal = orientation() == Qt::Horizontal;
  const int length = horizontal ? thumb.width() : thumb.height();
  const int start = horizontal ? groove.x() : groove.y();
  const int end = (horizontal ? groove.right() : groove.bottom()) - length + 1;
  return QStyle::sliderValueFromPosition(minimum(), maximum(), pixel - start, end - start,
                                         option.upsideDown);
}

bool Trackbar::ThumbCovers(int pixel) const {
  const QRect thumb = ThumbRect();
  return orientation() == Qt::Horizontal ? pixel >= thumb.left() && pixel <= thumb.right()
                                         : pixel >= thumb.top() && pixel <= thumb.bottom();
}

void Trackbar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || press_ != Press::None) {
    event->ignore();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QRect thumb = ThumbRect();
  const int pixel = Along(event->position().toPoint());
  if (thumb.contains(event->position().toPoint())) {
    press_ = Press::Thumb;
    dragOffset_ = pixel - Along(thumb.topLeft());
    return;
  }
  press_ = Press::Page;
  pagePixel_ = pixel;
  const int thumbStart = Along(thumb.topLeft());
  QStyleOptionSlider option;
  initStyleOption(&option);
  const bool beforeThumb = pixel < thumbStart;  // screen order
  // upsideDown puts the maximum at the start of the screen axis.
  pageDirection_ = (beforeThumb != option.upsideDown) ? -1 : +1;
  PageStep();
  repeat_.start(FirstRepeatMs);
}

void Trackbar::PageStep() {
  if (press_ != Press::Page || ThumbCovers(pagePixel_)) {
    repeat_.stop();
    return;
  }
  Move(pageDirection_ < 0 ? TB_PAGEUP : TB_PAGEDOWN, Stepped(pageDirection_ < 0 ? -pageSize_ : pageSize_));
}

void Trackbar::mouseMoveEvent(QMouseEvent* event) {
  if (press_ != Press::Thumb) {
    event->ignore();
    return;
  }
  const int position = PositionAtPixel(Along(event->position().toPoint()) - dragOffset_);
  if (position == value()) return;
  Move(TB_THUMBTRACK, position);
}

void Trackbar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || press_ == Press::None) {
    event->ignore();
    return;
  }
  const Press press = press_;
  press_ = Press::None;
  repeat_.stop();
  if (press == Press::Thumb) Notify(TB_THUMBPOSITION);
  Notify(TB_ENDTRACK);
}

void Trackbar::wheelEvent(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  wheelRest_ += angle.y() != 0 ? angle.y() : angle.x();
  int steps = wheelRest_ / 120;
  if (steps == 0) return;
  wheelRest_ -= steps * 120;
  for (; steps > 0; --steps) Move(TB_LINEUP, Stepped(-lineSize_));
  for (; steps < 0; ++steps) Move(TB_LINEDOWN, Stepped(lineSize_));
  Notify(TB_ENDTRACK);
}

}  // namespace platform::window
