// Loaded images (icons, bitmaps, cursors) behind HICON, HBITMAP and HCURSOR.
// A handle is a number naming a record here; unknown handles find nothing.
// Records live until ShutdownApplication. User-interface thread only.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "platform/win_types.h"

namespace platform::window {

enum class ImageKind { Icon, Bitmap, Cursor };

struct ImageRecord {
  ImageKind kind = ImageKind::Icon;
  QPixmap pixmap;  // the size that was asked for
  QIcon icon;      // icons: every size of the resource
  Qt::CursorShape cursor = Qt::ArrowCursor;
};

ImageRecord* FindImage(HANDLE image);
// Forgets every image (at shutdown, while the application still exists).
void ReleaseImages();

}  // namespace platform::window
