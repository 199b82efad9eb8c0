#include "check/text_encoding.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace bytally {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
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

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
      char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      AppendUtf8(out, c);
      ++i;
    } else if (IsHigh(u) || IsLow(u)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

namespace {

// UTF-8 to UTF-16; each byte that starts no valid sequence goes to invalid(out, byte).
template <typename OnInvalid>
std::u16string DecodeUtf8(std::string_view text, OnInvalid invalid) {
  constexpr char32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 4;
    bool valid = extra < 4 && i + extra < text.size();
    char32_t c = extra < 4 ? lead & (0x7F >> extra) : 0;
    for (size_t k = 1; valid && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    valid = valid && c >= kMinForLength[extra] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    if (!valid) {
      invalid(out, lead);
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += extra + 1;
  }
  return out;
}

constexpr char16_t kEscapedByteBase = 0xDC00;

bool IsEscapedByte(char16_t u) { return u >= kEscapedByteBase + 0x80 && u <= kEscapedByteBase + 0xFF; }

}  // namespace

std::u16string FromUtf8(std::string_view text) {
  return DecodeUtf8(text, [](std::u16string& out, unsigned char) { AppendUtf16(out, kReplacement); });
}

std::u16string FromPosixName(std::string_view bytes) {
  // Bytes below 0x80 are always valid UTF-8, so every invalid one is 0x80..0xFF.
  return DecodeUtf8(bytes,
                    [](std::u16string& out, unsigned char b) { out += static_cast<char16_t>(kEscapedByteBase + b); });
}

namespace {

template <typename Convert>
std::string PosixNameWith(std::u16string_view text, Convert convert) {
  std::string out;
  out.reserve(text.size() * 3);
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The low half of a pair (U+1F4A9 is D83D DCA9) is a character's, not a byte's.
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
      ++i;
      continue;
    }
    if (!IsEscapedByte(text[i])) continue;
    out += convert(text.substr(from, i - from));
    out += static_cast<char>(text[i] - kEscapedByteBase);
    from = i + 1;
  }
  out += convert(text.substr(from));
  return out;
}

}  // namespace

std::string ToPosixName(std::u16string_view text) { return PosixNameWith(text, ToUtf8); }

std::string ToPosixNameWith(std::u16string_view text,
                            const std::function<std::string(std::u16string_view)>& characters) {
  return PosixNameWith(text, characters);
}

#ifdef _WIN32
namespace {

// Code pages whose conversion takes no default character: passing one makes
// WideCharToMultiByte fail (UTF-8, UTF-7, GB18030, the ISO-2022 and ISCII pages).
bool TakesNoDefaultCharacter(unsigned codePage) {
  return codePage == CP_UTF8 || codePage == CP_UTF7 || codePage == 54936 || codePage == 42 ||
         (codePage >= 50220 && codePage <= 50229) || (codePage >= 57002 && codePage <= 57011);
}

}  // namespace

std::optional<std::string> ToCodePage(std::u16string_view text, unsigned codePage, Unheld unheld) {
  if (text.empty()) return std::string();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  int count = static_cast<int>(text.size());
  bool plain = TakesNoDefaultCharacter(codePage);
  // No best fit: "²" must not become "2", nor "ä" "a".
  DWORD flags = plain ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = plain ? nullptr : "?";
  BOOL usedDefault = FALSE;
  BOOL* used = plain ? nullptr : &usedDefault;
  int needed = WideCharToMultiByte(codePage, flags, wide, count, nullptr, 0, fallback, used);
  if (needed <= 0) return std::nullopt;
  std::string out(static_cast<size_t>(needed), '\0');
  if (WideCharToMultiByte(codePage, flags, wide, count, out.data(), needed, fallback, used) != needed)
    return std::nullopt;
  if (unheld == Unheld::AsQuestionMark) return out;
  if (usedDefault) return std::nullopt;
  // Read back, the bytes must give the very text: this also catches a
  // mapping the flags did not stop, and an unpaired surrogate in UTF-8.
  int back = MultiByteToWideChar(codePage, 0, out.data(), needed, nullptr, 0);
  std::u16string again(static_cast<size_t>(back > 0 ? back : 0), u'\0');
  if (back <= 0 ||
      MultiByteToWideChar(codePage, 0, out.data(), needed, reinterpret_cast<wchar_t*>(again.data()), back) != back ||
      again != text) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> ToReportEncoding(std::u16string_view text, Unheld unheld) {
  return ToCodePage(text, GetACP(), unheld);
}

std::u16string FromReportEncoding(std::string_view bytes) {
  if (bytes.empty()) return {};
  int count = static_cast<int>(bytes.size());
  int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, nullptr, 0);
  if (needed <= 0) return FromUtf8(bytes);
  std::u16string out(static_cast<size_t>(needed), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, reinterpret_cast<wchar_t*>(out.data()), needed);
  return out;
}
#else
// A name's bytes go into the report as they are, so that the record names the very file.
std::optional<std::string> ToReportEncoding(std::u16string_view text, Unheld) { return ToPosixName(text); }

std::u16string FromReportEncoding(std::string_view bytes) { return FromPosixName(bytes); }
#endif

}  // namespace bytally
