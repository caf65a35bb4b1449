// FileParse: the parse of one file of a crawl as a job of the shared thread
// pool, holding what the parse yields until the crawl thread hands it on
// in the crawl's own order.
//
// The parse (DocParser::ParseDocument2, by the extension of the file's
// name) reads the file the crawl opened, through the path of its
// descriptor (DescriptorPath), never by the file's path. It runs with the
// job as the thread's log sink and as the parser host's document sink, so
// nothing of it reaches the crawl's log or its collection while it runs:
// the job keeps the log lines (the descriptor's path in them told as the
// file's path) and the documents (null ones too) in the order the parse
// made them; a document left untitled because the system could not name
// the descriptor's file is titled by the file's name.
// HandOn, on the crawl thread, replays them in that order: each line to
// the crawl thread's log sink, each document to the crawl's sink, as if
// the parse had run there.
//
// Start queues the job as a group of one, so that it starts at once on a
// worker of its own and never takes one of the workers that the pool's
// plain jobs (index jobs, searches' helpers) count on; the crawl bounds how
// many it has started. The parse waits for nothing of the pool. A job the
// pool drops (no thread to be had, the pool stopping) is parsed on the
// crawl thread when it is handed on.
//
// Ownership: the job owns the opened file, which it closes once parsed;
// documents not handed on are released with the job. The control must
// outlive the parse: whoever started the job waits for it (HandOn or Wait)
// before the control goes.
//
// Thread-safety: Start, HandOn and Wait are called by the thread that made
// the job; the pool runs it once. The job's event orders the parse's
// writes before HandOn's reads.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/ParserContract.h"
#include "runtime/FileDescriptor.h"
#include "runtime/Log.h"
#include "runtime/Text.h"
#include "runtime/ThreadInfo.h"
#include "runtime/ThreadPoolThread.h"

namespace Toveld {

class FileParse final : public ThreadInfoImplBase, private LogSink, private IAddDocument {
 public:
  // The parse of `file`, opened by the crawl, whose path is `path` and
  // whose name in its folder is `name`, with the character set and
  // language numbers and the control (borrowed) that the parser host takes.
  FileParse(FileDescriptor file, WString path, WString name, int charset, int language, IParserControl* control);
  ~FileParse() override;
  FileParse(const FileParse&) = delete;
  FileParse& operator=(const FileParse&) = delete;

  // Queues the job on `pool`.
  static void Start(SharedThreadPool& pool, const Ref<FileParse>& job);

  // Waits for the parse (parsing here when the pool dropped the job), then
  // replays its lines and documents, as the header says; then raises what
  // the parse raised, if anything. Once per job.
  void HandOn(IAddDocument& sink);
  // Waits until the job has run or been dropped.
  void Wait() { event.Wait(); }

  void Run() override;

 private:
  // One thing the parse yielded: a log line, or a document (maybe null).
  struct Yield {
    bool isDocument = false;
    int level = 0;
    std::string line;
    IDocument* document = nullptr;
  };

  // The parse, with this job as the thread's log sink.
  void Parse();
  void LogV(int level, std::string_view format, FormatArgs args) override;
  void DocumentParsed(IDocument* document) override;

  FileDescriptor file_;
  const WString path_;
  const WString name_;
  // While the parse runs: the descriptor's path.
  WString descriptor_;
  const int charset_;
  const int language_;
  IParserControl* const control_;
  bool ran_ = false;
  std::vector<Yield> yields_;
  std::exception_ptr failure_;
};

}  // namespace Toveld
