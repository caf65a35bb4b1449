// XMLStackTokens: every piece of markup the XML builder writes.
//
// Nodes write markup only from this table, so the builder's output form is
// decided in one place. Constant; thread-safe.
#pragma once

#include <string_view>

struct XMLStackTokens {
  static constexpr std::string_view kOpen = "<";
  static constexpr std::string_view kClose = ">";
  static constexpr std::string_view kSpace = " ";
  static constexpr std::string_view kEquals = "=";
  static constexpr std::string_view kQuote = "\"";
  static constexpr std::string_view kAmpersand = "&amp;";
  static constexpr std::string_view kQuoteEntity = "&quot;";
  static constexpr std::string_view kLessThan = "&lt;";
  static constexpr std::string_view kGreaterThan = "&gt;";
  static constexpr std::string_view kSlash = "/";
  static constexpr std::string_view kInstructionOpen = "<?";
  static constexpr std::string_view kInstructionClose = "?>";
  // U+FFFD in UTF-8: stands for a character XML does not allow.
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
};
