// libFuzzer target for the window messages (platform/window/window.h).
//
// Each input is a program run on Qt's offscreen platform: its bytes create
// dialogs from the fuzzer's own template (a trackbar, a push button, a check
// box and a static), then send, post and send from a worker thread a chosen
// sequence of messages (TBM_* with any positions and ranges, BM_*, WM_SETTEXT
// with any Windows-1252 bytes and very long texts, WM_GETTEXT into buffers of
// any size, WM_CLOSE, ...), call SetDlgItemTextA/GetDlgItem with any ids,
// EnableWindow, DestroyWindow on a dialog or a control, and press keys, turn
// the wheel and click on the controls' widgets. Posted messages and queued
// calls are served by draining the user-interface thread's queue up to a mark
// (GetMessageA does not wait while a message is queued) and processEvents.
//
// Checked: TBM_GETPOS stays within the range, the setters keep their
// documented results; texts read back as written, cut to the buffer; every
// call on a destroyed, never-made or made-up handle gives 0/FALSE/null and
// leaves the caller's buffer as it was; the dialog procedure runs only for
// live windows, and the notifications it gets name its own live controls. At
// the end of an input every dialog is destroyed and no widget is left.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_input.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/ui_thread.h"
#include "platform/window/application.h"
#include "platform/window/resource_registry.h"
#include "platform/window/window.h"

namespace {

using fuzz::FuzzInput;
using fuzz::Trace;

// CreateDialog also spells this number out in the string name "#9901", so the two must change
// together.
constexpr int kTemplate = 9901;
constexpr int kBitmap = 9902;
constexpr int kTrackbar = 1001;
constexpr int kCheckBox = 1003;
constexpr int kStatic = 1004;
// Serve accepts the mark only with a null window, so a made-up message that happens to carry the
// same number but was posted to a window is dispatched like the rest and does not end the drain
// early.
constexpr UINT kDrained = WM_USER + 0x3F2;  // marks the end of a drain of the queue
// Set in WM_COMMAND / WM_*SCROLL messages that the fuzzer makes up itself, so
// that the procedure checks only the ones the window system sends.
constexpr WPARAM kMadeUp = WPARAM{1} << 40;
// Buffers are filled with this before a call and compared after it. It is not zero, so a stray
// terminating NUL shows up as a change too.
constexpr char kPoison = '\x5A';

// The texts are Windows-1252 bytes, not UTF-8. In "R\xE8gle" the hex escape ends by itself because
// g is not a hex digit; a following letter from a to f would be taken into it. Track reads this
// table for the expected text of each control, and the null text of the trackbar counts as empty.
const platform::DialogControl kControls[] = {
    {TRACKBAR_CLASSA, nullptr, kTrackbar, 10, 10, 20, 100, TBS_VERT | TBS_AUTOTICKS | TBS_BOTH | WS_TABSTOP, 0},
    {WC_BUTTONA, "&OK", IDOK, 40, 10, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {WC_BUTTONA, "R\xE8gle", kCheckBox, 40, 30, 60, 12, BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {WC_STATICA, "0 dB \xB0", kStatic, 40, 50, 60, 10, SS_CENTER | SS_SUNKEN, 0},
};
// The closing 4 is the number of entries in kControls and has to follow any change to that table.
// The caption is what Track expects WM_GETTEXT to give for a new dialog.
const platform::DialogTemplate kDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 0, 120, 120, nullptr, nullptr, "Fuzz",
    8, "MS Sans Serif", 400, 0, 0, kControls, 4};
// XPM data: two by two pixels, two colours, one character per pixel. The first row is black then
// white, the second the reverse.
const char* const kBitmapXpm[] = {"2 2 2 1", "a c #000000", "b c #FFFFFF", "ab", "ba"};

// Texts that stay alive for posted and worker-sent WM_SETTEXT.
const char* const kStoredTexts[] = {"", "abc", "\x80\x81\x8D\x9F\xA0\xFF", "&&&", "\xB0\xE8 multi line\nx"};

HINSTANCE Instance = nullptr;

// The state the dialog procedure sees; the current program sets it.
struct ProcedureState {
  // Works once: the procedure clears it before it destroys anything, and operation 17 in Step sets
  // it again.
  bool destroyOnNotification = false;  // the next notification destroys its sender or dialog
  // Chooses the dialog over the sender. A command without a sender destroys the dialog whatever
  // this says.
  bool destroyDialog = false;
  int notifications = 0;
};
// Global because the dialog procedure is a plain function with no way to reach the running
// WindowProgram. The constructor and Finish both reset it, so a destroy armed by one input cannot
// go off in the next.
ProcedureState Procedure;

bool IsControlOf(HWND control, HWND dialog) { return IsWindow(control) && GetParent(control) == dialog; }

// Runs inside whichever call or event set off the message, so its checks see the window system in
// the middle of that operation. It answers TRUE to WM_INITDIALOG and to the notifications it has
// checked, and FALSE to everything else, which leaves the message to the default handling.
INT_PTR FuzzDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  FUZZ_CHECK(IsWindow(dialog), "the procedure runs only for a live window");
  const bool notification = message == WM_COMMAND || message == WM_HSCROLL || message == WM_VSCROLL;
  // Bit 40 lies above the 32 bits that LOWORD and HIWORD read, so the mark can be added to a
  // made-up message without changing the id or code in it.
  if (!notification || (wParam & kMadeUp)) return message == WM_INITDIALOG ? TRUE : FALSE;
  auto sender = reinterpret_cast<HWND>(lParam);
  if (message == WM_COMMAND) {
    FUZZ_CHECK(HIWORD(wParam) == BN_CLICKED, "a command from the window system is a click");
    // A command may arrive with no control handle. There is then nothing to compare, and only the
    // click code above is checked.
    FUZZ_CHECK(sender == nullptr || (IsControlOf(sender, dialog) && GetDlgCtrlID(sender) == LOWORD(wParam)),
               "a click names its own live control");
  } else {
    FUZZ_CHECK(message == WM_VSCROLL, "the vertical trackbar sends WM_VSCROLL");
    FUZZ_CHECK(IsControlOf(sender, dialog) && GetDlgCtrlID(sender) == kTrackbar, "a scroll names the trackbar");
    FUZZ_CHECK(LOWORD(wParam) <= TB_ENDTRACK, "a trackbar code");
    // These reads are sent from within the notification, so they prove that the trackbar has
    // stored its new position and range before it tells the parent, not just by the time the outer
    // call returns.
    const LRESULT pos = SendMessageA(sender, TBM_GETPOS, 0, 0);
    FUZZ_CHECK(pos >= SendMessageA(sender, TBM_GETRANGEMIN, 0, 0) && pos <= SendMessageA(sender, TBM_GETRANGEMAX, 0, 0),
               "the position is within the range when the parent hears of it");
  }
  ++Procedure.notifications;
  if (Procedure.destroyOnNotification) {
    // Cleared before the call below, since destroying a window may bring further messages into
    // this procedure, and a flag still set would start a second destroy inside the first. When the
    // procedure returns, the code that sent the notification resumes with its own window already
    // gone, which is the case this exercises.
    Procedure.destroyOnNotification = false;
    FUZZ_CHECK(DestroyWindow(Procedure.destroyDialog || !sender ? dialog : sender), "destroy from the procedure");
  }
  return TRUE;
}

// Ends the dialog while it is still being initialised, so the modal loop has no need of user input
// to finish. Modal expects the 7 back.
INT_PTR EndAtOnceProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) EndDialog(dialog, 7);
  return FALSE;
}

// Runs one input and keeps a small model beside the real windows: which handles were made and what
// text each should hold. Handles are never taken off the lists when their windows die, because
// later steps call on them again to test dead handles. Whether a handle is live is asked of
// IsWindow each time and is not stored.
class WindowProgram {
 public:
  explicit WindowProgram(FuzzInput& in) : in_(in) { Procedure = {}; }

  void Run() {
    while (!in_.empty()) Step();
    // Runs for an empty input as well, so the final checks do not depend on any step having been
    // taken.
    Finish();
  }

 private:
  // --- choices -------------------------------------------------------------
  std::vector<HWND> LiveWindows() const {
    std::vector<HWND> live;
    for (HWND w : made_)
      if (IsWindow(w)) live.push_back(w);
    return live;
  }
  // An empty list gives null and takes nothing from the input, so callers need no check of their
  // own before the first dialog exists.
  HWND PickFrom(const std::vector<HWND>& list) {
    return list.empty() ? nullptr : list[in_.Below(static_cast<unsigned>(list.size()))];
  }
  HWND PickLiveDialog() { return PickFrom(LiveDialogs()); }
  std::vector<HWND> LiveDialogs() const {
    std::vector<HWND> live;
    for (HWND w : dialogs_)
      if (IsWindow(w)) live.push_back(w);
    return live;
  }
  // Any window: live, dead, made-up.
  HWND PickWindow() {
    // Three of the eight values fall to the default and prefer a live window; the others give
    // null, an arbitrary number or a handle from the list. An arbitrary number may by chance equal
    // a live handle, so callers must ask IsWindow and not judge by how the handle was picked.
    switch (in_.Below(8)) {
      case 0: return nullptr;
      case 1: return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(in_.U32()));
      case 2: return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(in_.U64()));
      case 3: return PickFrom(made_);  // possibly destroyed
      // Multiples of four from 0x10000 to 0x4FFFC.
      case 4: return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000 + 4 * in_.U16()));
      default: {
        HWND live = PickFrom(LiveWindows());
        // With no live window left this gives a dead one, and null if nothing has been made yet.
        return live ? live : PickFrom(made_);
      }
    }
  }
  int PickId() {
    switch (in_.Below(6)) {
      case 0: return static_cast<int>(in_.U32());
      case 1: return kTrackbar;
      case 2: return IDOK;
      case 3: return kCheckBox;
      case 4: return kStatic;
      // Gives -2 to 5: negative ids, zero, and small ids among which are IDOK (1) and IDCANCEL
      // (2).
      default: return static_cast<int>(in_.Below(8)) - 2;
    }
  }
  // Favours the edges of 16-bit and 32-bit values, where a message that reads only a word or an
  // int of its parameter cuts the number. For example, 65536 + 5 has a low word of 5, and -1 cast
  // to a WORD is 65535.
  std::int64_t PickNumber() {
    switch (in_.Below(10)) {
      case 0: return -1;
      case 1: return -static_cast<std::int64_t>(in_.U16());
      case 2: return 65535;
      case 3: return 65536 + in_.U16();
      case 4: return 0x7FFFFFFF;
      // Written as a subtraction because the positive 0x80000000 does not fit an int.
      case 5: return -0x7FFFFFFF - 1;
      case 6: return static_cast<std::int64_t>(in_.U64());
      case 7: return in_.U32();
      default: return in_.U16();
    }
  }
  std::string PickText() {
    // Seven of eight texts are short. The model keeps the whole string while the window reads up
    // to the first NUL, so the two can agree only on texts that hold none.
    if (in_.Below(8) != 0) return in_.Text(64);
    // A very long text, repeating a chosen piece.
    const std::string piece = in_.Text(16);
    // From 1024 to 65536 bytes in steps of 1024. The loop below adds whole pieces and may run past
    // this: a 5-byte piece and a length of 1024 give 205 pieces, 1025 bytes.
    const std::size_t length = (in_.U16() % 64 + 1) * 1024;
    std::string text;
    // An empty piece would never make the text longer, and the loop below would not end.
    if (piece.empty()) return text;
    while (text.size() < length) text += piece;
    return text;
  }

  // --- model -----------------------------------------------------------------
  void Forget(HWND window) { texts_.erase(window); }
  // Must run straight after creation, before any other step can change a text or destroy a
  // control, since it takes the template's texts as the current ones and requires all the controls
  // to exist.
  void Track(HWND dialog) {
    made_.push_back(dialog);
    dialogs_.push_back(dialog);
    texts_[dialog] = kDialog.caption;
    for (const platform::DialogControl& c : kControls) {
      HWND control = GetDlgItem(dialog, c.id);
      FUZZ_CHECK(control && GetParent(control) == dialog, "every template control exists");
      made_.push_back(control);
      texts_[control] = c.text ? c.text : "";
    }
  }

  // Does nothing for a live window, so callers may pass any handle they have. For the rest, null
  // included, it goes through the calls one by one and expects the failure value of each.
  void CheckDead(HWND window) {
    if (IsWindow(window)) return;
    char buffer[8];
    std::memset(buffer, kPoison, sizeof buffer);
    FUZZ_CHECK(SendMessageA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)) == 0,
               "WM_GETTEXT to a dead window gives 0");
    FUZZ_CHECK(std::all_of(buffer, buffer + sizeof buffer, [](char c) { return c == kPoison; }),
               "a dead window leaves the buffer");
    FUZZ_CHECK(SendMessageA(window, TBM_GETPOS, 0, 0) == 0, "TBM_GETPOS to a dead window gives 0");
    FUZZ_CHECK(SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")) == 0, "WM_SETTEXT to a dead window");
    // Refusal matters beyond the result: an accepted message would stay in the queue for a window
    // that is already gone.
    FUZZ_CHECK(PostMessageA(window, WM_CLOSE, 0, 0) == FALSE, "posting to a dead window is refused");
    FUZZ_CHECK(GetDlgItem(window, kTrackbar) == nullptr, "a dead window has no controls");
    FUZZ_CHECK(SetDlgItemTextA(window, kStatic, "x") == FALSE, "SetDlgItemTextA on a dead window");
    FUZZ_CHECK(EnableWindow(window, TRUE) == FALSE && IsWindowEnabled(window) == FALSE, "EnableWindow on a dead window");
    FUZZ_CHECK(DestroyWindow(window) == FALSE, "a dead window is not destroyed again");
    FUZZ_CHECK(GetParent(window) == nullptr && GetDlgCtrlID(window) == 0, "a dead window has no parent or id");
    FUZZ_CHECK(ShowWindow(window, SW_SHOW) == FALSE && UpdateWindow(window) == FALSE, "showing a dead window");
  }

  // Takes any handle and picks out live trackbars by their control id, so Step can run it over the
  // whole list. The page size must stay at least one even after TBM_SETPAGESIZE was sent zero or a
  // negative number.
  void CheckTrackbar(HWND bar) {
    if (!IsWindow(bar) || GetDlgCtrlID(bar) != kTrackbar) return;
    const LRESULT min = SendMessageA(bar, TBM_GETRANGEMIN, 0, 0);
    const LRESULT max = SendMessageA(bar, TBM_GETRANGEMAX, 0, 0);
    const LRESULT pos = SendMessageA(bar, TBM_GETPOS, 0, 0);
    FUZZ_CHECK(min <= max, "the range is in order");
    FUZZ_CHECK(pos >= min && pos <= max, "TBM_GETPOS is within the range");
    FUZZ_CHECK(SendMessageA(bar, TBM_GETPAGESIZE, 0, 0) >= 1, "a page is at least one");
  }

  void CheckText(HWND window) {
    auto it = texts_.find(window);
    // A window without an entry has a text the model does not know, so there is nothing to
    // compare.
    if (it == texts_.end() || !IsWindow(window)) return;
    const std::string& text = it->second;
    FUZZ_CHECK(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0) == static_cast<LRESULT>(text.size()), "the text's length");
    // One time in four the buffer holds the whole text with its NUL and up to three bytes to
    // spare; otherwise it has 0 to 39 bytes and often cuts the text. For "abc" and a size of 2,
    // the call must return 1 and write "a" and a NUL.
    const std::size_t size = in_.Below(4) == 0 ? text.size() + 1 + in_.Below(4) : in_.Below(40);
    // Four bytes more than the call is told about, to catch writes past the stated size.
    std::vector<char> buffer(size + 4, kPoison);
    const LRESULT got = SendMessageA(window, WM_GETTEXT, size, reinterpret_cast<LPARAM>(size ? buffer.data() : nullptr));
    // Has to return here: the size is unsigned, and size - 1 below would wrap round to a huge
    // number.
    if (size == 0) {
      FUZZ_CHECK(got == 0, "no room, no text");
      return;
    }
    const std::size_t expected = std::min(text.size(), size - 1);
    FUZZ_CHECK(got == static_cast<LRESULT>(expected), "WM_GETTEXT gives the text cut to the buffer");
    FUZZ_CHECK(std::memcmp(buffer.data(), text.data(), expected) == 0 && buffer[expected] == '\0',
               "WM_GETTEXT copies the text and a NUL");
    FUZZ_CHECK(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end(),
                           [](char c) { return c == kPoison; }), "nothing beyond the buffer");
  }

  // --- one step --------------------------------------------------------------
  void Step() {
    // Operations with several case labels are drawn more often; 18 and 19 fall to the default and
    // serve the queue.
    const unsigned op = in_.Below(20);
    Trace("op %u, %zu windows made", op, made_.size());
    switch (op) {
      case 0: case 1: CreateDialog(); break;
      case 2: case 3: case 4: TrackbarMessage(); break;
      case 5: ButtonMessage(); break;
      case 6: case 7: SetText(); break;
      case 8: ItemCalls(); break;
      case 9: Enable(); break;
      case 10: Destroy(); break;
      case 11: Post(); break;
      case 12: FromWorker(); break;
      case 13: case 14: Input(); break;
      case 15: AnyMessage(); break;
      case 16: Modal(); break;
      case 17: Procedure.destroyOnNotification = in_.Bit(); Procedure.destroyDialog = in_.Bit(); break;
      default: Serve(); break;
    }
    // Goes over all the windows, not just the target of the step, because one operation can reach
    // others through owners, notifications and served messages. Each round reads the input for the
    // text check, so the number of windows made shifts how the following bytes are understood.
    for (HWND w : made_) {
      CheckTrackbar(w);
      if (in_.Below(16) == 0) CheckText(w);
    }
    if (!made_.empty()) CheckDead(PickFrom(made_));
  }

  void CreateDialog() {
    // Limits live dialogs to four, which with their controls makes at most twenty live windows,
    // however long the input is. Dead ones do not count.
    if (LiveDialogs().size() >= 4) return;
    HWND owner = in_.Bit() ? PickWindow() : nullptr;
    // Settled before the creation call, so that the expected result rests on the owner's state at
    // that moment. A control is accepted as an owner here too.
    const bool ownerGood = owner == nullptr || IsWindow(owner);
    LPCSTR name = MAKEINTRESOURCE(kTemplate);
    switch (in_.Below(6)) {
      case 0: name = "#9901"; break;
      case 1: name = MAKEINTRESOURCE(static_cast<int>(in_.U16())); break;
      case 2: name = nullptr; break;
      default: break;
    }
    // An integer name is a small number in a pointer's place and must not be read as a string, so
    // strcmp sees the name only when it is a real one. The second comparison also covers a random
    // 16-bit number that happens to be 9901.
    const bool nameGood = name != nullptr && (std::strcmp(IS_INTRESOURCE(name) ? "" : name, "#9901") == 0 ||
                                              name == MAKEINTRESOURCE(kTemplate));
    HWND dialog = CreateDialogParamA(Instance, name, owner, FuzzDialogProc, static_cast<LPARAM>(in_.U32()));
    if (!nameGood || !ownerGood) {
      FUZZ_CHECK(dialog == nullptr, "a bad template name or owner makes no dialog");
      return;
    }
    FUZZ_CHECK(dialog != nullptr && IsWindow(dialog), "the fuzzer's template makes a dialog");
    Track(dialog);
    if (in_.Bit()) ShowWindow(dialog, SW_SHOW);
  }

  // Three times in four, if a dialog is live, this gives one of its items. The id is free, so the
  // result may be null; callers treat that like any other dead handle.
  HWND PickTarget() {
    if (in_.Below(4) != 0) {
      HWND dialog = PickLiveDialog();
      if (dialog) return GetDlgItem(dialog, PickId());
    }
    return PickWindow();
  }

  void TrackbarMessage() {
    HWND target = PickTarget();
    const bool isBar = IsWindow(target) && GetDlgCtrlID(target) == kTrackbar && GetParent(target) != nullptr;
    static constexpr UINT messages[] = {TBM_GETPOS,     TBM_GETRANGEMIN, TBM_GETRANGEMAX, TBM_SETPOS,
                                        TBM_SETRANGE,   TBM_SETTICFREQ,  TBM_SETPAGESIZE, TBM_GETPAGESIZE,
                                        TBM_SETLINESIZE};
    const UINT message = messages[in_.Below(std::size(messages))];
    const auto wParam = static_cast<WPARAM>(PickNumber());
    LPARAM lParam = static_cast<LPARAM>(PickNumber());
    // Half of the range messages pack two chosen words, which gives pairs in either order. The
    // others keep a full-width number, of which only the low 32 bits hold the two words.
    if (message == TBM_SETRANGE && in_.Bit()) {
      lParam = MAKELPARAM(static_cast<WORD>(PickNumber()), static_cast<WORD>(PickNumber()));  // also reversed
    }
    // Read before the message goes out, as TBM_SETPAGESIZE must return the page it replaces.
    const LRESULT pageBefore = isBar ? SendMessageA(target, TBM_GETPAGESIZE, 0, 0) : 0;
    const LRESULT r = SendMessageA(target, message, wParam, lParam);
    if (!IsWindow(target)) {
      FUZZ_CHECK(r == 0, "a trackbar message to a dead window gives 0");
      return;
    }
    if (!isBar) return;
    const LRESULT min = SendMessageA(target, TBM_GETRANGEMIN, 0, 0);
    const LRESULT max = SendMessageA(target, TBM_GETRANGEMAX, 0, 0);
    const LRESULT pos = SendMessageA(target, TBM_GETPOS, 0, 0);
    if (message == TBM_SETRANGE) {
      // The words are unsigned, so a chosen -1 counts as 65535. With a reversed pair such as 10
      // and 3 the minimum wins: the range must become 10 to 10.
      const int low = LOWORD(static_cast<UINT_PTR>(lParam));
      const int high = HIWORD(static_cast<UINT_PTR>(lParam));
      FUZZ_CHECK(min == low && max == std::max(low, high), "TBM_SETRANGE takes the two words, in order");
    }
    if (message == TBM_SETPOS) {
      // The position is the low 32 bits of lParam read as a signed int. In a range of 0 to 100,
      // 0x7FFFFFFF must give 100 and -1 must give 0.
      FUZZ_CHECK(pos == std::clamp<LRESULT>(static_cast<int>(lParam), min, max), "TBM_SETPOS clamps to the range");
    }
    if (message == TBM_SETPAGESIZE) FUZZ_CHECK(r == pageBefore, "TBM_SETPAGESIZE returns the previous page");
    CheckTrackbar(target);
  }

  void ButtonMessage() {
    HWND target = PickTarget();
    static constexpr UINT messages[] = {BM_GETCHECK, BM_SETCHECK, BM_CLICK, BM_GETIMAGE, BM_SETIMAGE};
    const UINT message = messages[in_.Below(std::size(messages))];
    WPARAM wParam = static_cast<WPARAM>(PickNumber());
    LPARAM lParam = static_cast<LPARAM>(PickNumber());
    // The other half of the BM_SETIMAGE messages keep random numbers as type and handle. Type and
    // image are drawn separately here, so a bitmap may be sent as an icon, and a null image is
    // possible with both.
    if (message == BM_SETIMAGE && in_.Bit()) {
      wParam = in_.Bit() ? IMAGE_BITMAP : IMAGE_ICON;
      lParam = reinterpret_cast<LPARAM>(
          in_.Bit() ? LoadImageA(Instance, MAKEINTRESOURCE(kBitmap), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR) : nullptr);
    }
    // Taken before the send because BM_CLICK can reach the dialog procedure, which may destroy the
    // target. The result is judged by the state before the call, while the later BM_SETCHECK check
    // also asks whether the window still exists.
    const bool live = IsWindow(target);
    const LRESULT r = SendMessageA(target, message, wParam, lParam);
    if (!live) FUZZ_CHECK(r == 0, "a button message to a dead window gives 0");
    if (message == BM_GETCHECK) FUZZ_CHECK(r == BST_UNCHECKED || r == BST_CHECKED, "a check state");
    if (message == BM_SETCHECK && live && IsWindow(target) && GetDlgCtrlID(target) == kCheckBox) {
      // The box has two states, so every value but BST_CHECKED, 2 for instance, must leave it
      // unchecked.
      FUZZ_CHECK(SendMessageA(target, BM_GETCHECK, 0, 0) == (wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED),
                 "BM_SETCHECK sets the check");
    }
  }

  void SetText() {
    const std::string text = PickText();
    const bool null = in_.Below(10) == 0;
    const char* bytes = null ? nullptr : text.c_str();
    // A null text must act as an empty one, so that is what the model stores.
    const std::string stored = null ? std::string() : text;
    if (in_.Bit()) {
      HWND target = PickTarget();
      const bool live = IsWindow(target);
      const LRESULT r = SendMessageA(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(bytes));
      FUZZ_CHECK(live ? r == TRUE : r == 0, "WM_SETTEXT gives TRUE to a live window, 0 to a dead one");
      if (live) texts_[target] = stored;
      CheckText(target);
    } else {
      HWND dialog = in_.Bit() ? PickLiveDialog() : PickWindow();
      const int id = PickId();
      // Looked up separately and before the call, to know whether SetDlgItemTextA should succeed.
      HWND control = GetDlgItem(dialog, id);
      const BOOL r = SetDlgItemTextA(dialog, id, bytes);
      FUZZ_CHECK(r == (control ? TRUE : FALSE), "SetDlgItemTextA succeeds exactly for an existing item");
      if (control) texts_[control] = stored;
      CheckText(control);
    }
  }

  void ItemCalls() {
    HWND window = in_.Bit() ? PickLiveDialog() : PickWindow();
    const int id = PickId();
    HWND item = GetDlgItem(window, id);
    if (item) FUZZ_CHECK(IsControlOf(item, window) && GetDlgCtrlID(item) == id, "GetDlgItem finds the control by id");
    if (!IsWindow(window)) FUZZ_CHECK(item == nullptr, "a dead window has no items");
    // Gives -2 to 21, so negative and zero sizes are tried as well; the buffer is then passed as
    // null.
    const int size = static_cast<int>(in_.Below(24)) - 2;
    std::vector<char> buffer(static_cast<std::size_t>(std::max(size, 0)) + 4, kPoison);
    const UINT got = GetDlgItemTextA(window, id, size > 0 ? buffer.data() : nullptr, size);
    if (!item || size <= 0) FUZZ_CHECK(got == 0, "no item or no room, no text");
    if (size > 0) {
      // This holds for a missing item too: with a result of 0 the first byte must be a NUL. It
      // differs from WM_GETTEXT sent to a dead window, which CheckDead expects to leave the buffer
      // alone.
      FUZZ_CHECK(got < static_cast<UINT>(size) && buffer[got] == '\0', "the item's text fits its buffer");
      FUZZ_CHECK(std::all_of(buffer.begin() + size, buffer.end(), [](char c) { return c == kPoison; }),
                 "nothing beyond the buffer");
    }
  }

  void Enable() {
    HWND target = PickTarget();
    const bool live = IsWindow(target);
    const BOOL r = EnableWindow(target, in_.Bit() ? TRUE : FALSE);
    // The model does not follow whether a window is enabled, so for a live one either answer is
    // accepted.
    FUZZ_CHECK(r == TRUE || r == FALSE, "EnableWindow gives TRUE or FALSE");
    if (!live) FUZZ_CHECK(r == FALSE, "EnableWindow on a dead window");
  }

  void Destroy() {
    HWND target = in_.Bit() ? PickLiveDialog() : PickTarget();
    const bool live = IsWindow(target);
    std::vector<HWND> children;
    // The controls are collected while the dialog is live, since GetDlgItem finds nothing in a
    // dead one. Controls destroyed by earlier steps are simply missing from the list.
    if (live && std::find(dialogs_.begin(), dialogs_.end(), target) != dialogs_.end()) {
      for (const platform::DialogControl& c : kControls)
        if (HWND child = GetDlgItem(target, c.id)) children.push_back(child);
    }
    FUZZ_CHECK(DestroyWindow(target) == (live ? TRUE : FALSE), "DestroyWindow succeeds exactly for a live window");
    FUZZ_CHECK(!IsWindow(target), "a destroyed window is gone");
    for (HWND child : children) FUZZ_CHECK(!IsWindow(child), "a dialog's controls go with it");
    CheckDead(target);
  }

  // Message and parameters for a message the fuzzer makes up; text pointers
  // point at texts that stay alive.
  void MadeUpMessage(UINT* message, WPARAM* wParam, LPARAM* lParam) {
    static constexpr UINT messages[] = {WM_NULL,       WM_SETTEXT,   WM_GETTEXTLENGTH, WM_CLOSE,    WM_COMMAND,
                                        WM_VSCROLL,    WM_HSCROLL,   WM_ENABLE,        WM_KEYDOWN,  WM_CHAR,
                                        WM_TIMER,      WM_PAINT,     TBM_SETPOS,       TBM_SETRANGE, BM_CLICK,
                                        BM_SETCHECK,   WM_USER + 77, WM_ACTIVATE,      WM_SHOWWINDOW};
    *message = in_.Bit() ? messages[in_.Below(std::size(messages))] : in_.U32();
    *wParam = static_cast<WPARAM>(PickNumber());
    *lParam = static_cast<LPARAM>(PickNumber());
    // Compares the final message number, as a fully random one may also turn out to be a
    // notification.
    if (*message == WM_COMMAND || *message == WM_VSCROLL || *message == WM_HSCROLL) *wParam |= kMadeUp;
    // Messages whose lParam is a pointer get a live text or null; a made-up
    // WM_SETTEXT changes a text that the model then no longer follows.
    const bool pointer = *message == WM_SETTEXT || *message == WM_GETTEXT || *message == WM_DESTROY ||
                         *message == WM_CREATE || *message == BM_SETIMAGE;
    // WM_GETTEXT would write through lParam, which points at string literals here, so it is turned
    // into WM_NULL together with WM_CREATE and WM_DESTROY.
    if (*message == WM_GETTEXT || *message == WM_CREATE || *message == WM_DESTROY) *message = WM_NULL;
    if (pointer) *lParam = in_.Bit() ? reinterpret_cast<LPARAM>(kStoredTexts[in_.Below(std::size(kStoredTexts))]) : 0;
  }

  void AnyMessage() {
    HWND target = PickTarget();
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    MadeUpMessage(&message, &wParam, &lParam);
    // Noted before the send, since the message itself may lead to the target's destruction, for
    // example through a click whose notification destroys its sender.
    const bool live = IsWindow(target);
    const LRESULT r = SendMessageA(target, message, wParam, lParam);
    if (!live) FUZZ_CHECK(r == 0, "any message to a dead window gives 0");
    if (message == WM_SETTEXT) Forget(target);
  }

  void Post() {
    HWND target = PickTarget();
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    MadeUpMessage(&message, &wParam, &lParam);
    const bool live = IsWindow(target);
    const BOOL r = PostMessageA(target, message, wParam, lParam);
    FUZZ_CHECK(r == (live ? TRUE : FALSE), "posting succeeds exactly to a live window");
    if (message == WM_SETTEXT) Forget(target);
    // Otherwise the message stays queued through later steps, and its window may be destroyed
    // before it is served.
    if (in_.Bit()) Serve();
  }

  // A worker thread sends while this thread serves; each wait is bounded.
  void FromWorker() {
    HWND target = PickTarget();
    const int id = PickId();
    const int what = static_cast<int>(in_.Below(4));
    const LPARAM position = static_cast<LPARAM>(PickNumber());
    const char* text = kStoredTexts[in_.Below(std::size(kStoredTexts))];
    const bool live = IsWindow(target);
    // The expected outcome is settled on this thread before the worker starts; from then on this
    // thread only serves calls until the worker is done.
    HWND item = GetDlgItem(target, id);
    std::atomic<bool> done{false};
    LRESULT result = 0;
    // The worker captures the locals by reference, so they must outlive it; the join below ensures
    // that and also makes the plain result variable readable here.
    std::thread worker([&] {
      switch (what) {
        case 0: result = SendMessageA(target, TBM_SETPOS, TRUE, position); break;
        case 1: result = SendMessageA(target, TBM_GETPOS, 0, 0); break;
        case 2: result = SetDlgItemTextA(target, id, text); break;
        default: result = SendDlgItemMessageA(target, id, WM_GETTEXTLENGTH, 0, 0); break;
      }
      done.store(true, std::memory_order_release);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done.load(std::memory_order_acquire)) {
      // Without this the worker's send would wait for this thread while this thread waits for the
      // worker, and neither would go on.
      platform::ServeUiCalls();
      FUZZ_CHECK(std::chrono::steady_clock::now() < deadline, "a send from a worker is served");
      std::this_thread::yield();
    }
    worker.join();
    if (!live) FUZZ_CHECK(result == 0, "a worker's send to a dead window gives 0");
    if (what == 2) {
      FUZZ_CHECK(result == (item ? TRUE : FALSE), "a worker's SetDlgItemTextA");
      if (item) texts_[item] = text;
    }
  }

  // Key presses, wheel turns and clicks on the controls' widgets.
  void Input() {
    std::vector<QWidget*> targets;
    for (QWidget* w : QApplication::allWidgets())
      if (qobject_cast<QSlider*>(w) || qobject_cast<QAbstractButton*>(w)) targets.push_back(w);
    if (targets.empty()) return;
    QWidget* widget = targets[in_.Below(static_cast<unsigned>(targets.size()))];
    static constexpr int keys[] = {Qt::Key_Up,   Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp,
                                   Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_Space, Qt::Key_Return,
                                   Qt::Key_Escape, Qt::Key_A};
    switch (in_.Below(4)) {
      case 0: {
        const int key = keys[in_.Below(std::size(keys))];
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
        break;
      }
      case 1: {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        // The cast to 16 bits gives turns in both directions: 0xFF88 becomes -120, one notch of a
        // usual wheel downwards.
        const QPoint angle(0, static_cast<int>(static_cast<std::int16_t>(in_.U16())));
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &wheel);
        break;
      }
      default: {
        // A widget may have no width or height; the lower bound of 1 then leaves 0 as the only
        // coordinate.
        const QPointF at(in_.Below(static_cast<unsigned>(std::max(1, widget->width()))),
                         in_.Below(static_cast<unsigned>(std::max(1, widget->height()))));
        const QPointF to(in_.Below(static_cast<unsigned>(std::max(1, widget->width()))),
                         in_.Below(static_cast<unsigned>(std::max(1, widget->height()))));
        // The last button argument is the state after the event: left held for the press and the
        // move, none for the release. The release happens at the second point, so the three events
        // make a drag that may end away from where it began.
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // Handling the press or the move may delete the widget through a destroying notification.
        // The pointer then turns null, and the remaining events are not sent to freed memory.
        QPointer<QWidget> guard(widget);
        QCoreApplication::sendEvent(widget, &press);
        if (guard) QCoreApplication::sendEvent(widget, &move);
        if (guard) QCoreApplication::sendEvent(widget, &release);
        break;
      }
    }
  }

  void Modal() {
    HWND owner = in_.Bit() ? PickWindow() : nullptr;
    const bool ownerGood = owner == nullptr || IsWindow(owner);
    // The dialog is finished when this returns, so it is not tracked. It uses EndAtOnceProc, and
    // the checks of FuzzDialogProc play no part in it.
    const INT_PTR r = DialogBoxParamA(Instance, MAKEINTRESOURCE(kTemplate), owner, EndAtOnceProc, 0);
    FUZZ_CHECK(r == (ownerGood ? 7 : -1), "a modal dialog that ends at once gives EndDialog's result");
  }

  // Serves posted messages (up to a mark, so GetMessageA never waits), queued
  // calls and Qt's events.
  void Serve() {
    // Comes before the mark is posted, so messages that these events post are still served in this
    // round.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const DWORD ui = platform::UiThreadId();
    FUZZ_CHECK(PostThreadMessageA(ui, kDrained, 0, 0), "the mark is posted");
    MSG message{};
    for (;;) {
      FUZZ_CHECK(GetMessageA(&message, nullptr, 0, 0) > 0, "the queue gives its messages");
      // Messages posted while others are being dispatched land behind the mark and wait for the
      // next call of Serve, so a message that posts another cannot keep this loop running.
      if (message.hwnd == nullptr && message.message == kDrained) break;
      DispatchMessageA(&message);
    }
    // Qt holds back deleteLater objects until control returns to an event loop. None is running
    // here, so their deletion has to be asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void Finish() {
    // Disarms the procedure first, so that notifications arriving during the clean-up destroy
    // nothing on their own.
    Procedure = {};
    // An owner takes its owned dialogs with it.
    for (HWND dialog : dialogs_)
      if (IsWindow(dialog)) FUZZ_CHECK(DestroyWindow(dialog), "destroy at the end");
    // Empties the queue of messages for windows that have just died, which would otherwise be
    // served during the next input.
    Serve();
    for (HWND w : made_) {
      FUZZ_CHECK(!IsWindow(w), "no window outlives the input");
      CheckDead(w);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Set once, when the first input finishes, after that input's own windows have been deleted.
    // Each later input in the same process must come back to this number.
    static const qsizetype widgetsAtStart = QApplication::allWidgets().size();
    FUZZ_CHECK(QApplication::allWidgets().size() == widgetsAtStart, "no widget outlives the input");
  }

  // Only a reference: the input must outlive the program, and LLVMFuzzerTestOneInput declares it
  // first for that reason.
  FuzzInput& in_;
  std::vector<HWND> made_;     // every window made by this input
  std::vector<HWND> dialogs_;  // the dialogs among them
  // A window without an entry is one whose text is not known, not one whose text is empty.
  std::map<HWND, std::string> texts_;  // the text each window should have
};

}  // namespace

// fontconfig keeps caches that LeakSanitizer cannot see the roots of.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Must be set before the application is created, which is when Qt chooses its platform. The
  // final 0 keeps a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Static because QApplication keeps referring to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "window_fuzzer";
  static char* argv[] = {name, nullptr};
  Instance = platform::InitApplication(argc, argv);
  // Registration must come before the first creation by number, which follows below.
  platform::RegisterDialogTemplate(kTemplate, &kDialog);
  platform::RegisterBitmapResource(kBitmap, kBitmapXpm);
  // One dialog before the first input, so that fonts and styles load here.
  DestroyWindow(CreateDialogParamA(Instance, MAKEINTRESOURCE(kTemplate), nullptr, FuzzDialogProc, 0));
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}

// The application, the registered resources and the widget count last for the whole process; the
// model is new for each input, and Finish brings the windows and the queue back to a common
// starting point.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  WindowProgram program(in);
  program.Run();
  return 0;
}
