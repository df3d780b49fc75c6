// Unpacks one 200 MB archive of mixed files (text, incompressible data,
// thousands of small files; made by Info-ZIP zip) with the engine and with
// Info-ZIP's unzip, alternately, and reports both times and their ratio
// (unzip's time over ours: 1 or more means at least as fast).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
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

fs::path Archive() {
    fs::path archive = kWork / "mixed.zip";
    // An existing archive is reused as it is, so changes to the contents generated below show only
    // after mixed.zip is deleted.
    if (fs::exists(archive)) return archive;
    fs::path tree = kWork / "tree";
    fs::remove_all(tree);
    std::mt19937 rng(42);
    // 50 texts of 2 MiB make 100 MiB, the 30 blobs 60 MiB, and the 4000 small files, 4096 to 16383
    // bytes each, about 39 MiB more.
    for (int i = 0; i < 50; i++) WriteFile(tree / "text" / ("log" + std::to_string(i) + ".txt"), Text(rng, 2 << 20));
    for (int i = 0; i < 30; i++) WriteFile(tree / "media" / ("blob" + std::to_string(i) + ".bin"), Random(rng, 2 << 20));
    for (int i = 0; i < 4000; i++)
        WriteFile(tree / "src" / ("d" + std::to_string(i / 100)) / ("f" + std::to_string(i) + ".c"),
                  Text(rng, 4096 + rng() % 12288));
    std::string cmd = "cd '" + tree.string() + "' && zip -qr '" + archive.string() + "' .";
    if (system(cmd.c_str()) != 0) {
        fprintf(stderr, "zip failed\n");
        exit(1);
    }
    fs::remove_all(tree);
    return archive;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_UnpackMixed200MB(benchmark::State& state) {
    fs::path archive = Archive();
    fs::path out = kWork / "out";
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // Both removals of the output stay outside the timed spans, so each unpacker starts
        // without the directory and neither pays for deleting the other's files.
        fs::remove_all(out);
        auto t0 = std::chrono::steady_clock::now();
        UnzipParams params;
        // The parameters hold bare pointers into these strings, which therefore have to outlive
        // the UnzipRun call.
        std::string a = archive.string(), d = out.string();
        params.archive = a.c_str();
        params.destination = d.c_str();
        int r = UnzipRun(params);
        double mine = Seconds(t0);
        if (r != 0) state.SkipWithError("engine failed");
        fs::remove_all(out);
        t0 = std::chrono::steady_clock::now();
        std::string cmd = "unzip -qo '" + a + "' -d '" + d + "'";
        if (system(cmd.c_str()) != 0) state.SkipWithError("unzip failed");
        // This time includes starting the shell and the unzip process, while the engine runs
        // inside the benchmark's own process.
        double other = Seconds(t0);
        // Only the engine's time counts as the benchmark's time; unzip's appears just in the
        // counters.
        state.SetIterationTime(mine);
        ours += mine;
        theirs += other;
    }
    fs::remove_all(out);
    state.counters["engine_s"] = ours / double(state.iterations());
    state.counters["unzip_s"] = theirs / double(state.iterations());
    state.counters["ratio_unzip_over_engine"] = theirs / ours;
    // Throughput is counted in compressed archive bytes, not in unpacked ones.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(archive)));
}
BENCHMARK(BM_UnpackMixed200MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
