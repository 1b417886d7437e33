/*
 * Starts the real program as a child process with its standard streams on pipes and collects what
 * it prints, its exit status and its log. One path feeds prepared input and gathers output in a
 * single poll loop until both output streams end; the other keeps the child alive between calls so
 * that a test can send, wait and measure before it finishes. Both start the child through spawn
 * and translate its status through shellStatus. The temporary directory must outlive whatever runs
 * in it, as its destructor deletes the whole tree. The last functions build configuration text by
 * editing the shipped file line by line.
 */
#include "MorvainProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::string sourceDir()
{
    return MORVAIN_SOURCE_DIR;
}
std::string binaryPath()
{
    return MORVAIN_BINARY;
}

WorkDir::WorkDir()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated copy
    // of the pattern; the finished name is then read back from the buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "morvain-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

WorkDir::~WorkDir()
{
    // A test may have taken permissions away from the directory, which would stop the removal, so
    // the owner's are restored first. The error_code overloads keep the destructor from throwing.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

InWorkDir::InWorkDir()
    : previous_(std::filesystem::current_path().string())
{
    // Both members are initialised before this body runs, so previous_ holds the directory from
    // before the change.
    std::filesystem::current_path(dir_.path());
}

InWorkDir::~InWorkDir()
{
    // This body runs before dir_ is destroyed, so the process has left the directory by the time
    // it is deleted.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

void WorkDir::write(const std::string& name, const std::string& content) const
{
    std::ofstream out(file(name), std::ios::binary);
    out << content;
}

std::string WorkDir::read(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WorkDir::exists(const std::string& name) const
{
    return std::filesystem::exists(file(name));
}

RunResult WorkDir::run(const std::vector<std::string>& args, const std::string& input, double timeoutSeconds,
    const std::map<std::string, std::string>& env) const
{
    // With a single chunk the pause is never used, and empty input closes standard input at once.
    return runPaced(args, { input }, 0, timeoutSeconds, env);
}

namespace {

// Starts build/morvain in the directory with the given standard streams.
pid_t spawn(const std::string& dir, const std::vector<std::string>& args, int in, int out, int err,
    const std::map<std::string, std::string>& env)
{
    std::string binary = binaryPath();
    std::vector<std::string> argvStrings { binary };
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The copies made by dup2 do not inherit close-on-exec, so streams 0, 1 and 2 survive
        // execv while the original pipe ends close. Otherwise the program would hold the write end
        // of its own input and never see it end.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // _exit leaves without flushing stdio buffers or running exit handlers copied from the
        // test process. 127 is the shell's status for a command that could not be run.
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        // Set before the loop, so that an entry in env can replace or remove it.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        for (const auto& [key, value] : env) {
            if (value.empty())
                unsetenv(key.c_str());
            else
                setenv(key.c_str(), value.c_str(), 1);
        }
        // The pointers refer to the strings in argvStrings, which stay unchanged until execv; the
        // list must end with a null pointer.
        std::vector<char*> argv;
        for (auto& s : argvStrings)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // Reached only when execv fails.
        _exit(127);
    }
    return pid;
}

// The exit status as the shell sees it.
int shellStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A program killed by SIGKILL, signal 9, gives 128 + 9 = 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

RunResult WorkDir::runPaced(const std::vector<std::string>& args, const std::vector<std::string>& chunks, int pauseMs,
    double timeoutSeconds, const std::map<std::string, std::string>& env) const
{
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    pid_t pid = spawn(path_, args, inPipe[0], outPipe[1], errPipe[1], env);
    // The parent must give up its copies of the child's ends, or the output pipes would never
    // report their end and the loop below would run into the timeout.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // Writing to a program that has already ended must fail with an error instead of killing the
    // test process. The setting stays in force for the whole process.
    signal(SIGPIPE, SIG_IGN);

    RunResult result;
    size_t chunk = 0;
    size_t written = 0;
    int inFd = inPipe[1];
    // Empty chunks are skipped; a pause comes before every chunk but the first.
    auto skipEmpty = [&] {
        while (chunk < chunks.size() && chunks[chunk].empty())
            ++chunk;
    };
    skipEmpty();
    // With nothing to send, the program sees the end of its input immediately.
    if (chunk == chunks.size()) {
        close(inFd);
        inFd = -1;
    }
    auto nextWrite = std::chrono::steady_clock::now();
    auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    // The loop ends when both output streams have ended, not when the input has been sent.
    while (outOpen || errOpen) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            // Output gathered so far is kept, and the waitpid below still collects the killed
            // child.
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        int n = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (outOpen) {
            fds[n] = { outPipe[0], POLLIN, 0 };
            outIndex = n++;
        }
        if (errOpen) {
            fds[n] = { errPipe[0], POLLIN, 0 };
            errIndex = n++;
        }
        // Poll sleeps no longer than the time left, one second, or the time to the next chunk:
        // with 5000 ms left and a chunk due in 300 ms it waits 300.
        long wait = std::min<long>(left, 1000);
        if (inFd >= 0) {
            auto untilWrite
                = std::chrono::duration_cast<std::chrono::milliseconds>(nextWrite - std::chrono::steady_clock::now())
                      .count();
            if (untilWrite <= 0) {
                // The input pipe is watched only when a chunk is due; an idle pipe is nearly
                // always writable and would make poll return at once throughout the pause.
                fds[n] = { inFd, POLLOUT, 0 };
                inIndex = n++;
            } else
                wait = std::min<long>(wait, untilWrite);
        }
        // An interrupted poll is simply repeated; the deadline is checked again at the top.
        if (poll(fds, static_cast<nfds_t>(n), static_cast<int>(wait)) < 0)
            continue;
        // What a stream has ready is appended; its end closes it.
        auto drain = [&buffer](int fd, std::string& text, bool& open) {
            ssize_t r = ::read(fd, buffer, sizeof buffer);
            if (r <= 0)
                open = false;
            else
                text.append(buffer, static_cast<size_t>(r));
        };
        // Any event counts, including a hang-up without data, since the read that returns 0 is
        // what marks the stream as ended.
        if (outIndex >= 0 && fds[outIndex].revents)
            drain(outPipe[0], result.out, outOpen);
        if (errIndex >= 0 && fds[errIndex].revents)
            drain(errPipe[0], result.err, errOpen);
        if (inIndex >= 0 && fds[inIndex].revents) {
            const std::string& input = chunks[chunk];
            ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
            // The program no longer takes input, but its output is still read to the end.
            if (w <= 0) {
                close(inFd);
                inFd = -1;
            } else {
                // A partial write resumes where it stopped: after 4 of 10 bytes the next write
                // sends the remaining 6.
                written += static_cast<size_t>(w);
                if (written == input.size()) {
                    ++chunk;
                    written = 0;
                    skipEmpty();
                    // The pause counts from the moment the previous chunk was fully written. After
                    // the last chunk the input closes without a pause.
                    nextWrite = std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs);
                    if (chunk == chunks.size()) {
                        close(inFd);
                        inFd = -1;
                    }
                }
            }
        }
    }
    // Still open when the output ended, or time ran out, before all input was sent.
    if (inFd >= 0)
        close(inFd);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = shellStatus(status);
    if (exists("Morvain.log") && std::filesystem::is_regular_file(file("Morvain.log")))
        result.log = read("Morvain.log");
    result.dir = path_;
    return result;
}

Session::Session(const WorkDir& dir, const std::vector<std::string>& args)
    : dir_(dir)
{
    int inPipe[2], outPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    // Standard error joins standard output, so that neither pipe fills unread.
    pid_ = spawn(dir.path(), args, inPipe[0], outPipe[1], outPipe[1], {});
    close(inPipe[0]);
    close(outPipe[1]);
    in_ = inPipe[1];
    outFd_ = outPipe[0];
    ::signal(SIGPIPE, SIG_IGN);
}

Session::~Session()
{
    // finish sets pid_ to -1, so a child already waited for is not killed again.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0)
        close(in_);
    if (outFd_ >= 0)
        close(outFd_);
}

bool Session::send(const std::string& text)
{
    // The text goes out as given, so the caller supplies the line feed. A closed input or a short
    // write gives false.
    return in_ >= 0 && ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool Session::readSome(int waitMs)
{
    pollfd fd { outFd_, POLLIN, 0 };
    // True means the output has not ended, so a wait without data also returns true; only a failed
    // or empty read gives false.
    if (poll(&fd, 1, waitMs) <= 0)
        return true;
    char buffer[4096];
    ssize_t n = ::read(outFd_, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    out_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool Session::readUntil(const std::string& wanted, double timeoutSeconds)
{
    auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    // The search covers all output since the start, so text that arrived before this call matches
    // at once. Waiting in steps of 100 ms keeps the deadline checked.
    while (out_.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        if (!readSome(100))
            break;
    return out_.find(wanted) != std::string::npos;
}

void Session::signal(int number)
{
    // Valid only before finish: pid_ is -1 afterwards, which kill takes as every process it may
    // signal.
    kill(pid_, number);
}

double Session::cpuSeconds() const
{
    // Fields 14 and 15 of /proc/PID/stat, counted after the command name's
    // closing parenthesis (the name may hold blanks).
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    unsigned long long user = 0, system = 0;
    // The first field after the parenthesis is number 3, so counting starts there. Both values are
    // clock ticks: 150 and 50 at 100 ticks a second give 2.0 seconds.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

RunResult Session::finish(double timeoutSeconds)
{
    // Closing the input tells the program that no more will come; the loop then reads until its
    // output ends.
    close(in_);
    in_ = -1;
    RunResult result;
    auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    while (readSome(100))
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timedOut = true;
            kill(pid_, SIGKILL);
            break;
        }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    result.status = shellStatus(status);
    // Holds everything since the start, including text already matched by readUntil; err stays
    // empty because both streams share one pipe.
    result.out = out_;
    if (dir_.exists("Morvain.log"))
        result.log = dir_.read("Morvain.log");
    result.dir = dir_.path();
    return result;
}

std::string shippedConfig()
{
    std::ifstream in(sourceDir() + "/Morvain.config", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string configWith(const std::map<std::string, std::string>& values, const std::vector<std::string>& removed)
{
    // Keys are struck off this copy as their lines are found; what remains is appended at the end
    // in key order.
    std::map<std::string, std::string> pending = values;
    std::ostringstream out;
    for (const std::string& line : lines(shippedConfig())) {
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '/' || eq == std::string::npos) {
            out << line << '\n';
            continue;
        }
        // Blanks before the equals sign are not part of the key, so "Key = 1" and "Key=1" both
        // match "Key".
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        bool drop = false;
        for (const auto& r : removed)
            drop = drop || r == key;
        // The key stays in pending, so one that is both removed and given a value loses its
        // shipped line and returns at the end.
        if (drop)
            continue;
        auto it = pending.find(key);
        if (it != pending.end()) {
            out << key << " = " << it->second << '\n';
            pending.erase(it);
        } else {
            out << line << '\n';
        }
    }
    for (const auto& [key, value] : pending)
        out << key << " = " << value << '\n';
    return out.str();
}

std::string sessionConfig(const std::map<std::string, std::string>& values)
{
    std::map<std::string, std::string> settings { { "TranspositionTableMemory(MB)", "1" },
        { "<OptionalValue>Algorithm.Pondering.Default", "false" } };
    // The caller's values are applied last and so override these two defaults.
    for (const auto& [key, value] : values)
        settings[key] = value;
    return configWith(settings);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            result.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // "a\n\nb" gives "a", "" and "b"; a final line feed adds no empty line, and an empty text
    // gives no lines.
    if (!current.empty())
        result.push_back(current);
    return result;
}

} // namespace testsupport
