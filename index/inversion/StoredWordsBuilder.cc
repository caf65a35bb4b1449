#include "index/inversion/StoredWordsBuilder.h"

#include <string_view>

#include "index/format/SegmentFileNames.h"
#include "runtime/Utf8.h"

namespace Toveld {

namespace {

// The occurrences at one position of one sentence: the variants of one
// token (with the field markers before it).
struct Group {
  const TermOccurrence* begin;
  const TermOccurrence* end;
};

// The UTF-8 of `form` in `buffer` (room for 3 bytes a unit of 32 units);
// of a longer form only its first 32 units: the record refuses any form
// past 31 bytes all the same.
std::string_view Utf8Form(WStringView form, char* buffer) {
  return std::string_view(buffer, EncodeUtf8Units(form.substr(0, kMaxStoredFormBytes + 1), buffer));
}

bool IsConjunction(WStringView term, bool* isOf) {
  *isOf = EqualsNoCase(term, u"of");
  return *isOf || EqualsNoCase(term, u"and");
}

}  // namespace

StoredWordsBuilder::StoredWordsBuilder(std::span<const TermOccurrence> occurrences, int32_t sentenceCount,
                                       const LanguageProcessing& processor)
    : record_(sentenceCount) {
  char key[(kMaxStoredFormBytes + 1) * 3];
  char written[(kMaxStoredFormBytes + 1) * 3];
  int32_t lastSentence = 0;
  // Set at every sentence start and after every skipped token: the next
  // stored word starts a new run.
  bool breakMark = true;
  const TermOccurrence* const end = occurrences.data() + occurrences.size();
  for (const TermOccurrence* o = occurrences.data(); o != end;) {
    if (o->sentence > lastSentence) {
      if (o->sentence > sentenceCount) break;
      record_.StartSentence(o->sentence);
      lastSentence = o->sentence;
      breakMark = true;
    }
    Group group{o, o + 1};
    while (group.end != end && group.end->position == o->position && group.end->sentence == o->sentence) ++group.end;
    o = group.end;

    // The main form is the token as written (an extra stop word instead,
    // when one is there); the key form is the indexed form: the last
    // variant that is not as written (in practice the stem), or a later
    // lower-case copy. The field markers that share the token's position
    // are no form of the word: a word without a stem or a lower-case copy
    // keeps itself as its key.
    const TermOccurrence* main = nullptr;
    const TermOccurrence* other = nullptr;
    bool mainIsExtraStopWord = false;
    for (const TermOccurrence* v = group.begin; v != group.end; ++v) {
      if (processor.IsExtraStopWord(v->term.data(), static_cast<int32_t>(v->term.size()))) {
        main = v;
        mainIsExtraStopWord = true;
      } else if ((v->kind & kOccurrenceAsWritten) && main == nullptr) {
        main = v;
      }
      if (v->kind & kOccurrenceFieldMarker) continue;
      if (!(v->kind & kOccurrenceAsWritten) || (v->kind & kOccurrenceLowerCase)) other = v;
    }
    if (main == nullptr || main->term.size() == 1) {
      breakMark = true;
      continue;
    }
    if (mainIsExtraStopWord) {
      bool isOf;
      if (IsConjunction(main->term, &isOf)) {
        record_.AddConjunction(isOf, !breakMark);
      } else {
        breakMark = true;
      }
      continue;
    }
    // A form longer than 31 bytes of UTF-8 is not stored.
    breakMark = !record_.AddWord(Utf8Form(other != nullptr ? other->term : main->term, key),
                                Utf8Form(main->term, written), !breakMark);
  }
}

void StoredWordsBuilder::Write(Directory& directory, const WString& name) const {
  Ref<OutputStream> out = directory.CreateOutput(SegmentFileName(name, kStoredWordsExtension));
  record_.WriteTo(*out);
  out->Close();
}

}  // namespace Toveld
