#include "platform/window/dialog_builder.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <memory>

#include "platform/window/buttons.h"
#include "platform/window/classic_style.h"
#include "platform/window/control_messages.h"
#include "platform/window/dialog_units.h"
#include "platform/window/images.h"
#include "platform/window/procedure.h"
#include "platform/window/template_registry.h"
#include "platform/window/text_codec.h"
#include "platform/window/top_window.h"
#include "platform/window/trackbar.h"
#include "platform/window/window_class.h"
#include "platform/window/window_record.h"
#include "platform/window/work_area.h"

namespace platform::window {
namespace {

// The kind a template control makes, or false when it is not one we know.
bool KindOf(const DialogControl& control, Kind* kind) {
  const char* name = control.className;
  if (!name) return false;
  const UINT_PTR atom = IS_INTRESOURCE(name) ? reinterpret_cast<UINT_PTR>(name) : 0;
  const QString cls = atom ? QString() : QString::fromLatin1(name).toLower();
  if (atom == 0x0080 || cls == u"button") {
    switch (control.style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON: *kind = Kind::PushButton; return true;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX: *kind = Kind::CheckBox; return true;
      case BS_GROUPBOX: *kind = Kind::GroupBox; return true;
      default: return false;
    }
  }
  if (atom == 0x0082 || cls == u"static") {
    *kind = Kind::Static;
    return true;
  }
  if (cls == u"msctls_trackbar32") {
    *kind = Kind::Trackbar;
    return true;
  }
  return false;
}

QWidget* MakeControlWidget(Kind kind, HWND handle, const DialogControl& control, bool dialogKeys,
                           QWidget* client) {
  const DWORD style = control.style;
  const Qt::FocusPolicy focus = (style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
  switch (kind) {
    case Kind::PushButton: {
      auto* button = new PushButton(handle, dialogKeys, client);
      button->setFocusPolicy(focus);
      button->setFlat((style & BS_FLAT) != 0);
      if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) button->setDefault(true);
      return button;
    }
    case Kind::CheckBox: {
      auto* box = new CheckBox(handle, (style & BS_TYPEMASK) == BS_AUTOCHECKBOX, client);
      box->setFocusPolicy(focus);
      return box;
    }
    case Kind::GroupBox: {
      auto* group = new QGroupBox(client);
      if (QStyle* classic = ClassicStyle()) group->setStyle(classic);
      group->setFocusPolicy(Qt::NoFocus);
      // Behind the controls it frames, and never in the way of their clicks.
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      return group;
    }
    case Kind::Static: {
      auto* label = new QLabel(client);
      label->setTextFormat(Qt::PlainText);
      label->setFocusPolicy(Qt::NoFocus);
      Qt::Alignment alignment = Qt::AlignLeft;
      if ((style & 0x1F) == SS_CENTER) alignment = Qt::AlignHCenter;
      if ((style & 0x1F) == SS_RIGHT) alignment = Qt::AlignRight;
      alignment |= (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
      label->setAlignment(alignment);
      label->setWordWrap(!(style & SS_CENTERIMAGE));
      // A static draws its text from the inside of its edge: no extra indent.
      label->setIndent(0);
      if ((style & SS_SUNKEN) || (control.exStyle & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE))) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth((control.exStyle & WS_EX_CLIENTEDGE) ? 2 : 1);
      }
      return label;
    }
    case Kind::Trackbar: {
      auto* bar = new Trackbar(handle, style, client);
      if (QStyle* classic = ClassicStyle()) bar->setStyle(classic);
      bar->setFocusPolicy(focus);
      return bar;
    }
    case Kind::TopLevel:
      break;
  }
  return nullptr;
}

// The class's small icon (title bar and task bar) at 16 x 16 and its large
// icon at 32 x 32; either stands in for the other when missing.
QIcon ClassIcon(const WindowClass& windowClass) {
  ImageRecord* large = FindImage(windowClass.icon);
  ImageRecord* small = FindImage(windowClass.smallIcon);
  if (!small) small = large;
  if (!large) large = small;
  QIcon icon;
  if (small) icon.addPixmap(small->icon.pixmap(QSize(16, 16)));
  if (large) icon.addPixmap(large->icon.pixmap(QSize(32, 32)));
  return icon;
}

Qt::WindowFlags FlagsOf(DWORD style, bool owned) {
  Qt::WindowFlags flags = (owned ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
  if ((style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

void AddMenuBar(const MenuTemplate& menu, HWND window, QWidget* top, QMenuBar* bar) {
  for (int p = 0; p < menu.popupCount; ++p) {
    const MenuPopup& popup = menu.popups[p];
    QMenu* qmenu = bar->addMenu(FromWindows1252(popup.text));
    for (int i = 0; i < popup.itemCount; ++i) {
      const MenuItem& item = popup.items[i];
      if (!item.text) {
        qmenu->addSeparator();
        continue;
      }
      QAction* action = qmenu->addAction(FromWindows1252(item.text));
      const UINT id = item.id;
      QObject::connect(action, &QAction::triggered, top, [window, id] {
        CallProcedure(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
      });
    }
  }
}

}  // namespace

HWND BuildTemplateWindow(const BuildRequest& request) {
  const DialogTemplate& tmpl = *request.dialogTemplate;
  const WindowClass* windowClass = nullptr;
  if (tmpl.className) {
    windowClass = FindWindowClass(tmpl.className);
    if (!windowClass) return nullptr;
  }
  for (int i = 0; i < tmpl.controlCount; ++i) {
    Kind kind;
    if (!KindOf(tmpl.controls[i], &kind)) return nullptr;
  }
  HWND owner = request.owner;
  WindowRecord* ownerRecord = FindWindowRecord(owner);
  if (owner && !ownerRecord) return nullptr;
  // A control given as owner means its window, as with the window manager: the
  // Qt mirror is parented to the owner's widget, and a control's widget may go
  // (DestroyWindow on the control) while the owned window lives on.
  if (ownerRecord && ownerRecord->kind != Kind::TopLevel) {
    owner = ownerRecord->parent;
    ownerRecord = FindWindowRecord(owner);
    if (!ownerRecord) return nullptr;
  }

  auto record = std::make_unique<WindowRecord>();
  record->kind = Kind::TopLevel;
  record->windowProc = windowClass && !request.dialogProc ? windowClass->procedure : nullptr;
  record->dialogProc = request.dialogProc;
  record->owner = owner;
  record->style = tmpl.style;
  record->exStyle = tmpl.exStyle;
  record->text = tmpl.caption ? tmpl.caption : "";
  WindowRecord* top = nullptr;
  const HWND window = AddWindowRecord(std::move(record));
  top = FindWindowRecord(window);

  const DialogUnits units = DialogUnitsOf(tmpl);
  QWidget* ownerWidget = ownerRecord ? ownerRecord->widget.data() : nullptr;
  auto* widget = new TopWindow(window, request.modal, ownerWidget, FlagsOf(tmpl.style, ownerWidget != nullptr));
  widget->setFont(units.font);
  top->widget = widget;
  if (request.modal) widget->setWindowModality(Qt::ApplicationModal);

  int menuHeight = 0;
  const MenuTemplate* menu = FindMenuTemplate(tmpl.menu);
  if (!menu && windowClass && windowClass->menuName) menu = FindMenuTemplate(windowClass->menuName);
  if (menu) {
    auto* bar = new QMenuBar(widget);
    bar->setNativeMenuBar(false);
    AddMenuBar(*menu, window, widget, bar);
    menuHeight = bar->sizeHint().height();
    bar->setGeometry(0, 0, units.X(tmpl.cx), menuHeight);
  }
  auto* client = new QWidget(widget);
  client->setGeometry(0, menuHeight, units.X(tmpl.cx), units.Y(tmpl.cy));
  top->client = client;

  for (int i = 0; i < tmpl.controlCount; ++i) {
    const DialogControl& control = tmpl.controls[i];
    Kind kind = Kind::Static;
    KindOf(control, &kind);
    auto child = std::make_unique<WindowRecord>();
    child->kind = kind;
    child->parent = window;
    child->id = control.id;
    child->style = control.style | WS_CHILD | WS_VISIBLE;
    child->exStyle = control.exStyle;
    child->text = control.text ? control.text : "";
    const HWND handle = AddWindowRecord(std::move(child));
    WindowRecord* childRecord = FindWindowRecord(handle);
    QWidget* controlWidget = MakeControlWidget(kind, handle, control, request.modal, client);
    childRecord->widget = controlWidget;
    controlWidget->setGeometry(units.Rect(control.x, control.y, control.cx, control.cy));
    controlWidget->setEnabled(!(control.style & WS_DISABLED));
    ShowRecordText(*childRecord);
    FindWindowRecord(window)->children.push_back(handle);
  }
  for (HWND child : top->children) {
    WindowRecord* control = FindWindowRecord(child);
    if (control->kind == Kind::GroupBox) control->widget->lower();
  }
  ShowRecordText(*top);
  if (windowClass) {
    widget->setWindowIcon(ClassIcon(*windowClass));
    if (ImageRecord* cursor = FindImage(windowClass->cursor)) widget->setCursor(cursor->cursor);
  }

  const QSize size(units.X(tmpl.cx), units.Y(tmpl.cy) + menuHeight);
  widget->setFixedSize(size);
  QPoint at(units.X(tmpl.x), units.Y(tmpl.y));
  if (ownerWidget && !(tmpl.style & DS_CENTER)) at += ownerWidget->pos();
  at = PlaceInWorkArea(ownerWidget, size, at, (tmpl.style & DS_CENTER) != 0);
  widget->move(at);
  return window;
}

}  // namespace platform::window
