/*
 * Turns the host part of a URL into one canonical spelling, or says why it is no host. Text in
 * brackets goes through ParseIpv6 into eight 16-bit pieces, which SerializeIpv6 writes back.
 * Anything else is percent-decoded, lower-cased and checked for forbidden characters, in that
 * order, so that an escaped character is judged like a plain one. Then EndsInANumber decides
 * whether the text is a name, kept as it is, or must pass ParseIpv4. A refusal fills failure and
 * may leave host changed.
 */
#include "crawlers/urls/UrlHost.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/Text.h"

namespace Toveld {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hexadecimal digits after it is kept, and ParseUrlHost then refuses it.
    // Decoding is done once: "%2541" becomes "%41", which is refused too.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// What a domain may not hold: the forbidden host code points, the other C0
// controls, '%' and DEL.
bool IsForbiddenInDomain(char c) {
  // Unsigned, so that a byte beyond ASCII counts as 128 or more and passes instead of looking like
  // a control.
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u == 0x7F) return true;
  switch (c) {
    case '#': case '%': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// One part of an IPv4 address: decimal, octal after a leading 0, or
// hexadecimal after "0x"; none when it holds another character. The value
// saturates beyond 32 bits, which every caller refuses.
std::optional<uint64_t> Ipv4Number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  uint64_t value = 0;
  for (const char c : part) {
    const int digit = radix == 16 ? HexValue(c) : (IsDigit(c) ? c - '0' : -1);
    if (digit < 0 || digit >= radix) return std::nullopt;
    // Freezing the value above 2^40 rules out overflow, while the loop goes on checking the
    // remaining digits.
    value = value > (uint64_t{1} << 40) ? value : value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
  }
  return value;
}

std::vector<std::string_view> Ipv4Parts(std::string_view host) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // One final dot is allowed: "1.2.3.4." has four parts. Other empty parts stay, and ParseIpv4
  // refuses them. At least one part is left, which ParseIpv4 needs for back().
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts;
}

// Whether the host's last part is a number, which makes the host an IPv4
// address (or no host at all).
bool EndsInANumber(std::string_view host) {
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  const size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  // The digit test catches a part such as "09", which is no valid octal number: "a.09" then fails
  // in ParseIpv4 instead of passing as a name.
  return std::all_of(last.begin(), last.end(), IsDigit) || Ipv4Number(last).has_value();
}

bool ParseIpv4(std::string_view input, std::string& host, std::string& failure) {
  const std::vector<std::string_view> parts = Ipv4Parts(input);
  if (parts.size() > 4) {
    failure = "its host ends in a number but is no IPv4 address: it has more than four parts";
    return false;
  }
  std::vector<uint64_t> numbers;
  for (const std::string_view part : parts) {
    const std::optional<uint64_t> number = Ipv4Number(part);
    if (!number) {
      failure = "its host ends in a number but is no IPv4 address";
      return false;
    }
    numbers.push_back(*number);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) {
      failure = "its IPv4 address has a part beyond 255";
      return false;
    }
  }
  const uint64_t lastLimit = uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= lastLimit) {
    failure = "its IPv4 address is beyond 255.255.255.255";
    return false;
  }
  uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  host.clear();
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24) host += '.';
    host += std::to_string((address >> shift) & 0xFF);
  }
  return true;
}

// The eight pieces of an IPv6 address, as the URL Standard reads one
// (a "::" for a run of zero pieces, an IPv4 address as the last two).
std::optional<std::array<uint16_t, 8>> ParseIpv6(std::string_view input) {
  std::array<uint16_t, 8> address{};
  size_t pieceIndex = 0;
  // Index of the first piece after "::"; the "::" takes one piece itself, so it stands for at
  // least one zero.
  std::optional<size_t> compress;
  size_t p = 0;
  const auto at = [&](size_t i) { return i < input.size() ? input[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++pieceIndex;
  }
  while (p < input.size()) {
    if (pieceIndex == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++pieceIndex;
      continue;
    }
    uint32_t value = 0;
    size_t length = 0;
    while (length < 4 && HexValue(at(p)) >= 0) {
      value = value * 16 + static_cast<uint32_t>(HexValue(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hexadecimal were the first decimal number of an IPv4 tail, so they
      // are read again.
      p -= length;
      if (pieceIndex > 6) return std::nullopt;
      size_t numbersSeen = 0;
      while (p < input.size()) {
        std::optional<uint32_t> ipv4Piece;
        if (numbersSeen > 0) {
          if (at(p) != '.' || numbersSeen >= 4) return std::nullopt;
          ++p;
        }
        if (!IsDigit(at(p))) return std::nullopt;
        while (IsDigit(at(p))) {
          const auto digit = static_cast<uint32_t>(at(p) - '0');
          if (ipv4Piece && *ipv4Piece == 0) return std::nullopt;
          ipv4Piece = ipv4Piece ? *ipv4Piece * 10 + digit : digit;
          if (*ipv4Piece > 255) return std::nullopt;
          ++p;
        }
        // Two numbers share a piece: 192 then 168 give 192 * 256 + 168, or 0xC0A8.
        address[pieceIndex] = static_cast<uint16_t>(address[pieceIndex] * 0x100 + *ipv4Piece);
        ++numbersSeen;
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon must have something after it, so "1:" is refused, while "1::" goes on to
      // the compression branch.
      if (p == input.size()) return std::nullopt;
    } else if (p < input.size()) {
      return std::nullopt;
    }
    address[pieceIndex++] = static_cast<uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap.
    // "1::2" holds 1 at index 0 and 2 at index 2; one swap puts the 2 at index 7.
    size_t swaps = pieceIndex - *compress;
    pieceIndex = 7;
    while (pieceIndex != 0 && swaps > 0) {
      std::swap(address[pieceIndex], address[*compress + swaps - 1]);
      --pieceIndex;
      --swaps;
    }
  } else if (pieceIndex != 8) {
    return std::nullopt;
  }
  return address;
}

// "[…]": lower-case hexadecimal pieces, the first longest run of two or
// more zero pieces written "::".
std::string SerializeIpv6(const std::array<uint16_t, 8>& address) {
  // 8 stands for no run; starting the length at 1 leaves out a lone zero, and the strict
  // comparison below keeps the first of equal runs.
  size_t runStart = 8;
  size_t runLength = 1;
  for (size_t i = 0; i < 8;) {
    size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > runLength) {
      runStart = i;
      runLength = end - i;
    }
    i = end == i ? i + 1 : end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "[";
  bool ignoreZero = false;
  for (size_t i = 0; i < 8; ++i) {
    if (ignoreZero && address[i] == 0) continue;
    ignoreZero = false;
    if (i == runStart) {
      // The piece before has already written one colon. For 1,0,0,2,0,0,0,3 the run starts at
      // index 4 and the text is "[1:0:0:2::3]".
      text += i == 0 ? "::" : ":";
      ignoreZero = true;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (address[i] >> shift) & 0xF;
      if (leading && digit == 0 && shift != 0) continue;
      leading = false;
      text += kHex[digit];
    }
    if (i != 7) text += ':';
  }
  return text + "]";
}

}  // namespace

bool ParseUrlHost(std::string_view input, std::string& host, std::string& failure) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" fails the test for ']', so size() - 2 cannot wrap around.
    const std::optional<std::array<uint16_t, 8>> address =
        input.back() == ']' ? ParseIpv6(input.substr(1, input.size() - 2)) : std::nullopt;
    if (!address) {
      failure = "its host in brackets is no IPv6 address";
      return false;
    }
    host = SerializeIpv6(*address);
    return true;
  }
  std::string& domain = host;
  if (input.find('%') == std::string_view::npos) {
    domain.assign(input);
  } else {
    domain = PercentDecoded(input);
  }
  for (char& c : domain) c = AsciiToLower(c);
  if (domain.empty()) {
    failure = "it names no host";
    return false;
  }
  for (const char c : domain) {
    if (IsForbiddenInDomain(c)) {
      const bool visible = static_cast<unsigned char>(c) > 0x20 && c != 0x7F;
      failure = "its host holds " + (visible ? "'" + std::string(1, c) + "'" : "the character of code " + std::to_string(c)) +
                ", which no host name may hold";
      return false;
    }
  }
  if (!EndsInANumber(domain)) return true;
  // domain is host itself, which ParseIpv4 writes, so its input is moved to a string of its own.
  const std::string name = std::move(domain);
  return ParseIpv4(name, host, failure);
}

}  // namespace Toveld
