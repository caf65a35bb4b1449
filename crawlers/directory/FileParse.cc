#include "crawlers/directory/FileParse.h"

#include <utility>

#include "parsers/DocParser.h"
#include "runtime/FileSystem.h"

namespace Toveld {
namespace {

// `path` as a log line writes it.
std::string LogText(const WString& path) {
  const auto captured = CaptureFormatArgs(path);
  return FormatLogLine("%ls", FormatArgs(captured.data(), captured.size()));
}

}  // namespace

FileParse::FileParse(FileDescriptor file, WString path, WString name, int charset, int language,
                     IParserControl* control)
    : file_(std::move(file)),
      path_(std::move(path)),
      name_(std::move(name)),
      charset_(charset),
      language_(language),
      control_(control) {}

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
    descriptor_ = DescriptorPath(file_.Get());
    // The parser is chosen by the file's own name, which the descriptor's
    // path lacks.
    DocParser& parsers = DocParser::Instance();
    parsers.ParseDocument2(charset_, parsers.GetMimeTypeForFile(name_), descriptor_, language_, control_, this);
  } catch (...) {
    failure_ = std::current_exception();
  }
  file_.Reset();
}

void FileParse::LogV(int level, std::string_view format, FormatArgs args) {
  try {
    std::string line = FormatLogLine(format, args);
    // The parse knows the file by its descriptor; the log, by its path.
    if (!descriptor_.empty()) {
      const std::string descriptor = LogText(descriptor_);
      const std::string path = LogText(path_);
      for (size_t at = 0; (at = line.find(descriptor, at)) != std::string::npos; at += path.size()) {
        line.replace(at, descriptor.size(), path);
      }
    }
    yields_.push_back({false, level, std::move(line), nullptr});
  } catch (const std::exception&) {
    // Out of memory: the line is lost, as a log loses it.
  }
}

void FileParse::DocumentParsed(IDocument* document) {
  try {
    // A parser titles a file by its name, which it cannot tell when the
    // system cannot name the descriptor's file (a path of 4,096 bytes or
    // more): the crawl knows it.
    const WChar* title = nullptr;
    if (document != nullptr && !document->GetAttribute(u"__title", &title) && IsDescriptorPath(NamedPath(descriptor_))) {
      document->AddStringAttribute(u"__title", name_.c_str());
    }
    yields_.push_back({true, 0, std::string(), document});
  } catch (...) {
    if (document != nullptr) document->Release();
    throw;
  }
}

}  // namespace Toveld
