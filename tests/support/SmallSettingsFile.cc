#include "tests/support/SmallSettingsFile.h"

namespace Toveld::Testing {

std::string SmallSettingsFile(SettingsFileCount damaged, uint32_t value) {
  std::string bytes;
  const auto raw = [&](std::initializer_list<int> values) {
    for (int b : values) bytes.push_back(static_cast<char>(b));
  };
  const auto text = [&](const char* s) {
    bytes += s;
    bytes.push_back('\0');
  };
  // A VInt: the count itself, or `value` in its place.
  const auto count = [&](SettingsFileCount which, uint32_t actual) {
    uint32_t v = which == damaged ? value : actual;
    for (; v >= 0x80; v >>= 7) bytes.push_back(static_cast<char>((v & 0x7F) | 0x80));
    bytes.push_back(static_cast<char>(v));
  };
  raw({0, 0, 0, 18, 1});  // version, MaxSearchThreads
  count(SettingsFileCount::kPartitions, 0);
  count(SettingsFileCount::kCrawlers, 1);
  text("web");
  raw({1});  // log level
  count(SettingsFileCount::kDefinitions, 2);
  text("color");
  text("color");
  raw({0, 1, 0, 0, 0, 1, 0});  // a string dimension, number 1
  count(SettingsFileCount::kOwners, 1);
  text("__user");
  text("t");
  text("t");
  raw({1, 1, 1, 0, 0, 0, 0x80, 2, 1});  // a sortable string, key 0x100, one owner
  text("__user");
  text("d");
  count(SettingsFileCount::kTagPairs, 1);
  text("<a>");
  text("</a>");
  raw({1, 1, 0, 1});  // related words, feedback, extra data, sentences
  count(SettingsFileCount::kDimensionCounter, 1);
  count(SettingsFileCount::kDimensionValues, 2);
  text("red");
  raw({1});
  text("blue");
  raw({1});
  count(SettingsFileCount::kIdLists, 1);
  count(SettingsFileCount::kIdListElements, 3);
  raw({1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0});
  raw({0});  // MaxDocumentAge
  count(SettingsFileCount::kValueEntries, 2);
  raw({0, 1, 0});  // a free entry; "a" used once, rank 0
  text("a");
  raw({1, 0x32, 0xAC, 2, 0, 0, 0, 0, 1});  // noise, passages 50 and 300, flags, purge time, estimates
  return bytes;
}

}  // namespace Toveld::Testing
