#include "platform/window/template_registry.h"

#include <cstdlib>
#include <map>

#include "platform/window/window.h"

namespace platform {
namespace {

std::map<int, const DialogTemplate*>& Dialogs() {
  static std::map<int, const DialogTemplate*> dialogs;
  return dialogs;
}
std::map<int, const MenuTemplate*>& Menus() {
  static std::map<int, const MenuTemplate*> menus;
  return menus;
}

int IdOf(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return static_cast<int>(reinterpret_cast<UINT_PTR>(name));
  return name[0] == '#' ? std::atoi(name + 1) : -1;
}

template <typename T>
const T* Find(const std::map<int, const T*>& map, LPCSTR name) {
  if (!name) return nullptr;
  auto it = map.find(IdOf(name));
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

void RegisterDialogTemplate(int id, const DialogTemplate* dialogTemplate) { Dialogs()[id] = dialogTemplate; }
void RegisterMenuTemplate(int id, const MenuTemplate* menu) { Menus()[id] = menu; }

namespace window {
const DialogTemplate* FindDialogTemplate(LPCSTR name) { return Find(Dialogs(), name); }
const MenuTemplate* FindMenuTemplate(LPCSTR name) { return Find(Menus(), name); }
}  // namespace window

}  // namespace platform
