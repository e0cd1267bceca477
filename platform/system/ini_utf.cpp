/*
 * Converts text between UTF-8 and UTF-16. DecodeOne judges one sequence at the start of its bytes.
 * Utf8Decoder::Feed runs it over a piece, keeps a sequence cut short by the piece's end in
 * pending_, and judges it again joined with the next piece's first bytes. Finish turns what is
 * still pending into U+FFFD, and Utf8FromUtf16 encodes units back, joining surrogate pairs.
 */
#include "platform/system/ini_utf.h"

#include <algorithm>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// One character from the start of `bytes`, judged as Qt judges it.
struct Decoded {
  enum class Kind { kCharacter, kMalformed, kCutShort } kind;
  char32_t character = 0;
  std::size_t length = 0;
};

Decoded DecodeOne(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Decoded::Kind::kCharacter, lead, 1};
  std::size_t length;
  char32_t c;
  // Below 0xC2 are the continuation bytes and the leads C0 and C1, which could only begin overlong
  // two-byte forms.
  if (lead < 0xC2) return {Decoded::Kind::kMalformed};
  if (lead < 0xE0) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead < 0xF0) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead < 0xF5) {
    length = 4;
    c = lead & 0x07;
  } else {
    return {Decoded::Kind::kMalformed};
  }
  // Continuation bytes are checked as far as they go before a short length counts, so E2 82 at the
  // end is cut short but E2 41 is malformed at once.
  const std::size_t available = std::min(bytes.size(), length);
  for (std::size_t i = 1; i < available; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (!IsContinuation(b)) return {Decoded::Kind::kMalformed};
    c = (c << 6) | (b & 0x3F);
  }
  if (available < length) return {Decoded::Kind::kCutShort};
  // The least value each length may carry, indexed by length: E0 80 80 decodes to 0, below 0x800,
  // so it is overlong and malformed.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {Decoded::Kind::kMalformed};
  return {Decoded::Kind::kCharacter, c, length};
}

}  // namespace

void Utf8Decoder::Emit(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // For example U+1F600: 0xF600 gives the high unit 0xD83D from its top ten bits and the low
    // unit 0xDE00 from its bottom ten.
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

void Utf8Decoder::Feed(std::string_view bytes, std::u16string& out) {
  if (bytes.empty()) return;
  std::size_t at = 0;
  if (!pending_.empty() || !started_) {
    // The first character, or the one the last piece cut short, is judged
    // from at most four bytes: the pending ones and the first of these.
    const std::size_t taken = std::min(bytes.size(), 4 - pending_.size());
    const std::string head = pending_ + std::string(bytes.substr(0, taken));
    const Decoded first = DecodeOne(head);
    if (first.kind == Decoded::Kind::kCutShort) {
      pending_ = head;
      return;
    }
    if (first.kind == Decoded::Kind::kMalformed) {
      Emit(kReplacement, out);
      // One U+FFFD stands for the pending bytes together with the first new byte, so reading
      // resumes at this piece's second byte.
      at = 1;
    } else {
      if (started_ || first.character != 0xFEFF) Emit(first.character, out);
      // Only this piece's bytes are skipped: two pending bytes of a three-byte sequence leave one
      // byte to skip here.
      at = first.length - pending_.size();
    }
    pending_.clear();
    started_ = true;
  }
  while (at < bytes.size()) {
    const Decoded next = DecodeOne(bytes.substr(at));
    if (next.kind == Decoded::Kind::kCutShort) {
      pending_ = bytes.substr(at);
      return;
    }
    if (next.kind == Decoded::Kind::kMalformed) {
      Emit(kReplacement, out);
      ++at;
    } else {
      Emit(next.character, out);
      at += next.length;
    }
  }
}

void Utf8Decoder::Finish(std::u16string& out) {
  // Each pending byte gives its own U+FFFD, so two bytes left of a four-byte sequence give two.
  for (std::size_t i = 0; i < pending_.size(); ++i) Emit(kReplacement, out);
  pending_.clear();
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  Utf8Decoder decoder;
  decoder.Feed(text, out);
  decoder.Finish(out);
  return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      // A low surrogate first, or a high one with no low after it, stands alone.
      const bool paired = c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      if (!paired) {
        out += '?';
        continue;
      }
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
