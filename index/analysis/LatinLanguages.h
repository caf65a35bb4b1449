// The five Latin-script language processors. Each differs from the others
// only in its stop-word files and its Snowball stemmer:
//
//   class                  stop words              extra stop words        stemmer
//   LanguageProcessingEN   "stopwords_en.txt"      "stopwords_en_ext.txt"  english (Porter2)
//   LanguageProcessingFR   "stopwords_fr.txt"      none                    french
//   LanguageProcessingIT   "stopwords_it.txt"      none                    italian
//   LanguageProcessingDE   "stopwords_de.txt"      none                    german
//   LanguageProcessingES   "stopwords_es.txt"      none                    spanish
//
// The constructors read the files from `directory` (the server's bin
// folder); a missing file leaves that list empty and is not reported.
// Thread-safety as LanguageProcessing.
#pragma once

#include "index/analysis/LanguageProcessingLatinBased.h"

namespace Toveld {

class LanguageProcessingEN : public LanguageProcessingLatinBased {
 public:
  explicit LanguageProcessingEN(WStringView directory);
  std::unique_ptr<Stemmer> CreateStemmer() const override;
};

class LanguageProcessingFR : public LanguageProcessingLatinBased {
 public:
  explicit LanguageProcessingFR(WStringView directory);
  std::unique_ptr<Stemmer> CreateStemmer() const override;
};

class LanguageProcessingIT : public LanguageProcessingLatinBased {
 public:
  explicit LanguageProcessingIT(WStringView directory);
  std::unique_ptr<Stemmer> CreateStemmer() const override;
};

class LanguageProcessingDE : public LanguageProcessingLatinBased {
 public:
  explicit LanguageProcessingDE(WStringView directory);
  std::unique_ptr<Stemmer> CreateStemmer() const override;
};

class LanguageProcessingES : public LanguageProcessingLatinBased {
 public:
  explicit LanguageProcessingES(WStringView directory);
  std::unique_ptr<Stemmer> CreateStemmer() const override;
};

}  // namespace Toveld
