// Reading a big file of sounds: a 60 MB .syx of 230,000 sounds, scanned as
// Import reads it and listed as the window's chooser lists it. The counters
// give the speed and how much the process grew at its peak while reading
// (VmHWM, reset before each run). Run: build/bench/bench_files

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Sound.h"
#include "SoundScan.h"

namespace {

constexpr int kSounds = 230000;

const std::string& BigFile() {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("pelorin-bench-" + std::to_string(::getpid()) + ".syx")).string();
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < kSounds; ++i) {
            Sound s;
            s.SetName("Bench " + std::to_string(i));
            const Sound::Message m = s.ToMessage();
            out.write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size()));
        }
        return p;
    }();
    return path;
}

// Kilobytes of /proc/self/status's `field`.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return 0;
}

// The peak resident size starts again from the present one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

template <class Read>
void Measure(benchmark::State& state, Read read) {
    const std::string& path = BigFile();
    long grown = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = StatusKb("VmRSS");
        read(path);
        grown = StatusKb("VmHWM") - before;
    }
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_growth_MB"] = static_cast<double>(grown) / 1024.0;
}

void Scan(benchmark::State& state) {
    Measure(state, [](const std::string& path) {
        std::size_t n = 0;
        ScanSoundFile(path, {}, [&](std::uint64_t, const Sound::Message&) {
            ++n;
            return true;
        });
        benchmark::DoNotOptimize(n);
    });
}

void List(benchmark::State& state) {
    Measure(state, [](const std::string& path) {
        const SoundListing listing = ListSoundFile(path);
        benchmark::DoNotOptimize(listing.entries.size());
    });
}

BENCHMARK(Scan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(List)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(BigFile().c_str());
    return 0;
}
