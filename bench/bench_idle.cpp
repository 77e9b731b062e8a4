// What an idle Zelvanta costs the machine: its context switches (all threads, voluntary and not)
// over 30 s of idling, under each kind of notification area: an XEmbed tray (trayer), a
// StatusNotifier host over D-Bus (our watcher on a private bus), and none (the quick window shown
// instead). Each kind gets a virtual desktop of its own from tests/e2e/desk_run.sh. A program that
// idles wakes for nothing: the figure should be 0 or close to it.
//
//   bench_idle [--idle_seconds=N] [benchmark options]
//   bench_idle --measure ZELVANTA SECONDS     (inside desk_run.sh: one program, one figure)

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

// Past the wait for a notification area (the quick window then shows) and the start-up's own
// work: what follows is idling.
constexpr int SettleSeconds = ZELVANTA_NOTIFICATION_AREA_WAIT_MS / 1000 + 3;

pid_t spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Context switches of every thread of a process so far; -1 once it is gone.
long long contextSwitches(pid_t pid)
{
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    long long sum = 0;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("voluntary_ctxt_switches:") ||
                line.starts_with("nonvoluntary_ctxt_switches:"))
                sum += std::atoll(line.c_str() + line.find(':') + 1);
        }
    }
    return error ? -1 : sum;
}

bool alive(pid_t pid)
{
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

// Inside the desktop: starts Zelvanta, lets it settle, counts over the idle time, ends it.
int measure(const std::string& zelvanta, int seconds)
{
    const pid_t pid = spawn({zelvanta});
    if (pid < 0) {
        std::fprintf(stderr, "cannot start %s\n", zelvanta.c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(SettleSeconds));
    const long long before = contextSwitches(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long after = contextSwitches(pid);
    const bool ran = alive(pid) && before >= 0 && after >= 0;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!ran) {
        std::fprintf(stderr, "Zelvanta ended while it was measured\n");
        return 1;
    }
    std::printf("context_switches %lld\n", after - before);
    return 0;
}

struct HostKind {
    const char* name;
    std::string deskHost; // desk_run.sh's first argument
};

void idle(benchmark::State& state, const HostKind& kind, int seconds, const std::string& self)
{
    for (auto _ : state) {
        const std::string out = fs::temp_directory_path() / "zelvanta-bench-idle.out";
        const std::string command = "bash '" BENCH_DESK_RUN "' '" + kind.deskHost + "' '" + self +
                                    "' --measure '" BENCH_ZELVANTA "' " + std::to_string(seconds) +
                                    " > '" + out + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(out);
        std::string word;
        long long switches = -1;
        while (in >> word) {
            if (word == "context_switches")
                in >> switches;
        }
        std::remove(out.c_str());
        if (status != 0 || switches < 0) {
            state.SkipWithError(WEXITSTATUS(status) == 77
                                    ? "a program the virtual desktop needs is not installed"
                                    : "the measurement failed (its output is above)");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["context_switches"] = double(switches);
        state.counters["per_minute"] = double(switches) * 60.0 / seconds;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == "--measure")
        return measure(argv[2], std::atoi(argv[3]));

    int seconds = 30;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a.starts_with("--idle_seconds=")) {
            seconds = std::atoi(argv[i] + a.find('=') + 1);
            continue;
        }
        args.push_back(argv[i]);
    }
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()) || seconds <= 0)
        return 1;

    const std::string self = fs::canonical("/proc/self/exe");
    static const HostKind kinds[] = {
        {"xembed_trayer", "trayer"},
        {"statusnotifier_host", "watcher=" BENCH_SNI_HOST},
        {"none", "none"},
    };
    for (const HostKind& kind : kinds) {
        benchmark::RegisterBenchmark(
            (std::string("idle_") + std::to_string(seconds) + "s/" + kind.name).c_str(),
            [&kind, seconds, self](benchmark::State& state) { idle(state, kind, seconds, self); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
