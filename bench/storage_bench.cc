// Storage benchmarks: streams of VInts and a large copy, through a memory
// directory and a file-system directory (a fresh folder under $TMPDIR or
// /tmp).
//
//   storage_bench                     all workloads
//   storage_bench --benchmark_filter=VInt
//
// Workloads:
//   VIntWrite/<kind>   write 10^7 VInts through CreateOutput, then Close
//   VIntWriteWarm/RAM  the same while another file of that size stays open,
//                      so that the block pool keeps its chunks: without the
//                      cost of getting fresh memory from the system
//   VIntRead/<kind>    read them back through OpenInput
//   Copy256MiB/<kind>  copy a 256 MiB file through OpenInput/CreateOutput in
//                      64 KiB pieces, then Close
// Kinds: RAM, FS. Closing a file-system stream includes its fsync. Rates are
// per wall-clock second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/FSDirectory.h"
#include "runtime/RAMDirectory.h"

namespace Toveld {
namespace {

constexpr int kVIntCount = 10'000'000;
constexpr size_t kCopyBytes = size_t{256} << 20;
constexpr size_t kCopyPiece = size_t{64} << 10;

// A folder removed at exit.
class BenchFolder {
 public:
  BenchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/toveld-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~BenchFolder() { std::filesystem::remove_all(path_); }
  WString Path() const { return WString(path_.begin(), path_.end()); }

 private:
  std::string path_;
};

Ref<Directory> MakeDirectory(bool onDisk) {
  static BenchFolder folder;
  if (!onDisk) return MakeRef<RAMDirectory>();
  return MakeFSDirectory(folder.Path(), true);
}

// A fixed mix of small and large values, as postings deltas and counts are.
uint32_t ValueAt(uint32_t i) {
  uint32_t h = i * 2654435761u;
  h ^= h >> 15;
  return h >> (h % 32);
}

uint64_t WriteVInts(Directory& dir) {
  Ref<OutputStream> out = dir.CreateOutput(u"vints");
  for (uint32_t i = 0; i < kVIntCount; ++i) out->WriteVInt(ValueAt(i));
  out->Close();
  return out->Length();
}

void VIntWrite(benchmark::State& state, bool onDisk, Directory* given = nullptr) {
  Ref<Directory> dir = given ? Ref<Directory>(given) : MakeDirectory(onDisk);
  uint64_t bytes = 0;
  for (auto _ : state) bytes = WriteVInts(*dir);
  state.SetItemsProcessed(state.iterations() * kVIntCount);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["bytes/value"] = static_cast<double>(bytes) / kVIntCount;
}

void VIntWriteWarm(benchmark::State& state) {
  Ref<Directory> dir = MakeDirectory(false);
  WriteVInts(*dir);
  dir->RenameFile(u"vints", u"kept");
  VIntWrite(state, false, dir.get());
}

void VIntRead(benchmark::State& state, bool onDisk) {
  Ref<Directory> dir = MakeDirectory(onDisk);
  const uint64_t bytes = WriteVInts(*dir);
  for (auto _ : state) {
    Ref<InputStream> in = dir->OpenInput(u"vints");
    uint32_t sum = 0;
    for (int i = 0; i < kVIntCount; ++i) sum += in->ReadVInt();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kVIntCount);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void Copy256MiB(benchmark::State& state, bool onDisk) {
  Ref<Directory> dir = MakeDirectory(onDisk);
  std::vector<uint8_t> piece(kCopyPiece);
  {
    Ref<OutputStream> out = dir->CreateOutput(u"source");
    for (size_t done = 0; done < kCopyBytes; done += kCopyPiece) {
      for (size_t i = 0; i < kCopyPiece; i += 64) piece[i] = static_cast<uint8_t>(done + i);
      out->WriteBytes(piece.data(), kCopyPiece);
    }
    out->Close();
  }
  for (auto _ : state) {
    Ref<InputStream> in = dir->OpenInput(u"source");
    Ref<OutputStream> out = dir->CreateOutput(u"copy");
    for (size_t done = 0; done < kCopyBytes; done += kCopyPiece) {
      in->ReadBytes(piece.data(), kCopyPiece);
      out->WriteBytes(piece.data(), kCopyPiece);
    }
    out->Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCopyBytes));
  dir->DeleteFile(u"copy");
  dir->DeleteFile(u"source");
}

BENCHMARK_CAPTURE(VIntWrite, RAM, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VIntWriteWarm)->Name("VIntWriteWarm/RAM")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(VIntRead, RAM, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(VIntWrite, FS, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(VIntRead, FS, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Copy256MiB, RAM, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Copy256MiB, FS, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
