/*
 * Decodes the old settings in one forward pass and, apart from that, turns a single attribute into
 * a registry call. Nothing is collected across crawlers: each is handed over before the next is
 * read, so an error further on does not take back what the sink has already received.
 */
#include "collections/settings/FirstReleaseSettings.h"

#include <string>

#include "runtime/Utf8.h"

namespace Toveld {
namespace {

WString ReadByteText(InputStream& in) {
  std::string bytes;
  in.ReadByteString(bytes);
  return DecodeUtf8Strict(bytes);
}

}  // namespace

void ReadFirstReleaseSettings(InputStream& in, const FirstReleaseCrawlerSink& sink) {
  const uint32_t unused = in.ReadCount(1);
  // The values are dropped, but must be read to bring the stream to the crawler count.
  for (uint32_t i = 0; i < unused; ++i) in.ReadVInt();
  // A type, three texts and an attribute count of at least a byte each.
  const uint32_t crawlers = in.ReadCount(5);
  for (uint32_t i = 0; i < crawlers; ++i) {
    FirstReleaseCrawler crawler;
    crawler.type = static_cast<int32_t>(in.ReadVInt());
    crawler.name = ReadByteText(in);
    crawler.location = ReadByteText(in);
    ReadByteText(in);
    // Only type 1 has these two fields in the stream; reading them for another type would take the
    // attribute count for a setting.
    if (crawler.type == 1) {
      crawler.recursive = in.ReadVInt() != 0;
      crawler.defaultLanguage = static_cast<int32_t>(in.ReadVInt());
    }
    std::vector<FirstReleaseAttribute> attributes;
    // A name and a kind of at least a byte each.
    const uint32_t count = in.ReadCount(2);
    for (uint32_t j = 0; j < count; ++j) {
      FirstReleaseAttribute& attribute = attributes.emplace_back();
      attribute.name = ReadByteText(in);
      attribute.kind = static_cast<int32_t>(in.ReadVInt());
    }
    sink(crawler, attributes);
  }
}

void AddFirstReleaseAttribute(AttributeRegistry& registry, const FirstReleaseAttribute& attribute) {
  const int32_t kind = attribute.kind;
  if (kind == 0) {
    registry.AddAttribute(attribute.name, kAttributeString, kUserOwner);
    return;
  }
  // An unknown kind, such as 5 or -1, is passed over without an error, so the caller can go on
  // with the next attribute.
  if (kind < 1 || kind > 4) return;
  const bool returned = kind == 2 || kind == 4;
  const bool tokenized = kind == 3 || kind == 4;
  registry.AddAttributeExclusive(attribute.name, u"", returned, false, tokenized, kAttributeString, false, kUserOwner);
}

}  // namespace Toveld
