#include "cli/messages.h"

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace bytally {
namespace {

std::optional<Language> chosen;

Language FromEnvironment() {
#ifdef _WIN32
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? Language::Chinese : Language::English;
#else
  // The first of these that is set decides, as it does for the C library.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    return std::string_view(value).starts_with("zh") ? Language::Chinese : Language::English;
  }
  return Language::English;
#endif
}

}  // namespace

Language UserLanguage() {
  if (!chosen) chosen = FromEnvironment();
  return *chosen;
}

void SetUserLanguage(Language language) { chosen = language; }

namespace {

std::u16string Filled(std::u16string_view text, std::initializer_list<std::u16string_view> values) {
  std::u16string said;
  auto value = values.begin();
  std::size_t from = 0;
  for (std::size_t at = text.find(u"{}"); at != std::u16string_view::npos && value != values.end();
       at = text.find(u"{}", from)) {
    said.append(text.substr(from, at - from)).append(*value++);
    from = at + 2;
  }
  return said.append(text.substr(from));
}

}  // namespace

std::u16string Say(const Bilingual& message, std::initializer_list<std::u16string_view> values) {
  return Filled(message.In(UserLanguage()), values);
}

std::u16string Say(const Counted& message, std::initializer_list<std::u16string_view> values) {
  bool one = UserLanguage() == Language::English && values.size() > 0 && *values.begin() == u"1";
  return Filled(one ? message.EnglishOne : message.Many.In(UserLanguage()), values);
}

}  // namespace bytally
