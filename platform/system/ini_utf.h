#pragma once
// Text between UTF-8 and UTF-16 as Qt converts it, so that names and values
// read from an INI file come out as QSettings gives them, malformed bytes
// included: a malformed sequence gives U+FFFD for its first byte and the rest
// are read afresh, a byte order mark at the very start is dropped, and a lone
// surrogate becomes '?' on the way back to UTF-8.
#include <string>
#include <string_view>

// QSettings decodes a value in pieces (between its escapes and quotes) with
// one decoder, so a sequence cut by an escape resumes after it; when it then
// turns out malformed, Qt gives one U+FFFD and also drops the next byte.
class Utf8Decoder {
 public:
  // Appends the characters `bytes` complete; a sequence cut short at their
  // end waits for the next bytes.
  void Feed(std::string_view bytes, std::u16string& out);
  // The end of the text: each byte of a sequence cut short becomes U+FFFD.
  // (QSettings reads a value without this step, so there they are lost.)
  void Finish(std::u16string& out);

 private:
  void Emit(char32_t c, std::u16string& out);

  std::string pending_;  // a sequence cut short by the end of the last piece
  bool started_ = false;
};

std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);
