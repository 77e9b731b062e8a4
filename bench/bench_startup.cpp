// Start-up to tray-ready: Zelvanta with 20 conduits against a bare Qt tray program, under the same
// platform in the same run: Xvfb with trayer, from tests/e2e/desk_run.sh, or offscreen. Every start
// is a fresh process; the figures are the wall time from spawn to exit and the child's peak
// resident memory.
//
// This file builds two programs. With ZELVANTA_STARTUP_CHILD it is the Zelvanta side: the
// program's own start-up, ended at the first turn of the event loop. It is kept apart from the
// benchmark so that it loads no library the program does not.

#ifdef ZELVANTA_STARTUP_CHILD

#include "app/zelvanta_app.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    // Asked for as the program's QApplication is made, the quit comes at the first turn of its
    // event loop: once the start-up has loaded the quick window and added the tray icon.
    qAddPreRoutine([] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    return zelvanta::app::zelvantaMain(argc, argv);
}

#else

#include "bench/bench_config.h"
#include "platform/palmcntl/store/store.h"
#include "settings/roster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zelvanta;
using namespace zelvanta::settings;
using namespace zelvanta::palmcntl;

extern char** environ;

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Conduits = 20;
constexpr double WallAim = 1.2;
constexpr double MemoryAim = 1.1;
constexpr int DefaultRepetitions = 8;
constexpr int StartsPerRepetition = 5;

// Arguments and environment in the form posix_spawn takes; the pointers point into the strings.
class Command
{
public:
    Command(std::vector<std::string> args, std::vector<std::string> env)
        : m_args(std::move(args)), m_env(std::move(env))
    {
        for (std::string& a : m_args)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
        for (std::string& e : m_env)
            m_envp.push_back(e.data());
        m_envp.push_back(nullptr);
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const std::string& program() const { return m_args.front(); }
    char* const* argv() const { return m_argv.data(); }
    char* const* envp() const { return m_envp.data(); }

private:
    std::vector<std::string> m_args;
    std::vector<std::string> m_env;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

// Starts `cmd` with its output going to `log`; `passFd` becomes the child's descriptor 3.
pid_t spawn(const Command& cmd, const fs::path& log, int passFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (passFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    pid_t pid = -1;
    const int rc =
        posix_spawn(&pid, cmd.program().c_str(), &actions, nullptr, cmd.argv(), cmd.envp());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

struct Run {
    bool ok = false;
    double seconds = 0;
    long peakRssKb = 0;
    std::string failure;
};

Run runToExit(const Command& cmd, const fs::path& log)
{
    Run run;
    const auto start = Clock::now();
    const pid_t pid = spawn(cmd, log);
    if (pid < 0) {
        run.failure = "cannot start " + cmd.program();
        return run;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakRssKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok) {
        run.failure =
            cmd.program() +
            (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                               : " was killed by signal " + std::to_string(WTERMSIG(status))) +
            "; its output is in " + log.string();
    }
    return run;
}

// The caller's environment without what would make the two programs start differently from a
// user's desktop session (a session bus, scaling, styling, another display), plus `set`.
std::vector<std::string> childEnvironment(const std::vector<std::string>& set)
{
    static const char* const dropped[] = {"DISPLAY",
                                          "WAYLAND_DISPLAY",
                                          "QT_QPA_PLATFORM",
                                          "XDG_CONFIG_HOME",
                                          "XDG_RUNTIME_DIR",
                                          "DBUS_SESSION_BUS_ADDRESS",
                                          "QT_QPA_PLATFORMTHEME",
                                          "QT_STYLE_OVERRIDE",
                                          "QT_SCALE_FACTOR",
                                          "QT_SCREEN_SCALE_FACTORS",
                                          "QT_AUTO_SCREEN_SCALE_FACTOR",
                                          "QT_FONT_DPI",
                                          "QT_ENABLE_HIGHDPI_SCALING"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view key = entry.substr(0, entry.find('='));
        if (std::none_of(std::begin(dropped), std::end(dropped),
                         [key](const char* d) { return key == d; }))
            env.emplace_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FileStamp {
    std::int64_t size = -1;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp fileStamp(const fs::path& path)
{
    struct stat st {
    };
    if (stat(path.c_str(), &st) != 0)
        return {};
    return {std::int64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct Platform {
    std::string name; // QT_QPA_PLATFORM of both programs
    std::string description;
};

struct Subject {
    std::string name;
    std::string path;
    std::vector<double> seconds;
    std::vector<long> peakRssKb;
};

struct Setup {
    fs::path root;
    std::vector<std::string> env; // the children's, less their runtime folder
    int starts = 0;
};

Setup g_setup;

// One start in a runtime folder of its own, so that no start finds another running instance.
Run startOnce(const std::string& program, const std::vector<std::string>& args = {})
{
    const fs::path runtime = g_setup.root / ("runtime-" + std::to_string(++g_setup.starts));
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> env = g_setup.env;
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    const Command cmd(std::move(argv), std::move(env));
    Run run = runToExit(cmd, g_setup.root / (fs::path(program).filename().string() + ".log"));
    std::error_code ignored;
    fs::remove_all(runtime, ignored);
    return run;
}

// On the virtual desktop of tests/e2e/desk_run.sh, with trayer as the notification area: ready
// once a tray icon can be shown there.
bool onVirtualDesktop(Platform& p)
{
    const char* display = std::getenv("DISPLAY");
    if (!display)
        return false;
    g_setup.env = childEnvironment({std::string("DISPLAY=") + display, "QT_QPA_PLATFORM=xcb",
                                    "NO_AT_BRIDGE=1",
                                    "XDG_CONFIG_HOME=" + (g_setup.root / "config").string()});
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (startOnce(BENCH_BARE_TRAY, {"--probe"}).ok) {
            p.name = "xcb";
            p.description =
                std::string("xcb on Xvfb ") + display + " with trayer as the notification area";
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void setUpPlatform(Platform& p, const std::string& whyOffscreen)
{
    if (whyOffscreen.empty() && onVirtualDesktop(p))
        return;
    p.name = "offscreen";
    p.description = "offscreen (no notification area: Zelvanta keeps its window shown) - " +
                    (whyOffscreen.empty() ? "no tray icon could be shown on the virtual desktop"
                                          : whyOffscreen);
    g_setup.env = childEnvironment({"QT_QPA_PLATFORM=offscreen", "NO_AT_BRIDGE=1",
                                    "XDG_CONFIG_HOME=" + (g_setup.root / "config").string()});
}

// Runs this benchmark again, with its arguments, on a virtual desktop with trayer (desk_run.sh).
// The status it ends with; 77 where the desktop's programs are not installed.
int onVirtualDesktopAgain(int argc, char** argv)
{
    std::vector<std::string> args{"/bin/bash", BENCH_DESK_RUN, "trayer",
                                  fs::canonical("/proc/self/exe").string()};
    args.insert(args.end(), argv + 1, argv + argc);
    const Command cmd(std::move(args), childEnvironment({}));
    pid_t pid = -1;
    if (posix_spawn(&pid, cmd.program().c_str(), nullptr, nullptr, cmd.argv(), cmd.envp()) != 0)
        return 77;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void startUp(benchmark::State& state, Subject& subject)
{
    long rssSum = 0;
    long rssMost = 0;
    for (auto _ : state) {
        const Run run = startOnce(subject.path);
        if (!run.ok) {
            std::fprintf(
                stderr, "%s\n%s\n", run.failure.c_str(),
                fileText(g_setup.root / (fs::path(subject.path).filename().string() + ".log"))
                    .c_str());
            state.SkipWithError(run.failure.c_str());
            break;
        }
        state.SetIterationTime(run.seconds);
        subject.seconds.push_back(run.seconds);
        subject.peakRssKb.push_back(run.peakRssKb);
        rssSum += run.peakRssKb;
        rssMost = std::max(rssMost, run.peakRssKb);
    }
    if (!state.error_occurred() && state.iterations() > 0) {
        state.counters["peak_rss_kB"] = double(rssSum) / double(state.iterations());
        state.counters["peak_rss_max_kB"] = double(rssMost);
    }
}

template <class T> double median(std::vector<T> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? double(v[m]) : (double(v[m - 1]) + double(v[m])) / 2;
}

void printSummary(std::FILE* out, const Platform& platform, const Subject& bare,
                  const Subject& zelvanta)
{
    std::fprintf(out, "\nStart-up to tray-ready, %d conduits, platform %s\n", Conduits,
                 platform.description.c_str());
    std::fprintf(out, "  %-22s %7s %14s %16s\n", "program", "starts", "median wall ms",
                 "median peak kB");
    for (const Subject* s : {&bare, &zelvanta})
        std::fprintf(out, "  %-22s %7zu %14.1f %16.0f\n", s->name.c_str(), s->seconds.size(),
                     median(s->seconds) * 1000, median(s->peakRssKb));
    if (bare.seconds.empty() || zelvanta.seconds.empty()) {
        std::fprintf(out, "  no ratio: a program did not complete its starts\n");
        return;
    }
    const double wall = median(zelvanta.seconds) / median(bare.seconds);
    const double memory = median(zelvanta.peakRssKb) / median(bare.peakRssKb);
    std::fprintf(out, "  wall time   Zelvanta / bare = %.3f (aim <= %.2f): %s\n", wall, WallAim,
                 wall <= WallAim ? "met" : "MISSED");
    std::fprintf(out, "  peak memory Zelvanta / bare = %.3f (aim <= %.2f): %s\n", memory, MemoryAim,
                 memory <= MemoryAim ? "met" : "MISSED");

    // A child's peak starts from this process's own: the spawn shares its memory until the exec.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const long floor =
        std::min(*std::min_element(bare.peakRssKb.begin(), bare.peakRssKb.end()),
                 *std::min_element(zelvanta.peakRssKb.begin(), zelvanta.peakRssKb.end()));
    std::fprintf(out, "  (this benchmark's own peak: %ld kB%s)\n", self.ru_maxrss,
                 self.ru_maxrss >= floor ? "; NOT below the children's, their peaks are "
                                           "overstated"
                                         : ", below every child's");
}

} // namespace

int main(int argc, char** argv)
{
    // Own option: --offscreen runs both programs on the offscreen platform even where Xvfb exists.
    // Repetitions of the two benchmarks are interleaved at random unless asked otherwise, so that
    // a load on the machine does not fall on one program only.
    bool forceOffscreen = false;
    bool repetitionsGiven = false;
    std::FILE* summary = stdout;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a == "--offscreen") {
            forceOffscreen = true;
            continue;
        }
        repetitionsGiven |= a.starts_with("--benchmark_repetitions");
        // Keep machine-readable output clean.
        if (a.starts_with("--benchmark_format=") && a != "--benchmark_format=console")
            summary = stderr;
        args.push_back(argv[i]);
    }
    if (!initializeBenchmarks(args))
        return 1;
    // Xvfb and trayer come from the end-to-end tests' script, which runs this again inside.
    std::string whyOffscreen = forceOffscreen ? "asked for with --offscreen" : "";
    if (whyOffscreen.empty() && !std::getenv("ZELVANTA_DESK_HOST")) {
        const int status = onVirtualDesktopAgain(argc, argv);
        if (status != 77)
            return status;
        whyOffscreen = "Xvfb or trayer is not installed";
    }

    std::string pattern = (fs::temp_directory_path() / "zelvanta-bench-startup.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    g_setup.root = pattern;

    int status = 0;
    {
        const fs::path config = g_setup.root / "config" / "hotsync" / "hotsync.db";
        writeBenchConfiguration(QString::fromStdString(config.string()), Conduits);
        const FileStamp written = fileStamp(config);

        Platform platform;
        setUpPlatform(platform, whyOffscreen);
        std::fprintf(summary, "Start-up benchmark platform: %s\n", platform.description.c_str());
        benchmark::AddCustomContext("platform", platform.description);
        benchmark::AddCustomContext("conduits", std::to_string(Conduits));

        Subject bare{"bare_qt_tray", BENCH_BARE_TRAY, {}, {}};
        Subject zelvanta{
            "zelvanta_" + std::to_string(Conduits) + "_conduits", BENCH_STARTUP_CHILD, {}, {}};
        // One unmeasured start each: warm caches, and stop early when a program cannot start.
        for (const Subject* s : {&bare, &zelvanta}) {
            const Run run = startOnce(s->path);
            if (!run.ok) {
                std::fprintf(
                    stderr, "%s\n%s\n", run.failure.c_str(),
                    fileText(g_setup.root / (fs::path(s->path).filename().string() + ".log"))
                        .c_str());
                status = 1;
            }
        }
        if (status == 0) {
            for (Subject* s : {&bare, &zelvanta}) {
                auto* b = benchmark::RegisterBenchmark(
                    ("startup_to_tray_ready/" + s->name).c_str(),
                    [s](benchmark::State& state) { startUp(state, *s); });
                b->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(StartsPerRepetition)
                    ->DisplayAggregatesOnly(true);
                if (!repetitionsGiven)
                    b->Repetitions(DefaultRepetitions);
            }
            benchmark::RunSpecifiedBenchmarks();
            printSummary(summary, platform, bare, zelvanta);
            if (!(fileStamp(config) == written))
                std::fprintf(summary, "  NOTE: start-up wrote the HotSync configuration\n");
        }
        benchmark::Shutdown();
    }
    std::error_code ignored;
    fs::remove_all(g_setup.root, ignored);
    return status;
}

#endif
