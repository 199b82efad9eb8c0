#pragma once

#include <string_view>

namespace bytally {

// The languages the program speaks. The window speaks Chinese always;
// bytally-sum the user's language, English where we have no Chinese user.
enum class Language { Chinese, English };

// One text in both languages.
struct Bilingual {
  std::u16string_view Chinese;
  std::u16string_view English;
  constexpr std::u16string_view In(Language language) const {
    return language == Language::Chinese ? Chinese : English;
  }
};

}  // namespace bytally
