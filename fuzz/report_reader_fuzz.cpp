// libFuzzer target for the report reader: any bytes, handed over in chunks of
// any size, are read to their end without a crash, a hang or a failure; the
// items come in line order, the same however the bytes arrive; and each record
// read, written out again, reads back as the same record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check/report_reader.h"

namespace {

using bytally::ReportItem;
using bytally::ReportReader;
using bytally::Result;

void Require(bool holds) {
  if (!holds) std::abort();
}

ReportReader::Source SourceOf(std::string_view text, std::size_t chunk, std::size_t& at) {
  return [text, chunk, &at](std::span<unsigned char> buffer) -> Result<std::size_t> {
    std::size_t n = std::min({buffer.size(), chunk, text.size() - at});
    std::memcpy(buffer.data(), text.data() + at, n);
    at += n;
    return n;
  };
}

// Each item as text, "R<line>|date|path|shown" or "D<line>".
std::vector<std::string> Items(std::string_view text, std::size_t chunk) {
  std::size_t at = 0;
  ReportReader reader(SourceOf(text, chunk, at));
  const std::uint64_t lines = 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  std::vector<std::string> items;
  std::uint64_t last = 0;
  while (true) {
    Result<ReportItem> next = reader.Next();
    Require(next.Ok());
    const ReportItem& item = next.Value();
    if (item.What == ReportItem::Kind::End) break;
    std::uint64_t line = item.What == ReportItem::Kind::Record ? item.Record.Line : item.Line;
    Require(line > last && line <= lines);
    last = line;
    Require(items.size() <= lines);
    if (item.What == ReportItem::Kind::Damaged) {
      items.push_back("D" + std::to_string(line));
      continue;
    }
    const auto& r = item.Record;
    Require(!r.PathBytes.empty() && r.PathBytes.find('\r') == std::string_view::npos &&
            r.PathBytes.find('\0') == std::string_view::npos);
    std::string entry = "R" + std::to_string(line);
    entry.append("|").append(r.SavedAt).append("|").append(r.PathBytes).append("|").append(r.ShownBytes);
    items.push_back(std::move(entry));
  }
  Require(at == text.size());
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the size of the pieces the rest arrives in.
  std::size_t chunk = 1 + data[0] % 61;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> items = Items(text, chunk);
  Require(items == Items(text, 1 << 20));
  // A record read and written out again reads back as itself.
  for (const std::string& item : items) {
    if (item[0] != 'R') continue;
    std::size_t a = item.find('|'), b = item.find('|', a + 1), c = item.find('|', b + 1);
    std::string again = item.substr(a + 1, b - a - 1) + "\r\n" + item.substr(b + 1, c - b - 1) +
                        "\r\nCHECK SUM= " + item.substr(c + 1) + "\r\n" + std::string(50, '-') + "\r\n";
    std::vector<std::string> reread = Items(again, chunk);
    Require(reread.size() == 1 && reread[0] == "R1" + item.substr(a));
  }
  return 0;
}
