// The resource registry: dialog templates, menus, icons and bitmaps as data,
// filled by the program (ui/resources.cpp) before it creates its windows and
// read by CreateDialogParamA, DialogBoxParamA, RegisterClassExA and the Load*
// calls. User-interface thread only. The registry keeps pointers: the data
// must live as long as the program.
#pragma once

#include "platform/win_types.h"

namespace platform {

// One control of a dialog template, in dialog units. className is one of
// "BUTTON", "STATIC", "msctls_trackbar32"; the kind follows from the class and
// the style (BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX, BS_GROUPBOX, ...). WS_CHILD and
// WS_VISIBLE are implied.
struct DialogControl {
  LPCSTR className;
  LPCSTR text;  // Windows-1252; may be null
  int id;
  short x, y, cx, cy;
  DWORD style;
  DWORD exStyle;
};

struct DialogTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  LPCSTR menu;       // null: none of its own (a class menu applies)
  LPCSTR className;  // null: the standard dialog class
  LPCSTR caption;
  WORD pointSize;    // DS_SETFONT
  LPCSTR typeface;   // "MS Sans Serif"; the nearest sans font when missing
  WORD weight;
  BYTE italic;
  BYTE charset;
  const DialogControl* controls;
  int controlCount;
};

// A menu bar: pop-ups of items. An item with text null is a separator.
struct MenuItem {
  LPCSTR text;
  UINT id;
};
struct MenuPopup {
  LPCSTR text;
  const MenuItem* items;
  int itemCount;
};
struct MenuTemplate {
  const MenuPopup* popups;
  int popupCount;
};

// Images are XPM text (Qt reads it): an icon may hold several sizes, the
// loader picks the one nearest the size asked for (32 x 32 by default).
struct IconResource {
  const char* const* const* images;  // XPM arrays
  int imageCount;
};

void RegisterDialogTemplate(int id, const DialogTemplate* dialogTemplate);
void RegisterMenuTemplate(int id, const MenuTemplate* menu);
void RegisterIconResource(int id, const IconResource* icon);
void RegisterBitmapResource(int id, const char* const* xpm);

}  // namespace platform
