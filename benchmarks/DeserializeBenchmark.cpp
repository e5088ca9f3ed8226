// Decoding speed and memory on large generated modules, per instruction, in process.
//
// Each shape is measured at 1x and 8x its base size, decoded plain and (when it has control flow)
// structurized, and, where the peer is built in, loaded by the peer too. After the runs a summary
// gives ns per instruction, the ratio to the peer, peak heap bytes per instruction, and how the
// time grows from 1x to 8x.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HeapCounter.h"
#include "Shapes.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserialization.h"
#ifdef VESK_HAVE_PEER
#include "Peer.h"
#endif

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

// Times one call, leaving out what happens after `work` returns (the module's destruction).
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
    seconds +=
        timeSeconds(state, [&] { return spirv::deserialize(words, context.get(), options); });
  }
  setCounters(state, seconds, static_cast<double>(countInstructions(words)), heap);
}

#ifdef VESK_HAVE_PEER
void peerBenchmark(benchmark::State &state, const std::vector<uint32_t> &words) {
  HeapUse heap;
  {
    HeapMark mark;
    bool accepted = peerLoad(words);
    heap = mark.read();
    if (!accepted) {
      state.SkipWithError("refused by the peer");
      return;
    }
  }
  double seconds = 0;
  for (auto _ : state) seconds += timeSeconds(state, [&] { return peerLoad(words); });
  setCounters(state, seconds, static_cast<double>(countInstructions(words)), heap);
}
#endif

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
#ifdef VESK_HAVE_PEER
      benchmark::RegisterBenchmark(
          runName("peer", shape, scale, "").c_str(),
          [words](benchmark::State &state) { peerBenchmark(state, words()); })
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
#endif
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
    char line[256];
    std::snprintf(line, sizeof line, "\n%-16s %5s %12s %12s %12s %12s %10s %12s %12s %8s %12s\n",
                  "shape", "size", "plain ns/i", "struct ns/i", "struct/plain", "peer ns/i",
                  "plain/peer", "peak B/i", "peer B/i", "8x/1x", "struct 8x/1x");
    out << line;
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

  // How much longer the decode of `mode` takes at `scale` than at 1x.
  std::string growth(const Shape &shape, size_t scale, const char *mode) const {
    const Result *result = find(runName("decode", shape, scale, mode));
    const Result *base = find(runName("decode", shape, 1, mode));
    if (scale == 1 || result == nullptr || base == nullptr || base->instructions <= 0) return "-";
    return ratio(result, base, result->instructions / base->instructions);
  }

  void printRow(std::ostream &out, const Shape &shape, size_t scale) const {
    const Result *plain = find(runName("decode", shape, scale, "plain"));
    const Result *structured = find(runName("decode", shape, scale, "structurized"));
    const Result *peer = find(runName("peer", shape, scale, ""));
    if (plain == nullptr && peer == nullptr) return;
    char line[256];
    std::snprintf(
        line, sizeof line, "%-16s %4zux %12s %12s %12s %12s %10s %12s %12s %8s %12s\n", shape.name,
        scale, format(plain, &Result::nsPerInstruction, "%.1f").c_str(),
        format(structured, &Result::nsPerInstruction, "%.1f").c_str(),
        ratio(structured, plain).c_str(), format(peer, &Result::nsPerInstruction, "%.1f").c_str(),
        ratio(plain, peer).c_str(), format(plain, &Result::peakBytesPerInstruction, "%.0f").c_str(),
        format(peer, &Result::peakBytesPerInstruction, "%.0f").c_str(),
        growth(shape, scale, "plain").c_str(), growth(shape, scale, "structurized").c_str());
    out << line;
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
