#include "check/image/srecord.h"

#include <array>

#include "check/image/image_record_lines.h"

namespace bytally {
namespace {

constexpr std::size_t kPrefix = 2;  // "S" and the type digit
constexpr unsigned kChecksumOk = 0xFF;
constexpr unsigned kByteMask = 0xFF;
constexpr int kTypes = 10;
// The address field's bytes of S0 to S9; 0 where the type does not exist (S4).
constexpr std::array<std::size_t, kTypes> kAddressBytes = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// S0 is the header, S1 to S3 data, S5 and S6 counts, S7 to S9 the end.
constexpr int kHeader = 0;
constexpr int kFirstData = 1;
constexpr int kLastData = 3;
constexpr int kCount16 = 5;
constexpr int kCount24 = 6;

bool IsData(int type) { return type >= kFirstData && type <= kLastData; }
bool IsCount(int type) { return type == kCount16 || type == kCount24; }

LineResult ReadRecord(int type, std::uint32_t address, std::span<const unsigned char> data, std::uint64_t number,
                      SRecordState& state, ImageBuilder& builder) {
  if (type == kHeader) {
    builder.AddHeader(data);
  } else if (IsData(type)) {
    ++state.DataRecords;
    if (!builder.AddData(address, data, number)) return LineFailure(ImageFailureKind::AddressPastEnd, number);
  } else if (IsCount(type)) {
    if (!data.empty()) return LineFailure(ImageFailureKind::WrongLength, number);
    // S5 holds the count's low 16 bits and S6 its low 24, as srec_cat writes a count past them.
    const std::uint64_t held = state.DataRecords & ((std::uint64_t{1} << (8 * kAddressBytes[type])) - 1);
    if (address != held) return LineFailure(ImageFailureKind::BadCount, number);
    return LineRead::Count;
  } else {
    if (!data.empty()) return LineFailure(ImageFailureKind::WrongLength, number);
    BYTALLY_TRY_DONE(builder.SetStart(ImageStart{ImageStart::Kind::Linear, address}, number));
    return LineRead::End;
  }
  return LineRead::Record;
}

}  // namespace

LineResult ReadSRecordLine(std::string_view line, std::uint64_t number, SRecordState& state, ImageBuilder& builder) {
  if (line.size() < kPrefix || line[0] != 'S') return LineFailure(ImageFailureKind::NotARecord, number);
  if (line[1] < '0' || line[1] > '9') return LineFailure(ImageFailureKind::UnknownRecordType, number);
  int type = line[1] - '0';
  std::size_t addressBytes = kAddressBytes[type];
  if (addressBytes == 0) return LineFailure(ImageFailureKind::UnknownRecordType, number);
  RecordBuffer buffer;
  BYTALLY_TRY(decoded, RecordBytes(line.substr(kPrefix), number, buffer));
  std::span<const unsigned char> bytes = decoded.Bytes;
  // The count byte counts the address, the data and the checksum.
  if (bytes.size() < 2 + addressBytes || bytes.size() != 1 + std::size_t{bytes[0]}) {
    return LineFailure(ImageFailureKind::WrongLength, number);
  }
  if ((decoded.Total & kByteMask) != kChecksumOk) return LineFailure(ImageFailureKind::BadChecksum, number);
  std::uint32_t address = BigEndian(bytes.subspan(1, addressBytes));
  auto data = bytes.subspan(1 + addressBytes, bytes.size() - 2 - addressBytes);
  return ReadRecord(type, address, data, number, state, builder);
}

bool BeginsAsSRecord(std::string_view start) {
  return start.size() > 1 && start[0] == 'S' && start[1] >= '0' && start[1] <= '9';
}

ImageDone ReadSRecord(const TextSource& file, ImageBuilder& builder) {
  SRecordState state;
  return ReadRecordLines(file, builder, [&state](std::string_view line, std::uint64_t number, ImageBuilder& into) {
    return ReadSRecordLine(line, number, state, into);
  });
}

}  // namespace bytally
