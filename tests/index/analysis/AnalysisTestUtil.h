// Helpers of the text-analysis tests: a temporary folder for stop-word
// files, and compact renderings of tokens.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "index/analysis/LanguageProcessing.h"
#include "runtime/Utf8.h"

namespace Toveld::AnalysisTest {

// A fresh folder under the system's temporary directory, removed with the
// object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "toveld-analysis-XXXXXX");
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Writes `bytes` exactly as given to the file `name` of the folder.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Path() const { return path_.string(); }
  WString WidePath() const { return DecodeUtf8Strict(path_.string()); }

 private:
  std::filesystem::path path_;
};

// `text` as UTF-8 that prints: a surrogate pair as its code point.
inline std::string Readable(WStringView text) {
  std::string out;
  AppendUtf8CodePoints(text, out);
  return out;
}

// One variant as "text", followed, when any is non-zero, by "/" and
// t<type>, f<flags>, p<part> (e.g. "mail/t1f2p1").
inline std::string RenderVariant(const LanguageProcessing::Token::Variant& v) {
  std::string out = Readable(WStringView(v.text, v.length));
  if (v.type || v.flags || v.partNumber) {
    out += '/';
    if (v.type) out += "t" + std::to_string(v.type);
    if (v.flags) out += "f" + std::to_string(v.flags);
    if (v.partNumber) out += "p" + std::to_string(v.partNumber);
  }
  return out;
}

// All variants of the current token, separated by spaces.
inline std::string RenderToken(const LanguageProcessing::Token& token) {
  std::string out;
  for (int32_t i = 0; i < token.variantCount; ++i) {
    if (i) out += ' ';
    out += RenderVariant(token.variants[i]);
  }
  return out;
}

// Every token of `text`, each rendered with all its variants.
inline std::vector<std::string> AllVariants(const LanguageProcessing& processor,
                                            WStringView text) {
  std::vector<std::string> out;
  Ref<LanguageProcessing::Token> token =
      processor.BeginTokens(text.data(), static_cast<int32_t>(text.size()));
  while (processor.NextToken(*token)) out.push_back(RenderToken(*token));
  return out;
}

// The text of the first variant of every token of `text`; with
// `withBreaks`, followed by "@<break position>" when the token ends a
// sentence.
inline std::vector<std::string> Words(const LanguageProcessing& processor, WStringView text,
                                      bool withBreaks = false) {
  std::vector<std::string> out;
  Ref<LanguageProcessing::Token> token =
      processor.BeginTokens(text.data(), static_cast<int32_t>(text.size()));
  while (processor.NextToken(*token)) {
    const LanguageProcessing::Token::Variant& v = token->variants[0];
    std::string word = Readable(WStringView(v.text, v.length));
    if (withBreaks && token->sentenceBreak) word += "@" + std::to_string(token->breakPosition);
    out.push_back(word);
  }
  return out;
}

// The text of every token of `text` that a query searches
// (NextQueryToken).
inline std::vector<std::string> QueryWords(const LanguageProcessing& processor, WStringView text) {
  std::vector<std::string> out;
  Ref<LanguageProcessing::Token> token =
      processor.BeginTokens(text.data(), static_cast<int32_t>(text.size()));
  while (processor.NextQueryToken(*token)) {
    out.push_back(Readable(WStringView(token->variants[0].text, token->variants[0].length)));
  }
  return out;
}

using Strings = std::vector<std::string>;

}  // namespace Toveld::AnalysisTest
