// Writes the message catalogue "ErrorMsgs.dat" from runtime/ErrorMessages.def.
//
// Format: per error code, in code order, a VInt byte length (7 bits per
// byte, least significant group first, high bit set on every byte but the
// last) followed by the UTF-8 text; a 0-length record ends the file. The
// file is written beside its target and renamed over it, so a failed run
// never leaves half a catalogue.
//
// Usage: MakeErrorMsgs <output path>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

struct Record {
  int code;
  std::string_view text;
};

constexpr Record kRecords[] = {
#define TOVELD_ERROR_MESSAGE(code, name, text) {code, text},
#include "runtime/ErrorMessages.def"
#undef TOVELD_ERROR_MESSAGE
};

void AppendVInt(std::string& out, unsigned value) {
  while (value > 0x7F) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output path>\n", argv[0]);
    return 2;
  }
  std::string data;
  int expected = 0;
  for (const Record& r : kRecords) {
    if (r.code != expected || r.text.empty()) {
      std::fprintf(stderr, "ErrorMessages.def: code %d is out of order or empty\n", r.code);
      return 1;
    }
    ++expected;
    AppendVInt(data, static_cast<unsigned>(r.text.size()));
    data.append(r.text);
  }
  AppendVInt(data, 0);

  const std::string target = argv[1];
  const std::string temporary = target + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) {
    std::perror(temporary.c_str());
    return 1;
  }
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::perror(target.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
