/*
 * Gives each Latin-script language its stop words, loaded once in the constructor, and its
 * stemmer, chosen by Snowball algorithm name, while the tokenizing is inherited.
 */
#include "index/analysis/LatinLanguages.h"

namespace Toveld {

LanguageProcessingEN::LanguageProcessingEN(WStringView directory) {
  LoadStopWords(directory, "stopwords_en.txt", false);
  // The true loads this file as the extra list; the other languages load a main list alone.
  LoadStopWords(directory, "stopwords_en_ext.txt", true);
}
std::unique_ptr<Stemmer> LanguageProcessingEN::CreateStemmer() const {
  // Made anew on each call, because Stem writes to the stemmer's own state and buffer, so tokens
  // of different threads must not share one.
  return std::make_unique<Stemmer>("english");
}

LanguageProcessingFR::LanguageProcessingFR(WStringView directory) {
  LoadStopWords(directory, "stopwords_fr.txt", false);
}
std::unique_ptr<Stemmer> LanguageProcessingFR::CreateStemmer() const {
  return std::make_unique<Stemmer>("french");
}

LanguageProcessingIT::LanguageProcessingIT(WStringView directory) {
  LoadStopWords(directory, "stopwords_it.txt", false);
}
std::unique_ptr<Stemmer> LanguageProcessingIT::CreateStemmer() const {
  return std::make_unique<Stemmer>("italian");
}

LanguageProcessingDE::LanguageProcessingDE(WStringView directory) {
  LoadStopWords(directory, "stopwords_de.txt", false);
}
std::unique_ptr<Stemmer> LanguageProcessingDE::CreateStemmer() const {
  return std::make_unique<Stemmer>("german");
}

LanguageProcessingES::LanguageProcessingES(WStringView directory) {
  LoadStopWords(directory, "stopwords_es.txt", false);
}
std::unique_ptr<Stemmer> LanguageProcessingES::CreateStemmer() const {
  return std::make_unique<Stemmer>("spanish");
}

}  // namespace Toveld
