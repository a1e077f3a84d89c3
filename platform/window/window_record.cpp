#include "platform/window/window_record.h"

#include <map>

namespace platform::window {
namespace {

// Ordered so that AllWindowHandles lists the oldest first.
std::map<UINT_PTR, std::unique_ptr<WindowRecord>>& Records() {
  static std::map<UINT_PTR, std::unique_ptr<WindowRecord>> records;
  return records;
}
// Handles start away from zero and small integers, step 4 like real ones.
UINT_PTR NextHandle = 0x10000;

}  // namespace

HWND AddWindowRecord(std::unique_ptr<WindowRecord> record) {
  const UINT_PTR value = NextHandle;
  NextHandle += 4;
  HWND handle = reinterpret_cast<HWND>(value);
  record->handle = handle;
  Records()[value] = std::move(record);
  return handle;
}

WindowRecord* FindWindowRecord(HWND window) {
  auto& records = Records();
  auto it = records.find(reinterpret_cast<UINT_PTR>(window));
  return it == records.end() ? nullptr : it->second.get();
}

void RemoveWindowRecord(HWND window) { Records().erase(reinterpret_cast<UINT_PTR>(window)); }

std::vector<HWND> AllWindowHandles() {
  std::vector<HWND> handles;
  for (const auto& [value, record] : Records()) handles.push_back(record->handle);
  return handles;
}

}  // namespace platform::window
