#include "crawlers/directory/FileParse.h"

#include <utility>

#include "parsers/DocParser.h"

namespace Toveld {

FileParse::FileParse(WString path, int charset, int language, IParserControl* control)
    : path_(std::move(path)), charset_(charset), language_(language), control_(control) {}

FileParse::~FileParse() {
  for (Yield& yield : yields_) {
    if (yield.document != nullptr) yield.document->Release();
  }
}

void FileParse::Start(SharedThreadPool& pool, const Ref<FileParse>& job) {
  try {
    pool.AddJobGroup({Ref<ThreadInfoImplBase>(job.get())});
  } catch (...) {
    // Not queued (or dropped, its event set already): HandOn parses the
    // file itself.
    job->event.Set();
  }
}

void FileParse::Run() {
  ran_ = true;
  Parse();
}

void FileParse::HandOn(IAddDocument& sink) {
  event.Wait();
  if (!ran_) {
    ran_ = true;
    Parse();
  }
  for (Yield& yield : yields_) {
    if (!yield.isDocument) {
      OutputToLog(yield.level, "%s", yield.line);
      continue;
    }
    // The sink owns it from here, whatever it does.
    IDocument* document = std::exchange(yield.document, nullptr);
    sink.DocumentParsed(document);
  }
  if (failure_) std::rethrow_exception(failure_);
}

void FileParse::Parse() {
  const LogSinkScope scope(this);
  try {
    DocParser::Instance().ParseDocument2ByExtension(charset_, path_, language_, control_, this);
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void FileParse::LogV(int level, std::string_view format, FormatArgs args) {
  try {
    yields_.push_back({false, level, FormatLogLine(format, args), nullptr});
  } catch (const std::exception&) {
    // Out of memory: the line is lost, as a log loses it.
  }
}

void FileParse::DocumentParsed(IDocument* document) {
  try {
    yields_.push_back({true, 0, std::string(), document});
  } catch (...) {
    if (document != nullptr) document->Release();
    throw;
  }
}

}  // namespace Toveld
