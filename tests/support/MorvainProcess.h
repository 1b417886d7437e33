#pragma once

#include <map>
#include <string>
#include <vector>

// Drives the real program: a fresh working directory with the given files,
// the program run there with arguments and standard input.
namespace testsupport {

struct RunResult {
    std::string out; // standard output
    std::string err; // standard error
    int status = -1; // exit status as the shell sees it (-1 becomes 255)
    bool timedOut = false;
    std::string log; // "Morvain.log" afterwards
    std::string dir; // the working directory (kept until the next run in it is cleaned)
};

class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Runs build/morvain here; kills it after timeoutSeconds. QT_QPA_PLATFORM
    // is offscreen unless env says otherwise; an empty value in env removes
    // the variable.
    RunResult run(const std::vector<std::string>& args, const std::string& input, double timeoutSeconds = 60,
        const std::map<std::string, std::string>& env = {}) const;
    // The same with the input in chunks, pauseMs apart, as a person types.
    RunResult runPaced(const std::vector<std::string>& args, const std::vector<std::string>& chunks, int pauseMs,
        double timeoutSeconds = 60, const std::map<std::string, std::string>& env = {}) const;

private:
    std::string path_;
};

// Runs the test inside a fresh working directory, for the log and the files
// it writes, and returns to the old one afterwards.
class InWorkDir {
public:
    InWorkDir();
    ~InWorkDir();
    InWorkDir(const InWorkDir&) = delete;
    InWorkDir& operator=(const InWorkDir&) = delete;

    const WorkDir& workDir() const { return dir_; }
    std::string log() const { return dir_.read("Morvain.log"); }
    void clearLog() const { dir_.write("Morvain.log", ""); }

private:
    WorkDir dir_;
    std::string previous_;
};

// The real program run in a working directory with its standard input kept
// open, driven line by line as an outside GUI or a person at the console does.
class Session {
public:
    Session(const WorkDir& dir, const std::vector<std::string>& args);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool send(const std::string& text);
    // Reads standard output until it holds the text; false after the timeout
    // or at the end of the output.
    bool readUntil(const std::string& wanted, double timeoutSeconds = 30);
    void signal(int number);
    // Processor time the program has used so far, all its threads, in seconds.
    double cpuSeconds() const;
    // Closes standard input, reads the rest and waits for the program to end;
    // it is killed after the timeout.
    RunResult finish(double timeoutSeconds = 30);
    const std::string& output() const { return out_; }

private:
    bool readSome(int waitMs);

    const WorkDir& dir_;
    int pid_ = -1;
    int in_ = -1;
    int outFd_ = -1;
    std::string out_;
};

// The repository's shipped "Morvain.config".
std::string shippedConfig();

// The shipped configuration with some keys set to other values (added when missing)
// and some removed.
std::string configWith(const std::map<std::string, std::string>& values, const std::vector<std::string>& removed = {});

// The shipped configuration as the tests that drive the program use it: a
// 1 MB transposition table and no pondering, with the given keys set on top.
std::string sessionConfig(const std::map<std::string, std::string>& values = {});

// Lines of a text, split at line feeds (a last line without one counts too).
std::vector<std::string> lines(const std::string& text);

std::string sourceDir();
std::string binaryPath();

} // namespace testsupport
