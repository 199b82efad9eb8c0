#include "check/language.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string_view>

#include "check/check_texts.h"
#include "check/failure_texts.h"
#include "check/image_texts.h"
#include "cli/messages.h"

namespace bytally {
namespace {

std::size_t Values(std::u16string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find(u"{}"); at != std::u16string_view::npos; at = text.find(u"{}", at + 2)) ++count;
  return count;
}

struct TextList {
  const char* name;
  std::span<const Bilingual* const> texts;
};

// Every list of two-language texts; scripts/bilingual-lists.py sees that each text is in its header's list.
const TextList kLists[] = {
    {"messages::kAll", messages::kAll},
    {"texts::kCheckBilinguals", texts::kCheckBilinguals},
    {"texts::kImageBilinguals", texts::kImageBilinguals},
    {"texts::kFailureBilinguals", texts::kFailureBilinguals},
};

TEST(Bilingual, EveryTextHasBothLanguagesWithTheSameValues) {
  for (const TextList& list : kLists) {
    for (std::size_t i = 0; i < list.texts.size(); ++i) {
      const Bilingual& m = *list.texts[i];
      EXPECT_FALSE(m.Chinese.empty()) << list.name << " " << i;
      EXPECT_FALSE(m.English.empty()) << list.name << " " << i;
      EXPECT_NE(m.Chinese, m.English) << list.name << " " << i << " is the same in both languages";
      EXPECT_EQ(Values(m.Chinese), Values(m.English)) << list.name << " " << i;
    }
  }
}

}  // namespace
}  // namespace bytally
