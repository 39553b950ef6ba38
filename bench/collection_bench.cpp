// SPDX-License-Identifier: MIT
// The pet collection beside four baselines, phase by phase, for N pets:
// Add all, Item each in order and shuffled (reading the pet each hands out),
// enumerate reading each pet, Remove every second, enumerate again, release.
// Every cell runs five rounds, those of all contenders in one shuffled
// order; the whole run is made twice, first with the process's one thread,
// then with a second thread alive (as in the program, whose toolkit starts
// threads: the C++ library's counted references then take locked
// instructions). Prints each cell's median nanoseconds per operation with
// the rounds' spread, the ratios of CPets to the plain-reference design and
// to the fair contender (the one that keeps the collection's contract), and
// bytes per pet.
//   collection_bench [--small] [Google Benchmark flags]
// With --instructions CONTENDER PHASE N it runs one cell's operations once,
// in Measured(), for callgrind to count (bench/collection_instructions.sh).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "bench/baselines.h"
#include "bench/counting_allocator.h"
#include "pets/cpets.h"

namespace {

struct Workload {
  std::vector<std::string> codes;  // as NextPetCode issues them
  std::vector<std::array<std::string, 4>> texts;
  std::vector<std::size_t> shuffled;
};

std::string ShortText(std::mt19937& random) {
  std::string text(4 + random() % 7, ' ');  // 4 to 10 characters
  for (char& ch : text) {
    ch = static_cast<char>('a' + random() % 26);
  }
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

// Reads the first byte of a pet: it brings the pet into the cache, as any use
// of it would, without copying a text (CPet hands out its texts as copies).
// Every contender's pet starts with the same 8 bytes (a count, used or not).
template <class Pet>
[[nodiscard]] unsigned char Touch(const Pet& pet) noexcept {
  // Any object's bytes may be read as unsigned char.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  return *reinterpret_cast<const unsigned char*>(&pet);
}

// Keeps a result from being optimised away: its address escapes, so the
// object must exist. (Google Benchmark 1.9 deprecates DoNotOptimize on a
// const reference.)
template <typename Found>
void Keep(const Found& found) {
  const Found* address = &found;
  benchmark::DoNotOptimize(address);
}

// The same operations on each contender; each hands out a pet its own way
// (CPets and FairDict a counted reference from Item and none in an
// enumeration step, FnvCompactDict a plain one everywhere), and the caller
// reads the pet it is handed.
template <class Store>
struct Contender {
  Store store;
  void Add(const Workload& w, std::size_t i) {
    store.Add(w.texts[i][0], w.texts[i][1], w.texts[i][2], w.texts[i][3], w.codes[i]);
  }
  [[nodiscard]] unsigned char ReadItem(const std::string& key) const {
    const auto& found = store.Item(key);  // a handle, or the pet itself
    if constexpr (requires { *found; }) {
      return Touch(*found);
    } else {
      return Touch(found);
    }
  }
  void Remove(const std::string& key) { store.Remove(key); }
  template <class F>
  void ForEach(F&& f) const {
    if constexpr (std::is_same_v<Store, CPets>) {
      for (const auto& pet : store) {
        f(*pet);  // its own enumeration, the program's loop
      }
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
constexpr std::array<const char*, 7> kPhaseNames = {
    "Add",    "ItemInOrder", "ItemShuffled", "Enumerate", "RemoveEverySecond", "EnumerateAfter",
    "Release"};

template <class Store>
std::unique_ptr<Store> Filled(const Workload& w, bool halved) {
  auto store = std::make_unique<Store>();
  for (std::size_t i = 0; i < w.codes.size(); ++i) {
    store->Add(w, i);
  }
  if (halved) {
    for (std::size_t i = 0; i < w.codes.size(); i += 2) {
      store->Remove(w.codes[i]);
    }
  }
  return store;
}

// Whether a phase leaves its store as it found it (and so runs again on the
// same one), and the operations it makes.
bool ReadOnly(Phase phase) {
  return phase == Phase::ItemInOrder || phase == Phase::ItemShuffled || phase == Phase::Enumerate ||
         phase == Phase::EnumerateAfter;
}
std::size_t OperationsOf(Phase phase, std::size_t n) {
  if (phase == Phase::RemoveEverySecond) {
    return (n + 1) / 2;
  }
  if (phase == Phase::EnumerateAfter) {
    return n / 2;
  }
  return n;
}

// The store a phase starts from.
template <class Store>
std::unique_ptr<Store> Prepared(Phase phase, const Workload& w) {
  switch (phase) {
    case Phase::Add:
      return std::make_unique<Store>();
    case Phase::EnumerateAfter:
    case Phase::Release:
      return Filled<Store>(w, true);
    default:
      return Filled<Store>(w, false);
  }
}

// The phase's operations, and only they: what is timed, and what callgrind
// counts. Out of line, so that callgrind finds it by name.
template <class Store>
[[gnu::noinline]] void Measured(Phase phase, const Workload& w, std::unique_ptr<Store>& store) {
  unsigned sum = 0;
  switch (phase) {
    case Phase::Add:
      for (std::size_t i = 0; i < w.codes.size(); ++i) {
        store->Add(w, i);
      }
      break;
    case Phase::ItemInOrder:
      for (const std::string& code : w.codes) {
        sum += store->ReadItem(code);
      }
      break;
    case Phase::ItemShuffled:
      for (const std::size_t i : w.shuffled) {
        sum += store->ReadItem(w.codes[i]);
      }
      break;
    case Phase::Enumerate:
    case Phase::EnumerateAfter:
      store->ForEach([&](const auto& pet) { sum += Touch(pet); });
      break;
    case Phase::RemoveEverySecond:
      for (std::size_t i = 0; i < w.codes.size(); i += 2) {
        store->Remove(w.codes[i]);
      }
      break;
    case Phase::Release:
      store.reset();
      break;
  }
  Keep(sum);
}

template <class Store>
void Run(benchmark::State& state, Phase phase) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Workload& w = WorkloadFor(n);
  std::unique_ptr<Store> kept;
  if (ReadOnly(phase)) {
    kept = Prepared<Store>(phase, w);
  }
  for (auto _ : state) {
    if (ReadOnly(phase)) {
      Measured(phase, w, kept);
      continue;
    }
    state.PauseTiming();
    auto store = Prepared<Store>(phase, w);
    state.ResumeTiming();
    Measured(phase, w, store);
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.counters["operations"] = static_cast<double>(OperationsOf(phase, n));
}

template <class Store>
double BytesPerPet(std::size_t n) {
  const Workload& w = WorkloadFor(n);
  const counting_allocator::Counting counting;
  auto store = Filled<Store>(w, false);
  return static_cast<double>(counting.LiveBytes()) / static_cast<double>(n);
}

// Keeps each round's time per operation for the closing table, and shows
// only each cell's median as it comes.
class Collector : public benchmark::ConsoleReporter {
 public:
  Collector() : ConsoleReporter(OO_Tabular) {}  // no colours: the output is often a file
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") {
          shown.push_back(run);
        }
        continue;
      }
      const auto operations = run.counters.find("operations");
      if (operations == run.counters.end() || run.iterations == 0) {
        continue;
      }
      const double seconds_per_iteration =
          run.real_accumulated_time / static_cast<double>(run.iterations);
      rounds[run.run_name.function_name + "/" + run.run_name.args].push_back(
          seconds_per_iteration * 1e9 / operations->second.value);
    }
    if (!shown.empty()) {
      ConsoleReporter::ReportRuns(shown);
    }
  }
  std::map<std::string, std::vector<double>> rounds;
};

struct Cell {
  double median = 0;
  double spread = 0;  // (slowest round - fastest round) / median
};

Cell Summary(std::vector<double> values) {
  if (values.empty()) {
    return {};
  }
  std::sort(values.begin(), values.end());
  const std::size_t half = values.size() / 2;
  const double median =
      values.size() % 2 != 0 ? values[half] : (values[half - 1] + values[half]) / 2;
  return {median, (values.back() - values.front()) / median};
}

constexpr std::size_t kContenderCount = 5;
constexpr std::array<const char*, kContenderCount> kContenders = {
    "CPets", "HashMapAndList", "CompactDict", "FnvCompactDict", "FairDict"};
constexpr std::size_t kPlain = 3;
constexpr std::size_t kFair = 4;

// A second thread, alive and idle (blocked) until the object goes.
class IdleThread {
 public:
  IdleThread()
      : thread_([this] {
          std::unique_lock lock(mutex_);
          wake_.wait(lock, [this] { return done_; });
        }) {}
  IdleThread(const IdleThread&) = delete;
  IdleThread& operator=(const IdleThread&) = delete;
  IdleThread(IdleThread&&) = delete;
  IdleThread& operator=(IdleThread&&) = delete;
  ~IdleThread() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

std::string Name(const char* contender, int phase, std::int64_t n) {
  return std::string(contender) + "/" + kPhaseNames.at(static_cast<std::size_t>(phase)) + "/" +
         std::to_string(n);
}

void PrintTable(const char* title, Collector& collector, const std::vector<std::int64_t>& sizes) {
  std::printf("\n%s\n", title);
  std::printf("%-17s %7s", "phase", "N");
  for (const char* contender : kContenders) {
    std::printf(" %16s", contender);
  }
  std::printf(" %7s %7s %10s\n", "/plain", "/fair", "fair/plain");
  for (int phase = 0; phase < 7; ++phase) {
    for (const std::int64_t n : sizes) {
      std::array<Cell, kContenderCount> cells;
      for (std::size_t c = 0; c < kContenderCount; ++c) {
        cells.at(c) = Summary(collector.rounds[Name(kContenders.at(c), phase, n)]);
      }
      if (cells[0].median == 0) {
        continue;  // filtered out
      }
      std::printf("%-17s %7lld", kPhaseNames.at(static_cast<std::size_t>(phase)),
                  static_cast<long long>(n));
      for (const Cell& cell : cells) {
        std::printf(" %9.1f ±%4.1f%%", cell.median, 50 * cell.spread);
      }
      std::printf(" %7.2f %7.2f %10.2f\n", cells[0].median / cells[kPlain].median,
                  cells[0].median / cells[kFair].median,
                  cells[kFair].median / cells[kPlain].median);
    }
  }
}

// Registers a benchmark for every phase, size and contender.
void RegisterAll(const std::vector<std::int64_t>& sizes, bool small) {
  for (int phase = 0; phase < 7; ++phase) {
    for (const std::int64_t n : sizes) {
      const auto p = static_cast<Phase>(phase);
      const auto reg = [&](const char* contender, auto run) {
        const std::string name =
            std::string(contender) + "/" + kPhaseNames.at(static_cast<std::size_t>(phase));
        auto* benchmark = benchmark::RegisterBenchmark(name.c_str(), run)
                              ->Arg(n)
                              ->Unit(benchmark::kMillisecond)
                              ->UseRealTime();
        // These two fill a new store before every iteration, untimed: a fixed
        // count of iterations, each of at least a million operations' work,
        // keeps that from taking most of the run.
        if (p == Phase::RemoveEverySecond || p == Phase::Release) {
          benchmark->Iterations(std::max<std::int64_t>(1, (small ? 100000 : 1000000) / n));
        } else {
          benchmark->MinTime(small ? 0.01 : 0.2);
        }
      };
      reg("CPets", [p](benchmark::State& s) { Run<Contender<CPets>>(s, p); });
      reg("HashMapAndList",
          [p](benchmark::State& s) { Run<Contender<baseline::HashMapAndList>>(s, p); });
      reg("CompactDict", [p](benchmark::State& s) { Run<Contender<baseline::CompactDict>>(s, p); });
      reg("FnvCompactDict",
          [p](benchmark::State& s) { Run<Contender<baseline::FnvCompactDict>>(s, p); });
      reg("FairDict", [p](benchmark::State& s) { Run<Contender<baseline::FairDict>>(s, p); });
    }
  }
}

// Prints the heap each contender takes per pet, after adding N.
void PrintBytesPerPet(const std::vector<std::int64_t>& sizes) {
  std::printf("\nbytes per pet (heap, after adding N); ratio: CPets / the smallest baseline\n");
  std::printf("%-17s %7s", "", "N");
  for (const char* contender : kContenders) {
    std::printf(" %16s", contender);
  }
  std::printf(" %7s\n", "ratio");
  for (const std::int64_t n : sizes) {
    const auto size = static_cast<std::size_t>(n);
    const std::array<double, kContenderCount> bytes = {
        BytesPerPet<Contender<CPets>>(size), BytesPerPet<Contender<baseline::HashMapAndList>>(size),
        BytesPerPet<Contender<baseline::CompactDict>>(size),
        BytesPerPet<Contender<baseline::FnvCompactDict>>(size),
        BytesPerPet<Contender<baseline::FairDict>>(size)};
    std::printf("%-17s %7lld", "", static_cast<long long>(n));
    for (const double b : bytes) {
      std::printf(" %16.1f", b);
    }
    std::printf(" %7.2f\n", bytes[0] / std::ranges::min(std::span(bytes).subspan(1)));
  }
}

// One cell's operations, once: CONTENDER PHASE N, by the names the table
// prints. Prints the count of operations, by which callgrind's count of
// Measured() is divided.
int RunOnce(std::span<char*> cell) {
  if (cell.size() != 3) {
    throw std::invalid_argument("--instructions takes CONTENDER PHASE N");
  }
  const std::string_view contender = cell[0];
  const auto* phase_name = std::ranges::find_if(
      kPhaseNames, [&](const char* name) { return std::string_view(name) == cell[1]; });
  if (phase_name == kPhaseNames.end()) {
    throw std::invalid_argument(std::string("no phase ") + cell[1]);
  }
  const auto phase = static_cast<Phase>(phase_name - kPhaseNames.begin());
  const auto n = static_cast<std::size_t>(std::stoull(cell[2]));
  const Workload& w = WorkloadFor(n);
  const auto once = [&]<class Store>(Store* /*type*/) {
    auto store = Prepared<Store>(phase, w);
    Measured(phase, w, store);
  };
  if (contender == "CPets") {
    once(static_cast<Contender<CPets>*>(nullptr));
  } else if (contender == "HashMapAndList") {
    once(static_cast<Contender<baseline::HashMapAndList>*>(nullptr));
  } else if (contender == "CompactDict") {
    once(static_cast<Contender<baseline::CompactDict>*>(nullptr));
  } else if (contender == "FnvCompactDict") {
    once(static_cast<Contender<baseline::FnvCompactDict>*>(nullptr));
  } else if (contender == "FairDict") {
    once(static_cast<Contender<baseline::FairDict>*>(nullptr));
  } else {
    throw std::invalid_argument("no contender " + std::string(contender));
  }
  std::printf("operations %zu\n", OperationsOf(phase, n));
  return 0;
}

int Main(std::span<char*> arguments) {
  if (arguments.size() > 1 && std::strcmp(arguments[1], "--instructions") == 0) {
    return RunOnce(arguments.subspan(2));
  }
  bool small = false;
  // Five rounds of every cell, the cells of all contenders run in a shuffled
  // order; flags given on the command line come later and so win.
  std::string repetitions = "--benchmark_repetitions=5";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args = {arguments[0], repetitions.data(), interleaving.data()};
  for (char* argument : arguments.subspan(1)) {
    if (std::strcmp(argument, "--small") == 0) {
      small = true;
    } else {
      args.push_back(argument);
    }
  }
  const std::vector<std::int64_t> sizes =
      small ? std::vector<std::int64_t>{1000} : std::vector<std::int64_t>{1000, 100000, 1000000};
  RegisterAll(sizes, small);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // Without a second thread first: once one has run, the C++ library
  // takes the process as threaded for good.
  Collector single;
  benchmark::RunSpecifiedBenchmarks(&single);
  Collector threaded;
  {
    const IdleThread idle;
    benchmark::RunSpecifiedBenchmarks(&threaded);
  }

  std::printf(
      "\nns per operation: median of the rounds, ± half their range (slowest - fastest) as a\n"
      "share of the median;\n"
      "/plain: CPets / FnvCompactDict (plain references, no contract), /fair: CPets / FairDict\n"
      "(the same contract), fair/plain: FairDict / FnvCompactDict; medians, <= 1.00 is at or "
      "below\n");
  PrintTable("one thread", single, sizes);
  PrintTable("a second thread alive", threaded, sizes);
  PrintBytesPerPet(sizes);
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(std::span(argv, static_cast<std::size_t>(argc)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "collection_bench: %s\n", error.what());
    return 1;
  }
}
