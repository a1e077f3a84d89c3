// The window records behind HWND. A handle is a number that names a record in
// this registry; it is never a pointer, and a handle that was destroyed or never
// made finds nothing. Numbers are not reused. User-interface thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window.h"

class QEventLoop;

namespace platform::window {

enum class Kind { TopLevel, PushButton, CheckBox, Static, GroupBox, Trackbar };

// The state of a running DialogBoxParamA; lives on its stack.
struct ModalState {
  bool ended = false;
  INT_PTR result = 0;
  QEventLoop* loop = nullptr;
};

struct WindowRecord {
  HWND handle = nullptr;
  Kind kind = Kind::TopLevel;
  WNDPROC windowProc = nullptr;  // top level with a class: the class procedure
  DLGPROC dialogProc = nullptr;  // top level without one
  HWND parent = nullptr;         // controls: their window
  HWND owner = nullptr;          // top level: the owner window, if any
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string text;              // Windows-1252
  std::vector<HWND> children;    // in template order
  QPointer<QWidget> widget;      // the Qt mirror
  QPointer<QWidget> client;      // top level: the area the controls live in
  bool shownOnce = false;
  bool active = false;
  bool destroying = false;
  ModalState* modal = nullptr;
  HANDLE image = nullptr;        // buttons: BM_SETIMAGE's image
};

// Takes the record, gives it a new handle and returns that handle.
HWND AddWindowRecord(std::unique_ptr<WindowRecord> record);
// The record of a live window, or null.
WindowRecord* FindWindowRecord(HWND window);
// Forgets the record; the handle names nothing from now on.
void RemoveWindowRecord(HWND window);
// Every live handle, oldest first.
std::vector<HWND> AllWindowHandles();

}  // namespace platform::window
