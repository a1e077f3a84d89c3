#include "platform/window/images.h"

#include <QApplication>
#include <QStyle>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

#include "platform/window/resource_registry.h"
#include "platform/window/window.h"

namespace platform {
namespace {

std::map<int, const IconResource*>& Icons() {
  static std::map<int, const IconResource*> icons;
  return icons;
}
std::map<int, const char* const*>& Bitmaps() {
  static std::map<int, const char* const*> bitmaps;
  return bitmaps;
}

}  // namespace

void RegisterIconResource(int id, const IconResource* icon) { Icons()[id] = icon; }
void RegisterBitmapResource(int id, const char* const* xpm) { Bitmaps()[id] = xpm; }

}  // namespace platform

namespace platform::window {
namespace {

using Key = std::tuple<int, int, int, int>;  // kind, id, width, height

struct ImageStore {
  std::map<UINT_PTR, std::unique_ptr<ImageRecord>> records;
  std::map<Key, HANDLE> loaded;  // images are loaded once and kept
  UINT_PTR next = 0x20000;
};
ImageStore& Store() {
  static ImageStore store;
  return store;
}

HANDLE Keep(const Key& key, std::unique_ptr<ImageRecord> record) {
  ImageStore& store = Store();
  HANDLE handle = reinterpret_cast<HANDLE>(store.next);
  store.records[store.next] = std::move(record);
  store.next += 4;
  store.loaded[key] = handle;
  return handle;
}

HANDLE Loaded(const Key& key) {
  auto it = Store().loaded.find(key);
  return it == Store().loaded.end() ? nullptr : it->second;
}

int ResourceId(LPCSTR name) {
  return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<UINT_PTR>(name))
                              : std::atoi(name[0] == '#' ? name + 1 : name);
}

HANDLE LoadIcon(int id, int width, int height) {
  const Key key{static_cast<int>(ImageKind::Icon), id, width, height};
  if (HANDLE handle = Loaded(key)) return handle;
  auto record = std::make_unique<ImageRecord>();
  record->kind = ImageKind::Icon;
  auto found = Icons().find(id);
  if (found != Icons().end()) {
    const IconResource* resource = found->second;
    int best = -1;
    for (int i = 0; i < resource->imageCount; ++i) {
      QPixmap image(resource->images[i]);
      if (image.isNull()) continue;
      record->icon.addPixmap(image);
      const int distance = std::abs(image.width() - width) + std::abs(image.height() - height);
      if (best < 0 || distance < best) {
        best = distance;
        record->pixmap = image;
      }
    }
    if (best < 0) return nullptr;
  } else if (id == 32512) {  // the application's standard icon
    record->icon = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
    record->pixmap = record->icon.pixmap(width, height);
  } else {
    return nullptr;
  }
  return Keep(key, std::move(record));
}

HANDLE LoadBitmap(int id) {
  const Key key{static_cast<int>(ImageKind::Bitmap), id, 0, 0};
  if (HANDLE handle = Loaded(key)) return handle;
  auto found = Bitmaps().find(id);
  if (found == Bitmaps().end()) return nullptr;
  auto record = std::make_unique<ImageRecord>();
  record->kind = ImageKind::Bitmap;
  record->pixmap = QPixmap(found->second);
  if (record->pixmap.isNull()) return nullptr;
  return Keep(key, std::move(record));
}

HANDLE LoadCursor(int id) {
  const Key key{static_cast<int>(ImageKind::Cursor), id, 0, 0};
  if (HANDLE handle = Loaded(key)) return handle;
  if (id != 32512) return nullptr;  // only the standard arrow
  auto record = std::make_unique<ImageRecord>();
  record->kind = ImageKind::Cursor;
  record->cursor = Qt::ArrowCursor;
  return Keep(key, std::move(record));
}

}  // namespace

ImageRecord* FindImage(HANDLE image) {
  auto it = Store().records.find(reinterpret_cast<UINT_PTR>(image));
  return it == Store().records.end() ? nullptr : it->second.get();
}

void ReleaseImages() {
  Store().loaded.clear();
  Store().records.clear();
}

}  // namespace platform::window

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  if (!QApplication::instance() || !name) return nullptr;
  return static_cast<HICON>(platform::window::LoadIcon(platform::window::ResourceId(name), 32, 32));
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  if (!QApplication::instance() || !name) return nullptr;
  return static_cast<HCURSOR>(platform::window::LoadCursor(platform::window::ResourceId(name)));
}

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT) {
  using namespace platform::window;
  if (!QApplication::instance() || !name) return nullptr;
  const int id = ResourceId(name);
  switch (type) {
    case IMAGE_BITMAP: return LoadBitmap(id);
    case IMAGE_ICON: return LoadIcon(id, cx > 0 ? cx : 32, cy > 0 ? cy : 32);
    case IMAGE_CURSOR: return LoadCursor(id);
    default: return nullptr;
  }
}
