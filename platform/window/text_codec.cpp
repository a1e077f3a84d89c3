#include "platform/window/text_codec.h"

#include <array>
#include <cstring>

namespace platform::window {
namespace {

// 0x80..0x9F; the five unassigned bytes map to the C1 control of the same value.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString Decode(const char* bytes, std::size_t size) {
  QString text;
  text.reserve(static_cast<qsizetype>(size));
  for (std::size_t i = 0; i < size; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    text.append(QChar(b >= 0x80 && b < 0xA0 ? HighControls[b - 0x80] : char16_t{b}));
  }
  return text;
}

}  // namespace

QString FromWindows1252(const char* bytes) {
  if (!bytes) return {};
  return Decode(bytes, std::strlen(bytes));
}

QString FromWindows1252(const std::string& bytes) { return Decode(bytes.data(), bytes.size()); }

std::string ToWindows1252(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (QChar c : text) {
    const char16_t u = c.unicode();
    char out = '?';
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out = static_cast<char>(u);
    } else {
      for (std::size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == u) {
          out = static_cast<char>(0x80 + i);
          break;
        }
      }
    }
    bytes.push_back(out);
  }
  return bytes;
}

}  // namespace platform::window
