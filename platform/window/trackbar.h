// The trackbar control ("msctls_trackbar32") on a QSlider. Every user move is
// handled here, not by QSlider, so that the parent gets the codes a trackbar
// sends, as WM_VSCROLL (vertical) or WM_HSCROLL (horizontal), with LPARAM the
// trackbar's handle, after the thumb has moved:
//   Left/Up TB_LINEUP, Right/Down TB_LINEDOWN, PageUp TB_PAGEUP, PageDown
//   TB_PAGEDOWN, Home TB_TOP, End TB_BOTTOM, then TB_ENDTRACK on key release;
//   a click beside the thumb moves one page toward the click (TB_PAGEUP or
//   TB_PAGEDOWN, repeated while held until the thumb reaches the pointer),
//   then TB_ENDTRACK on release; dragging the thumb TB_THUMBTRACK with the
//   position in the high word, release TB_THUMBPOSITION, then TB_ENDTRACK;
//   a wheel notch TB_LINEUP (away from the user) or TB_LINEDOWN, then
//   TB_ENDTRACK.
// No line, page, top or bottom code is sent while the thumb already sits at
// the end that step goes toward (keys, auto-repeat, page clicks and wheel
// alike); TB_ENDTRACK is still sent on release.
// A vertical trackbar has its minimum at the top. The TBM_* setters send
// nothing and keep the position inside the range. User-interface thread only.
#pragma once

#include <QSlider>
#include <QTimer>

#include "platform/win_types.h"

namespace platform::window {

class Trackbar : public QSlider {
 public:
  Trackbar(HWND handle, DWORD style, QWidget* parent);

  void SetRange(int minimum, int maximum);
  void SetPosition(int position);
  void SetTicFrequency(int frequency);
  void SetPageSize(int size);
  int PageSize() const { return pageSize_; }
  void SetLineSize(int size) { lineSize_ = size > 0 ? size : 1; }
  // The thumb's rectangle in widget pixels.
  QRect ThumbRect() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  enum class Press { None, Thumb, Page };
  // The position `delta` away from the current one, kept inside the range.
  int Stepped(int delta) const;
  // True when `code` steps toward the end the thumb already sits at.
  bool AtEndFor(WORD code) const;
  void Move(WORD code, int position);
  void Notify(WORD code);
  void PageStep();
  // The position whose thumb starts at this pixel (along the slider).
  int PositionAtPixel(int pixel) const;
  int Along(QPoint point) const { return orientation() == Qt::Horizontal ? point.x() : point.y(); }
  bool ThumbCovers(int pixel) const;

  HWND handle_;
  DWORD style_;
  int pageSize_ = 20;
  bool pageSizeSet_ = false;
  int lineSize_ = 1;
  int ticFrequency_ = 1;
  Press press_ = Press::None;
  int dragOffset_ = 0;    // pointer to thumb start, in pixels
  int pagePixel_ = 0;     // where a page click was made
  int pageDirection_ = 0; // -1 toward the minimum, +1 toward the maximum
  int wheelRest_ = 0;     // wheel angle not yet turned into steps
  QTimer repeat_;
};

}  // namespace platform::window
