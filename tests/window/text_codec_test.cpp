// Windows-1252 bytes and their Unicode characters.
#include <gtest/gtest.h>

#include "platform/window/text_codec.h"

namespace {

using platform::window::FromWindows1252;
using platform::window::ToWindows1252;

// Checks the conversion in both directions: known pairs, a round trip of the bytes 1 to 255, and
// the fallbacks for unmappable characters and a null pointer.
TEST(TextCodec, KnownCharacters) {
  struct Case {
    const char* bytes;
    // From 0x80 to 0x9F the code page differs from Latin-1: 0x80 becomes U+20AC, while 0xE8 keeps
    // its value.
    char16_t character;
  } cases[] = {{"\xB0", 0x00B0}, {"\xE8", 0x00E8}, {"\x80", 0x20AC}, {"\x85", 0x2026},
               {"\x99", 0x2122}, {"\x9F", 0x0178}, {"A", u'A'},      {"\xFF", 0x00FF}};
  for (const Case& c : cases) {
    const QString text = FromWindows1252(c.bytes);
    ASSERT_EQ(1, text.size()) << c.bytes;
    EXPECT_EQ(c.character, text[0].unicode());
    EXPECT_EQ(std::string(c.bytes), ToWindows1252(text));
  }
}

TEST(TextCodec, EveryByteComesBack) {
  std::string all;
  // Includes bytes without an assigned character, such as 0x81, which still have to survive.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(all, ToWindows1252(FromWindows1252(all)));
}

TEST(TextCodec, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ("a?b", ToWindows1252(QString::fromUtf8("a\u4E2Db")));
  EXPECT_TRUE(FromWindows1252(static_cast<const char*>(nullptr)).isEmpty());
}

}  // namespace
