// Compared cases run interleaved in one process: every case of a comparison is registered once per
// round, the rounds alternate the cases (A B A B ...), and after the run a summary gives each case's
// median over the rounds and its ratio to the comparison's first case. A machine whose load drifts
// during the run then moves both sides of a ratio alike.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace interleaved {

using MyBody = std::function<void(benchmark::State&)>;

struct MyCase {
  std::string name;  // shown in the summary and the benchmark names ("<comparison>/<name>/round:N")
  MyBody body;
};

// Rounds each comparison runs unless --rounds=N is given.
constexpr int DefaultRounds = 5;

// What every comparison's registered benchmarks get (unit, time, iterations...).
using MySettings = std::function<void(benchmark::internal::Benchmark*)>;

struct MyComparison {
  std::string name;
  std::vector<MyCase> cases;
  MySettings settings;
  bool byCpu = false;  // the ratio of CPU time instead of wall time
};

inline std::vector<MyComparison>& Comparisons() {
  static std::vector<MyComparison> all;
  return all;
}

// Declares a comparison; its cases are registered by Main, round after round.
inline void Compare(const std::string& name, std::vector<MyCase> cases, MySettings settings = {}, bool byCpu = false) {
  Comparisons().push_back({name, std::move(cases), std::move(settings), byCpu});
}

// Passes every run on to the console and keeps its time per iteration by case.
class MyCollector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> wall, cpu;  // "<comparison>/<case>" -> ns per iteration
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      std::string key = r.benchmark_name();
      size_t at = key.find("/round:");
      if (at == std::string::npos) continue;
      key.resize(at);
      double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      wall[key].push_back(r.GetAdjustedRealTime() * toNs);
      cpu[key].push_back(r.GetAdjustedCPUTime() * toNs);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

inline std::string Readable(double ns) {
  char buf[32];
  if (ns >= 1e6)
    snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
  else if (ns >= 1e3)
    snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
  else
    snprintf(buf, sizeof buf, "%.0f ns", ns);
  return buf;
}

// Registers the comparisons (--rounds=N overrides the rounds), runs the benchmarks the filter keeps,
// and prints the summary.
inline int Main(int argc, char** argv) {
  int rounds = DefaultRounds;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--rounds=", 0) == 0)
      rounds = std::max(1, std::atoi(a.c_str() + 9));
    else
      rest.push_back(argv[i]);
  }
  int n = int(rest.size());
  rest.push_back(nullptr);
  for (int round = 1; round <= rounds; ++round)
    for (const MyComparison& c : Comparisons())
      for (const MyCase& k : c.cases) {
        std::string name = c.name + "/" + k.name + "/round:" + std::to_string(round);
        auto* b = benchmark::RegisterBenchmark(name.c_str(), k.body);
        if (c.settings) c.settings(b);
      }
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
  MyCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  printf("\nInterleaved over %d rounds: median per case, its time and speed against the first case of its comparison\n",
         rounds);
  for (const MyComparison& c : Comparisons()) {
    const auto& times = c.byCpu ? collector.cpu : collector.wall;
    auto first = times.find(c.name + "/" + c.cases[0].name);
    if (first == times.end()) continue;
    double base = Median(first->second);
    printf("%s (%s time)\n", c.name.c_str(), c.byCpu ? "CPU" : "wall");
    for (const MyCase& k : c.cases) {
      auto it = times.find(c.name + "/" + k.name);
      if (it == times.end()) continue;
      double m = Median(it->second);
      auto [lo, hi] = std::minmax_element(it->second.begin(), it->second.end());
      printf("  %-28s %10s  (rounds %s .. %s)  time x%.3g, speed x%.3g\n", k.name.c_str(), Readable(m).c_str(),
             Readable(*lo).c_str(), Readable(*hi).c_str(), base > 0 ? m / base : 0.0, m > 0 ? base / m : 0.0);
    }
  }
  return 0;
}

}  // namespace interleaved
