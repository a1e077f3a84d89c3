/*
 * Keeps a table of window classes, filled by RegisterClassExA and read by FindWindowClass. Both
 * build the same lower-cased key, so "Main" and "MAIN" are one class and the second registration
 * is refused. A refusal returns 0 and leaves the table and the atom counter as they were.
 */
#include "platform/window/window_class.h"

#include <QString>
#include <map>

namespace platform::window {
namespace {

std::map<QString, WindowClass>& Classes() {
  static std::map<QString, WindowClass> classes;
  return classes;
}
ATOM NextAtom = 0xC000;

QString Key(const char* name) { return QString::fromLatin1(name).toLower(); }

}  // namespace

// The pointer leads to the map's own entry: later registrations leave it valid,
// ForgetWindowClasses does not.
const WindowClass* FindWindowClass(const char* name) {
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  auto it = Classes().find(Key(name));
  return it == Classes().end() ? nullptr : &it->second;
}

void ForgetWindowClasses() { Classes().clear(); }

}  // namespace platform::window

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  using namespace platform::window;
  if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA) || !windowClass->lpfnWndProc ||
      !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName) ||
      FindWindowClass(windowClass->lpszClassName)) {
    return 0;
  }
  WindowClass record;
  record.name = windowClass->lpszClassName;
  record.style = windowClass->style;
  record.procedure = windowClass->lpfnWndProc;
  record.icon = windowClass->hIcon;
  record.smallIcon = windowClass->hIconSm;
  record.cursor = windowClass->hCursor;
  record.background = windowClass->hbrBackground;
  // Only the pointer is kept, so a menu name given as a string must outlive the class.
  record.menuName = windowClass->lpszMenuName;
  Classes()[Key(windowClass->lpszClassName)] = record;
  return NextAtom++;
}
