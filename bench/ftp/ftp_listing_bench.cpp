// Parsing large listings: 100 000 lines in each form, as vsftpd, IIS and an
// MLSD server write them.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "app/ftp/ftp_listing.h"

using namespace zinet;

namespace {

// Builds the lines before timing starts, so formatting is not measured. Days stay within 1 to 28
// and the names contain spaces, which the parser must keep apart from the columns.
std::vector<std::string> Lines(int form) {
    std::vector<std::string> lines;
    char buf[256];
    for (int i = 0; i < 100000; i++) {
        // The largest size is 99999 * 37 = 3699963, which fits an int.
        if (form == 0)
            snprintf(buf, sizeof buf, "-rw-r--r--    1 1000     1000     %10d Dec %2d %02d:%02d file number %06d.txt",
                     i * 37, i % 28 + 1, i % 24, i % 60, i);
        else if (form == 1)
            snprintf(buf, sizeof buf, "12-%02d-26  %02d:%02dPM %20d file number %06d.txt", i % 28 + 1, i % 12 + 1,
                     i % 60, i * 37, i);
        else
            snprintf(buf, sizeof buf, "modify=20261222%06d;perm=radfwMT;size=%d;type=file;unique=fe00ga%x; file number %06d.txt",
                     i % 240000, i * 37, i, i);
        lines.push_back(buf);
    }
    return lines;
}

void ParseAll(benchmark::State& state) {
    int form = static_cast<int>(state.range(0));
    std::vector<std::string> lines = Lines(form);
    // A fixed date, because the Unix lines carry no year and the result should not depend on the
    // day of the run.
    FtpToday today = {2026, 12, 22};
    for (auto _ : state) {
        size_t n = 0;
        for (const std::string& l : lines) {
            FtpListItem item;
            bool ok = form == 2 ? FtpParseMlsdLine(l.data(), l.size(), &item)
                                : FtpParseListLine(l.data(), l.size(), today, &item);
            n += ok;
        }
        // A rejected line may cost less time than a parsed one, so a single failure invalidates
        // the figure.
        if (n != lines.size()) state.SkipWithError("a line did not parse");
        benchmark::DoNotOptimize(n);
    }
    // Counts lines, so the report shows lines per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
    state.SetLabel(form == 0 ? "unix" : form == 1 ? "dos" : "mlsd");
}

BENCHMARK(ParseAll)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
