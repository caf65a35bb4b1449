/*
 * Loads stop words by reading the whole file into bytes, widening them to 16-bit units with CR LF
 * folded to LF, then cutting the units into pieces that go one by one to Add. No entry is added
 * before the read has succeeded, so a failed load leaves the set unchanged.
 */
#include "index/analysis/StopWordSet.h"

#include <cstdio>
#include <memory>

namespace Toveld {

void StopWordSet::Add(WStringView word) {
  if (static_cast<int64_t>(word.size()) > longest_) longest_ = static_cast<int32_t>(word.size());
  words_.Insert(WString(word));
}

bool StopWordSet::LoadFile(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  std::string bytes;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.append(chunk, got);
  if (std::ferror(file.get())) return false;

  // Text-mode reading: CR LF becomes LF before lines are cut.
  WString units;
  units.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    units.push_back(static_cast<unsigned char>(bytes[i]));
  }

  size_t pos = 0;
  while (pos < units.size()) {
    // One piece: up to and including the next LF, at most 511 units.
    size_t len = 0;
    while (len < kMaxEntryLength && pos + len < units.size()) {
      if (units[pos + len++] == u'\n') break;
    }
    WStringView piece(units.data() + pos, len);
    pos += len;
    const size_t zero = piece.find(u'\0');
    if (zero != WStringView::npos) piece = piece.substr(0, zero);
    const size_t withLf = piece.size();
    if (!piece.empty() && piece.back() == u'\n') piece.remove_suffix(1);
    // A CR survives the folding when two stood before the LF: a CR CR LF arrives here as a CR LF,
    // withLf is 3, and the CR at index 1 cuts the piece to a.
    if (withLf > 1 && piece[withLf - 2] == u'\r') {
      piece = piece.substr(0, withLf - 2);
    }
    Add(piece);
  }
  return true;
}

}  // namespace Toveld
