// The pet collection beside two baselines, phase by phase, for N pets:
// Add all, Item each in order and shuffled, enumerate reading PetName,
// Remove every second, enumerate again, release. Prints nanoseconds per
// operation, bytes per pet, and the ratio of CPets to the better baseline.
//   collection_bench [--small] [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "baselines.h"
#include "counting_allocator.h"
#include "cpets.h"

namespace {

struct Workload {
  std::vector<std::string> codes;  // as NextPetCode issues them
  std::vector<std::array<std::string, 4>> texts;
  std::vector<std::size_t> shuffled;
};

std::string ShortText(std::mt19937& random) {
  std::string text(4 + random() % 7, ' ');  // 4 to 10 characters
  for (char& ch : text) ch = static_cast<char>('a' + random() % 26);
  return text;
}

const Workload& WorkloadFor(std::size_t n) {
  static std::map<std::size_t, Workload> cache;
  auto [at, added] = cache.try_emplace(n);
  if (added) {
    Workload& w = at->second;
    std::mt19937 random(static_cast<unsigned>(n));
    CPets issuer;
    for (std::size_t i = 0; i < n; ++i) {
      w.codes.push_back(issuer.NextPetCode());
      w.texts.push_back(
          {ShortText(random), ShortText(random), ShortText(random), ShortText(random)});
      w.shuffled.push_back(i);
    }
    std::shuffle(w.shuffled.begin(), w.shuffled.end(), random);
  }
  return at->second;
}

// The same operations on each contender.
template <class Store>
struct Contender {
  Store store;
  void Add(const Workload& w, std::size_t i) {
    store.Add(w.texts[i][0], w.texts[i][1], w.texts[i][2], w.texts[i][3], w.codes[i]);
  }
  [[nodiscard]] std::shared_ptr<CPet> Item(const std::string& key) const { return store.Item(key); }
  void Remove(const std::string& key) { store.Remove(key); }
  template <class F>
  void ForEach(F&& f) const {
    if constexpr (std::is_same_v<Store, CPets>) {
      for (const auto& pet : store) f(*pet);  // its own enumeration
    } else {
      store.ForEach(f);
    }
  }
};

enum class Phase {
  Add,
  ItemInOrder,
  ItemShuffled,
  Enumerate,
  RemoveEverySecond,
  EnumerateAfter,
  Release
};
constexpr const char* kPhaseNames[] = {"Add",       "ItemInOrder",       "ItemShuffled",
                                       "Enumerate", "RemoveEverySecond", "EnumerateAfter",
                                       "Release"};

template <class Store>
std::unique_ptr<Store> Filled(const Workload& w, bool halved) {
  auto store = std::make_unique<Store>();
  for (std::size_t i = 0; i < w.codes.size(); ++i) store->Add(w, i);
  if (halved) {
    for (std::size_t i = 0; i < w.codes.size(); i += 2) store->Remove(w.codes[i]);
  }
  return store;
}

template <class Store>
void Run(benchmark::State& state, Phase phase) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Workload& w = WorkloadFor(n);
  std::size_t operations = n;
  if (phase == Phase::RemoveEverySecond || phase == Phase::EnumerateAfter) operations = (n + 1) / 2;
  if (phase == Phase::EnumerateAfter) operations = n / 2;
  std::unique_ptr<Store> kept;
  if (phase == Phase::ItemInOrder || phase == Phase::ItemShuffled || phase == Phase::Enumerate) {
    kept = Filled<Store>(w, false);
  } else if (phase == Phase::EnumerateAfter) {
    kept = Filled<Store>(w, true);
  }
  for (auto _ : state) {
    switch (phase) {
      case Phase::Add: {
        state.PauseTiming();
        auto store = std::make_unique<Store>();
        state.ResumeTiming();
        for (std::size_t i = 0; i < n; ++i) store->Add(w, i);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
        break;
      }
      case Phase::ItemInOrder:
        for (std::size_t i = 0; i < n; ++i) benchmark::DoNotOptimize(kept->Item(w.codes[i]));
        break;
      case Phase::ItemShuffled:
        for (const std::size_t i : w.shuffled) benchmark::DoNotOptimize(kept->Item(w.codes[i]));
        break;
      case Phase::Enumerate:
      case Phase::EnumerateAfter: {
        std::size_t length = 0;
        kept->ForEach([&](const CPet& pet) { length += pet.PetName().size(); });
        benchmark::DoNotOptimize(length);
        break;
      }
      case Phase::RemoveEverySecond: {
        state.PauseTiming();
        auto store = Filled<Store>(w, false);
        state.ResumeTiming();
        for (std::size_t i = 0; i < n; i += 2) store->Remove(w.codes[i]);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
        break;
      }
      case Phase::Release: {
        state.PauseTiming();
        auto store = Filled<Store>(w, true);
        state.ResumeTiming();
        store.reset();
        break;
      }
    }
  }
  state.counters["operations"] = static_cast<double>(operations);
}

template <class Store>
double BytesPerPet(std::size_t n) {
  const Workload& w = WorkloadFor(n);
  const std::int64_t before = counting_allocator::LiveBytes();
  auto store = Filled<Store>(w, false);
  const std::int64_t after = counting_allocator::LiveBytes();
  return static_cast<double>(after - before) / static_cast<double>(n);
}

// Keeps every run's time per operation for the closing table.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      const auto operations = run.counters.find("operations");
      if (operations == run.counters.end() || run.iterations == 0) continue;
      const double seconds_per_iteration =
          run.real_accumulated_time / static_cast<double>(run.iterations);
      results[run.run_name.function_name + "/" + run.run_name.args] =
          seconds_per_iteration * 1e9 / operations->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> results;
};

const char* kContenders[] = {"CPets", "HashMapAndList", "CompactDict"};

std::string Name(const char* contender, int phase, std::int64_t n) {
  return std::string(contender) + "/" + kPhaseNames[phase] + "/" + std::to_string(n);
}

}  // namespace

int main(int argc, char** argv) {
  bool small = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0) {
      small = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  const std::vector<std::int64_t> sizes =
      small ? std::vector<std::int64_t>{1000} : std::vector<std::int64_t>{1000, 100000, 1000000};
  for (int phase = 0; phase < 7; ++phase) {
    for (const std::int64_t n : sizes) {
      const auto p = static_cast<Phase>(phase);
      const auto reg = [&](const char* contender, auto run) {
        benchmark::RegisterBenchmark((std::string(contender) + "/" + kPhaseNames[phase]).c_str(),
                                     run)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(small ? 0.01 : 0.3)
            ->UseRealTime();
      };
      reg("CPets", [p](benchmark::State& s) { Run<Contender<CPets>>(s, p); });
      reg("HashMapAndList",
          [p](benchmark::State& s) { Run<Contender<baseline::HashMapAndList>>(s, p); });
      reg("CompactDict", [p](benchmark::State& s) { Run<Contender<baseline::CompactDict>>(s, p); });
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  std::printf("\nns per operation, and CPets / the better baseline (<= 1.00 is at or below it)\n");
  std::printf("%-18s %9s %10s %15s %12s %7s\n", "phase", "N", "CPets", "HashMapAndList",
              "CompactDict", "ratio");
  for (int phase = 0; phase < 7; ++phase) {
    for (const std::int64_t n : sizes) {
      double values[3];
      for (int c = 0; c < 3; ++c) values[c] = collector.results[Name(kContenders[c], phase, n)];
      std::printf("%-18s %9lld %10.1f %15.1f %12.1f %7.2f\n", kPhaseNames[phase],
                  static_cast<long long>(n), values[0], values[1], values[2],
                  values[0] / std::min(values[1], values[2]));
    }
  }
  std::printf("\nbytes per pet (heap, after adding N)\n%9s %10s %15s %12s %7s\n", "N", "CPets",
              "HashMapAndList", "CompactDict", "ratio");
  for (const std::int64_t n : sizes) {
    const auto size = static_cast<std::size_t>(n);
    const double mine = BytesPerPet<Contender<CPets>>(size);
    const double list = BytesPerPet<Contender<baseline::HashMapAndList>>(size);
    const double dict = BytesPerPet<Contender<baseline::CompactDict>>(size);
    std::printf("%9lld %10.1f %15.1f %12.1f %7.2f\n", static_cast<long long>(n), mine, list, dict,
                mine / dict);
  }
  benchmark::Shutdown();
  return 0;
}
