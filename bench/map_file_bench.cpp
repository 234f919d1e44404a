// Speed of saving and loading the full map set (99 pages of 200 x 1000 cells,
// all three layers holding tiles, about 240 MB of text), each measured against
// its plain counterpart in the same run: saving against writing the same bytes
// from one memory buffer, loading against a plain iostream >> reader. Syncing
// to the disk is measured apart, and so is formatting alone. Peak memory
// beyond the grids is printed too.
// Run from any directory: the files go to a fresh temporary directory that is
// removed at the end (or TARVILO_BENCH_DIR, which must exist).
#include "core/editor_state.h"
#include "model/map_set.h"
#include "model/row_fields.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

const MapSize full_size{32, 32, 1000, 200, 99};
const LayerGrid* const saved_grids[3] = {&layer1_cells, &layer2_cells, &layer3_cells};
LayerGrid* const loaded_grids[3] = {&layer1_cells, &layer2_cells, &layer3_cells};

// Tiles 0..999 with one cell in eight empty.
void fill_full_grids() {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(-1, 999);
    for (LayerGrid* grid : loaded_grids)
        for (int i = 0; i < grid_cells; ++i) {
            int v = value(random);
            set_cell(*grid, i, v % 8 == 7 ? -1 : v);
        }
}

std::string file_bytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string reference_bytes[3];
const char* const reference_names[3] = {"ref1.txt", "ref2.txt", "ref3.txt"};
const char* const reference_temporary_names[3] = {"ref1.txt.saving", "ref2.txt.saving", "ref3.txt.saving"};

// The same file-system work as a save does for each file: a fresh temporary,
// one write() of all its bytes, close, then swapped with the old file (or
// renamed when there is none) and the old file removed. Only the formatting
// and the buffering differ.
bool write_reference(int i, bool sync) {
    const char* temporary = reference_temporary_names[i];
    ::unlink(temporary);
    int fd = ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const std::string& bytes = reference_bytes[i];
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = done == bytes.size() && (!sync || ::fsync(fd) == 0);
    if (::close(fd) != 0 || !ok) return false;
    if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, reference_names[i], RENAME_EXCHANGE) == 0)
        return ::unlink(temporary) == 0;
    return std::rename(temporary, reference_names[i]) == 0;
}

void save_full_map() {
    if (!save_map_set("tiles.png", full_size, saved_grids, false)) std::abort();
}

void write_references() {
    for (int i = 0; i < 3; ++i)
        if (!write_reference(i, false)) std::abort();
}

// The files one way wrote last removed (outside the timed calls), so that it
// frees no old file's pages. Way 0 is the save, way 1 the plain write.
void remove_written_files(int way) {
    for (int i = 0; i < 3; ++i) ::unlink(way == 0 ? map_file_names[i] : reference_names[i]);
}

void BM_SaveMapSet(benchmark::State& state) {
    for (auto _ : state)
        if (!save_map_set("tiles.png", full_size, saved_grids, false)) state.SkipWithError("save failed");
}

void BM_WriteFromOneBuffer(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < 3; ++i)
            if (!write_reference(i, false)) state.SkipWithError("write failed");
}

void BM_SaveMapSetWithFsync(benchmark::State& state) {
    for (auto _ : state)
        if (!save_map_set("tiles.png", full_size, saved_grids, true)) state.SkipWithError("save failed");
}

void BM_WriteFromOneBufferWithFsync(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < 3; ++i)
            if (!write_reference(i, true)) state.SkipWithError("write failed");
}

// Formatting alone: every row of the three full grids in one way (0 one by
// one, 1 SSE2, 2 AVX2, 3 AVX-512 BW) into a buffer that is used over and over.
void BM_FormatFullGrids(benchmark::State& state) {
    const auto way = static_cast<RowFormatter>(state.range(0));
    const std::vector<RowFormatter> here = row_formatters_here();
    if (std::find(here.begin(), here.end(), way) == here.end()) {
        state.SkipWithError("this processor cannot run that way");
        return;
    }
    std::vector<char> buffer(out_buffer_size + out_buffer_slack);
    for (auto _ : state)
        for (const LayerGrid* grid : saved_grids) {
            char* out = buffer.data();
            for (int row = 0; row < grid_cells / max_map_cols; ++row) {
                out = put_stored_row_fields_with(way, out, grid->stored() + row * max_map_cols, max_map_cols);
                if (out >= buffer.data() + out_buffer_size) out = buffer.data();
            }
            benchmark::DoNotOptimize(out);
        }
}

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Wall time and processor time (user and system) of one call.
struct Taken {
    double wall = 0, cpu = 0;
};
Taken seconds_of(void (*fn)()) {
    double cpu = process_cpu_seconds();
    auto start = std::chrono::steady_clock::now();
    fn();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            process_cpu_seconds() - cpu};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Totals, medians and fastest runs of the two ways compared.
struct Pair {
    double total[2] = {0, 0}, best[2] = {1e9, 1e9}, best_cpu[2] = {1e9, 1e9};
    std::vector<double> walls[2];
    void add(int way, Taken t) {
        total[way] += t.wall;
        walls[way].push_back(t.wall);
        best[way] = std::min(best[way], t.wall);
        best_cpu[way] = std::min(best_cpu[way], t.cpu);
    }
    void report(benchmark::State& state, const char* ours, const char* theirs) const {
        state.counters["ratio"] = total[0] / total[1];
        state.counters["median_ratio"] = median(walls[0]) / median(walls[1]);
        state.counters["best_ratio"] = best[0] / best[1];
        state.counters["cpu_ratio"] = best_cpu[0] / best_cpu[1];
        state.counters[std::string(ours) + "_ms"] = 1000 * best[0];
        state.counters[std::string(theirs) + "_ms"] = 1000 * best[1];
        state.counters[std::string(ours) + "_cpu_ms"] = 1000 * best_cpu[0];
        state.counters[std::string(theirs) + "_cpu_ms"] = 1000 * best_cpu[1];
    }
};

// Both ways taken in turn within each iteration, the one going first taking
// turns too, so that the load other programs put on the machine and the state
// of the page cache fall on both alike. Argument 1: each call replaces the
// files of its previous call (as saving over a map set does); 0: those files
// are removed before each call, outside the timing. Counters: the ratios of
// the total, the median and the fastest wall times, and of the fastest
// processor times (user + system, all threads), with those times in ms.
// Two untimed calls of each way go first, so that both start with files to
// replace and with the page cache's memory touched once: on a virtual machine
// the first touch of memory can cost ten times the save itself.
void BM_SaveAgainstWriteInTurn(benchmark::State& state) {
    const bool replacing = state.range(0) == 1;
    for (int warm_up = 0; warm_up < 2; ++warm_up) {
        save_full_map();
        write_references();
    }
    Pair pair;
    int turn = 0;
    for (auto _ : state) {
        for (int way : {turn % 2, 1 - turn % 2}) {
            if (!replacing) {
                state.PauseTiming();
                remove_written_files(way);
                state.ResumeTiming();
            }
            pair.add(way, seconds_of(way == 0 ? save_full_map : write_references));
        }
        ++turn;
    }
    pair.report(state, "save", "write");
}

void load_full_map();
void read_with_iostream();

void BM_LoadAgainstIostreamInTurn(benchmark::State& state) {
    Pair pair;
    for (auto _ : state) {
        pair.add(1, seconds_of(read_with_iostream));
        pair.add(0, seconds_of(load_full_map));
    }
    pair.report(state, "load", "iostream");
}

void load_full_map() {
    MapSetReader reader;
    if (!open_map_set(reader, {})) std::abort();
    read_map_set_cells(reader, loaded_grids);
}

void BM_LoadMapSet(benchmark::State& state) {
    for (auto _ : state) load_full_map();
}

// The plain way: three ifstreams read in step with >>.
void read_with_iostream() {
    std::ifstream files[3] = {std::ifstream("map1.txt"), std::ifstream("map2.txt"), std::ifstream("map3.txt")};
    std::string name;
    std::getline(files[0], name);
    int size[5];
    for (int& value : size) files[0] >> value;
    const int cols = size[2], rows = size[3], pages = size[4];
    for (int p = 1; p <= pages; ++p) {
        int page_line;
        for (std::ifstream& file : files) file >> page_line;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                for (int layer = 0; layer < 3; ++layer) {
                    std::int32_t v;
                    files[layer] >> v;
                    set_cell(*loaded_grids[layer], cell_index(p, r, c), v);
                }
    }
}

void BM_IostreamReader(benchmark::State& state) {
    for (auto _ : state) read_with_iostream();
}

long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

// Peak resident memory that fn adds to what the process already holds (grids included).
long extra_peak_kb(void (*fn)()) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
    long before = status_kb("VmRSS:");
    fn();
    return status_kb("VmHWM:") - before;
}

// Keeps the median real time of each benchmark for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
};

}  // namespace

BENCHMARK(BM_SaveAgainstWriteInTurn)->Unit(benchmark::kMillisecond)->Iterations(20)->Arg(1)->Arg(0);
BENCHMARK(BM_LoadAgainstIostreamInTurn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FormatFullGrids)->Unit(benchmark::kMillisecond)->DenseRange(0, 3)->Repetitions(3);
BENCHMARK(BM_SaveMapSet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_WriteFromOneBuffer)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_LoadMapSet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_IostreamReader)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SaveMapSetWithFsync)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_WriteFromOneBufferWithFsync)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    namespace fs = std::filesystem;
    fs::path dir;
    bool own_dir = !std::getenv("TARVILO_BENCH_DIR");
    if (own_dir) {
        std::string pattern = (fs::temp_directory_path() / "tarvilo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 1;
        dir = pattern;
    } else {
        dir = std::getenv("TARVILO_BENCH_DIR");
    }
    fs::path previous = fs::current_path();
    fs::current_path(dir);

    fill_full_grids();
    long save_kb = extra_peak_kb([] { save_map_set("tiles.png", full_size, saved_grids, false); });
    long load_kb = extra_peak_kb(load_full_map);
    std::uintmax_t total = 0;
    for (int i = 0; i < 3; ++i) {
        reference_bytes[i] = file_bytes(map_file_names[i]);
        total += reference_bytes[i].size();
    }
    std::printf("map set: %ju bytes; peak memory beyond the grids: save %ld kB, load %ld kB\n", total, save_kb,
                load_kb);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        return reporter.medians.count(a) && reporter.medians.count(b) ? reporter.medians[a] / reporter.medians[b] : 0.0;
    };
    std::printf("save / write from one buffer: %.3f (limit 1.3)\n", ratio("BM_SaveMapSet", "BM_WriteFromOneBuffer"));
    std::printf("load / iostream reader:       %.3f (limit 0.4)\n", ratio("BM_LoadMapSet", "BM_IostreamReader"));
    std::printf("with fsync, save / write:     %.3f\n",
                ratio("BM_SaveMapSetWithFsync", "BM_WriteFromOneBufferWithFsync"));

    fs::current_path(previous);
    if (own_dir) fs::remove_all(dir);
    benchmark::Shutdown();
    return 0;
}
