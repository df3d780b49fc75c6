// Unpacks two archives made by Info-ZIP zip with the engine and with
// Info-ZIP's unzip, and copies the unpacked tree with cp -R, the three
// alternately in every iteration:
//   - 38 MiB in 400 files (text of 16 to 160 KB, every tenth file 256 KB of
//     incompressible data), what a user typically unpacks;
//   - 200 MB of mixed files (text, incompressible data, thousands of small
//     files).
// Reports the median time of each over the iterations and two ratios:
// ratio_engine_over_copy (how far unpacking is from the disk's own pace; 1
// would be as fast as copying the result) and ratio_unzip_over_engine (1 or
// more means at least as fast as Info-ZIP). bench/unzip/run_bench.sh runs it
// several times and prints the machine's load beside the figures.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include "app/unzip/unzip_engine.h"

namespace fs = std::filesystem;

namespace {

// The archive, its source tree and the unpacked output lie under this directory. It must be
// absolute, because zip is handed the archive path after a cd into the tree. "tree" and "out"
// below it are deleted recursively, so nothing else can be kept under those names.
const fs::path kWork = ZV_BENCH_WORK;

void WriteFile(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

// Text that compresses about as well as source code or logs do.
std::string Text(std::mt19937& rng, size_t size) {
    static const char* words[] = {"the", "archive", "window", "transfer", "directory", "remote", "local",
                                  "file", "status", "progress", "int", "return", "if", "for", "while",
                                  "connection", "server", "client", "buffer", "error", "=", "{", "}", ";"};
    // Whole words are added until the size is reached or passed, and the final resize cuts the
    // surplus, so the result is exactly size bytes and may end in the middle of a word.
    std::string s;
    s.reserve(size + 16);
    while (s.size() < size) {
        s += words[rng() % (sizeof words / sizeof *words)];
        s += rng() % 12 == 0 ? '\n' : ' ';
        if (rng() % 50 == 0) s += std::to_string(rng());
    }
    s.resize(size);
    return s;
}

std::string Random(std::mt19937& rng, size_t size) {
    std::string s(size, '\0');
    // Fills four bytes per draw; a size that is not a multiple of 4 keeps its last bytes zero, so
    // 10 would give 8 random bytes and 2 zeros.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t v = rng();
        memcpy(&s[i], &v, 4);
    }
    return s;
}

// Zips tree into archive (once; kept in the build tree) and removes it.
fs::path Zip(const fs::path& tree, const fs::path& archive) {
    std::string cmd = "cd '" + tree.string() + "' && zip -qr '" + archive.string() + "' .";
    if (system(cmd.c_str()) != 0) {
        fprintf(stderr, "zip failed\n");
        exit(1);
    }
    fs::remove_all(tree);
    return archive;
}

fs::path Archive400() {
    fs::path archive = kWork / "files400.zip";
    if (fs::exists(archive)) return archive;
    fs::path tree = kWork / "tree400";
    fs::remove_all(tree);
    std::mt19937 rng(38);
    for (int i = 0; i < 400; i++) {
        fs::path dir = tree / ("d" + std::to_string(i / 40));
        if (i % 10 == 0)
            WriteFile(dir / ("blob" + std::to_string(i) + ".bin"), Random(rng, 256 << 10));
        else
            WriteFile(dir / ("f" + std::to_string(i) + ".txt"), Text(rng, (16 << 10) + rng() % (128 << 10)));
    }
    return Zip(tree, archive);
}

fs::path ArchiveMixed() {
    fs::path archive = kWork / "mixed.zip";
    if (fs::exists(archive)) return archive;
    fs::path tree = kWork / "tree";
    fs::remove_all(tree);
    std::mt19937 rng(42);
    for (int i = 0; i < 50; i++) WriteFile(tree / "text" / ("log" + std::to_string(i) + ".txt"), Text(rng, 2 << 20));
    for (int i = 0; i < 30; i++) WriteFile(tree / "media" / ("blob" + std::to_string(i) + ".bin"), Random(rng, 2 << 20));
    for (int i = 0; i < 4000; i++)
        WriteFile(tree / "src" / ("d" + std::to_string(i / 100)) / ("f" + std::to_string(i) + ".c"),
                  Text(rng, 4096 + rng() % 12288));
    return Zip(tree, archive);
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool Shell(const std::string& cmd) { return system(cmd.c_str()) == 0; }

void Unpack(benchmark::State& state, const fs::path& archive) {
    fs::path out = kWork / "out", copy = kWork / "copy";
    std::string a = archive.string(), d = out.string();
    std::vector<double> ours, theirs, copies;
    for (auto _ : state) {
        fs::remove_all(out);
        fs::remove_all(copy);
        auto t0 = std::chrono::steady_clock::now();
        UnzipParams params;
        params.archive = a.c_str();
        params.destination = d.c_str();
        int r = UnzipRun(params);
        double mine = Seconds(t0);
        if (r != 0) state.SkipWithError("engine failed");
        // A plain copy of what was unpacked: the disk's pace for these files.
        t0 = std::chrono::steady_clock::now();
        if (!Shell("cp -R '" + d + "' '" + copy.string() + "'")) state.SkipWithError("cp failed");
        copies.push_back(Seconds(t0));
        fs::remove_all(out);
        fs::remove_all(copy);
        t0 = std::chrono::steady_clock::now();
        if (!Shell("unzip -qo '" + a + "' -d '" + d + "'")) state.SkipWithError("unzip failed");
        theirs.push_back(Seconds(t0));
        state.SetIterationTime(mine);
        ours.push_back(mine);
    }
    fs::remove_all(out);
    fs::remove_all(copy);
    double engine = Median(ours), unzip = Median(theirs), cp = Median(copies);
    state.counters["engine_s"] = engine;
    state.counters["unzip_s"] = unzip;
    state.counters["copy_s"] = cp;
    state.counters["ratio_engine_over_copy"] = engine / cp;
    state.counters["ratio_unzip_over_engine"] = unzip / engine;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(archive)));
}

void BM_Unpack400Files38MiB(benchmark::State& state) { Unpack(state, Archive400()); }
BENCHMARK(BM_Unpack400Files38MiB)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_UnpackMixed200MB(benchmark::State& state) { Unpack(state, ArchiveMixed()); }
BENCHMARK(BM_UnpackMixed200MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
