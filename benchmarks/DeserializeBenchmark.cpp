// Decoding speed and memory on large generated modules, per instruction, in process.
//
// Each shape is measured at 1x and 8x its base size, decoded plain and (when it has control flow)
// structurized, the module's erasure included, and given to each peer built in: SPIRV-Tools loads
// it and writes it back, SPIRV-Cross parses it and destroys its context. After the runs a summary
// gives ns per instruction of each, the ratios a user compares, how the time grows from 1x to 8x,
// and peak heap bytes per instruction.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HeapCounter.h"
#include "Peer.h"
#include "Shapes.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserialization.h"

namespace vesk::bench {
namespace {

constexpr size_t kBaseInstructions = 100'000;
constexpr std::array<size_t, 2> kScales = {1, 8};

// The modules, built once per shape and size and shared by the runs that decode them.
class ModuleCache {
 public:
  const std::vector<uint32_t> &get(const Shape &shape, size_t scale) {
    auto [entry, isNew] = modules_.try_emplace({shape.name, scale});
    if (isNew) entry->second = shape.build(kBaseInstructions * scale);
    return entry->second;
  }

 private:
  std::map<std::pair<std::string, size_t>, std::vector<uint32_t>> modules_;
};

std::unique_ptr<VeskContext> makeContext(std::string *firstError) {
  auto context = std::make_unique<VeskContext>();
  spirv::registerSPIRVDialect(*context);
  context->setDiagnosticHandler([firstError](const Diagnostic &diagnostic) {
    if (firstError != nullptr && firstError->empty()) *firstError = diagnostic.str();
  });
  return context;
}

void setCounters(benchmark::State &state, double seconds, double instructions,
                 const HeapUse &heap) {
  double decoded = instructions * static_cast<double>(state.iterations());
  state.counters["ns_per_inst"] = decoded > 0 ? seconds * 1e9 / decoded : 0;
  state.counters["peak_B_per_inst"] = static_cast<double>(heap.peakBytes) / instructions;
  state.counters["allocs_per_inst"] = static_cast<double>(heap.allocations) / instructions;
  state.counters["instructions"] = instructions;
}

// Times one call of `work`, which frees what it built before it returns: what its result owned
// would be freed after the clock stops.
template <typename Work>
double timeSeconds(benchmark::State &state, Work &&work) {
  auto start = std::chrono::steady_clock::now();
  auto result = work();
  benchmark::DoNotOptimize(result);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetIterationTime(seconds);
  return seconds;
}

void decodeBenchmark(benchmark::State &state, const std::vector<uint32_t> &words,
                     bool structurize) {
  spirv::DeserializationOptions options;
  options.structurizeControlFlowEnabled = structurize;

  // One untimed run checks that the module is accepted and measures the decode's heap.
  HeapUse heap;
  {
    std::string refusal;
    auto context = makeContext(&refusal);
    HeapMark mark;
    auto module = spirv::deserialize(words, context.get(), options);
    heap = mark.read();
    if (!module) {
      state.SkipWithError(("refused: " + refusal).c_str());
      return;
    }
  }

  double seconds = 0;
  for (auto _ : state) {
    auto context = makeContext(nullptr);
    seconds += timeSeconds(state, [&] {
      auto module = spirv::deserialize(words, context.get(), options);
      bool accepted = static_cast<bool>(module);
      // The peers free what they built within their runs, so ours does too.
      module = {};
      return accepted;
    });
  }
  setCounters(state, seconds, static_cast<double>(countInstructions(words)), heap);
}

using PeerRun = bool (*)(std::span<const uint32_t> words, std::string *refusal);

void peerBenchmark(benchmark::State &state, const std::vector<uint32_t> &words, PeerRun peer) {
  HeapUse heap;
  {
    std::string refusal;
    HeapMark mark;
    bool accepted = peer(words, &refusal);
    heap = mark.read();
    if (!accepted) {
      state.SkipWithError(("refused: " + refusal).c_str());
      return;
    }
  }
  double seconds = 0;
  for (auto _ : state) seconds += timeSeconds(state, [&] { return peer(words, nullptr); });
  setCounters(state, seconds, static_cast<double>(countInstructions(words)), heap);
}

// The first parts of the peers' run names.
constexpr const char *kSpirvTools = "spirv_tools";
constexpr const char *kSpirvCross = "spirv_cross";

struct Peer {
  const char *kind;
  PeerRun run;
};

std::vector<Peer> builtInPeers() {
  std::vector<Peer> peers;
#ifdef VESK_HAVE_SPIRV_TOOLS
  peers.push_back({kSpirvTools, spirvToolsLoad});
#endif
#ifdef VESK_HAVE_SPIRV_CROSS
  peers.push_back({kSpirvCross, spirvCrossParse});
#endif
  return peers;
}

std::string runName(const char *kind, const Shape &shape, size_t scale, const char *mode) {
  std::string name = std::string(kind) + "/" + shape.name + "/" + std::to_string(scale) + "x";
  return *mode != '\0' ? name + "/" + mode : name;
}

void registerBenchmarks(ModuleCache &cache) {
  for (const Shape &shape : allShapes()) {
    for (size_t scale : kScales) {
      const Shape *shapePointer = &shape;
      auto words = [&cache, shapePointer, scale]() -> const std::vector<uint32_t> & {
        return cache.get(*shapePointer, scale);
      };
      benchmark::RegisterBenchmark(
          runName("decode", shape, scale, "plain").c_str(),
          [words](benchmark::State &state) { decodeBenchmark(state, words(), false); })
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
      if (shape.hasFunctions) {
        benchmark::RegisterBenchmark(
            runName("decode", shape, scale, "structurized").c_str(),
            [words](benchmark::State &state) { decodeBenchmark(state, words(), true); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
      }
      for (const Peer &peer : builtInPeers()) {
        benchmark::RegisterBenchmark(runName(peer.kind, shape, scale, "").c_str(),
                                     [words, run = peer.run](benchmark::State &state) {
                                       peerBenchmark(state, words(), run);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
      }
    }
  }
}

// The console report, followed by one summary line per shape and size.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Counters as name=value after each run, since refused runs have none; colour on a terminal.
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Color : OO_None) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      // With --benchmark_repetitions the summary keeps the fastest run: noise only adds time.
      Result &result = results_[baseName(run.benchmark_name())];
      double ns = counter(run, "ns_per_inst");
      result.nsPerInstruction =
          result.nsPerInstruction > 0 ? std::min(result.nsPerInstruction, ns) : ns;
      result.peakBytesPerInstruction = counter(run, "peak_B_per_inst");
      result.instructions = counter(run, "instructions");
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream &out = GetOutputStream();
    out << "\nns per instruction of: plain and structurized decoding, the module's erasure\n"
           "included; SPIRV-Tools' load and write-back (tools); SPIRV-Cross's parse and context\n"
           "destruction (cross). 8x/1x: the time at 8x over that at 1x. B/i: peak heap bytes per\n"
           "instruction.\n";
    std::array<std::string, kTitles.size()> titles;
    std::ranges::copy(kTitles, titles.begin());
    printCells(out, titles);
    for (const Shape &shape : allShapes()) {
      for (size_t scale : kScales) printRow(out, shape, scale);
    }
  }

 private:
  struct Result {
    double nsPerInstruction = 0;
    double peakBytesPerInstruction = 0;
    double instructions = 0;
  };

  static constexpr std::array<const char *, 14> kTitles = {
      "shape",       "size",        "plain",        "struct",      "tools",
      "cross",       "plain/cross", "struct/plain", "plain 8x/1x", "struct 8x/1x",
      "cross 8x/1x", "plain B/i",   "tools B/i",    "cross B/i"};

  // The shape to the left, in the room of the longest; each figure to the right, under its title.
  static void printCells(std::ostream &out, const std::array<std::string, kTitles.size()> &cells) {
    constexpr int kShapeWidth = 12;
    constexpr size_t kFigureWidth = 6;
    out << std::left << std::setw(kShapeWidth) << cells[0] << std::right;
    for (size_t i = 1; i < cells.size(); ++i) {
      out << "  " << std::setw(static_cast<int>(std::max(kFigureWidth, std::strlen(kTitles[i]))))
          << cells[i];
    }
    out << "\n";
  }

  // The name as registered, without the suffix that manual timing adds.
  static std::string baseName(std::string name) {
    constexpr std::string_view kSuffix = "/manual_time";
    if (name.ends_with(kSuffix)) name.resize(name.size() - kSuffix.size());
    return name;
  }

  static double counter(const Run &run, const char *name) {
    auto found = run.counters.find(name);
    return found == run.counters.end() ? 0 : found->second.value;
  }

  const Result *find(const std::string &name) const {
    auto found = results_.find(name);
    return found == results_.end() ? nullptr : &found->second;
  }

  static std::string format(const Result *result, double Result::*field, const char *spec) {
    if (result == nullptr) return "-";
    char text[32];
    std::snprintf(text, sizeof text, spec, result->*field);
    return text;
  }

  // a / b to two places, or "-" when either is missing.
  static std::string ratio(const Result *a, const Result *b, double scale = 1) {
    if (a == nullptr || b == nullptr || b->nsPerInstruction <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", scale * a->nsPerInstruction / b->nsPerInstruction);
    return text;
  }

  // How much longer the run of `kind` and `mode` takes at `scale` than at 1x.
  std::string growth(const char *kind, const Shape &shape, size_t scale, const char *mode) const {
    const Result *result = find(runName(kind, shape, scale, mode));
    const Result *base = find(runName(kind, shape, 1, mode));
    if (scale == 1 || result == nullptr || base == nullptr || base->instructions <= 0) return "-";
    return ratio(result, base, result->instructions / base->instructions);
  }

  void printRow(std::ostream &out, const Shape &shape, size_t scale) const {
    const Result *plain = find(runName("decode", shape, scale, "plain"));
    const Result *structured = find(runName("decode", shape, scale, "structurized"));
    const Result *tools = find(runName(kSpirvTools, shape, scale, ""));
    const Result *cross = find(runName(kSpirvCross, shape, scale, ""));
    if (plain == nullptr && tools == nullptr && cross == nullptr) return;
    auto ns = [](const Result *result) {
      return format(result, &Result::nsPerInstruction, "%.1f");
    };
    auto bytes = [](const Result *result) {
      return format(result, &Result::peakBytesPerInstruction, "%.0f");
    };
    printCells(
        out,
        {shape.label, std::to_string(scale) + "x", ns(plain), ns(structured), ns(tools), ns(cross),
         ratio(plain, cross), ratio(structured, plain), growth("decode", shape, scale, "plain"),
         growth("decode", shape, scale, "structurized"), growth(kSpirvCross, shape, scale, ""),
         bytes(plain), bytes(tools), bytes(cross)});
  }

  std::map<std::string, Result> results_;
};

}  // namespace
}  // namespace vesk::bench

namespace {
// Allocations above this size are mapped on their own and unmapped when freed: the largest
// value the allocator takes, above every slab and table of a decode.
constexpr int kMmapThresholdBytes = 32 << 20;
// Free memory kept at the top of the heap instead of being handed back: all of it.
constexpr int kTrimThresholdBytes = INT_MAX;
}  // namespace

int main(int argc, char **argv) {
  // Freed memory stays with the allocator, so that a run can reuse what the run before it freed
  // instead of paying for pages the kernel zeroes afresh: left to itself, the allocator hands
  // the memory of large modules back to the system after each run, but keeps that of small ones.
  // (It reuses only part of it: the 2 MiB-aligned slabs of a large module land in fresh memory.)
  mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
  mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vesk::bench::ModuleCache cache;
  vesk::bench::registerBenchmarks(cache);
  vesk::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
