#include "TextFile.h"

#include "Main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// Closes the descriptor however the reading ends.
class Descriptor {
public:
    explicit Descriptor(int descriptor)
        : fd(descriptor)
    {
    }
    ~Descriptor() { ::close(fd); }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// The error number comes as an argument, since building the message may itself change errno.
std::runtime_error systemError(const char* what, const std::string& fileName, int error)
{
    return std::runtime_error(std::string(what) + " " + Main::echoed(fileName) + ": " + std::strerror(error));
}

// The name a chain of symbolic links ends at; the name itself when it is no
// link. A relative link is read from the folder that holds it. The end may
// not exist: a save through a dangling link creates the file it names.
// Errors begin with what, as "cannot create".
std::string linkTarget(const std::string& fileName, const char* what)
{
    std::string path = fileName;
    for (int hops = 0;; ++hops) {
        struct stat status { };
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        // As many links as the system itself follows.
        if (hops == 40)
            throw systemError(what, fileName, ELOOP);
        std::string link(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(path.c_str(), link.data(), link.size())) == static_cast<ssize_t>(link.size()))
            link.resize(link.size() * 2);
        if (n <= 0)
            throw systemError(what, fileName, n < 0 ? errno : ENOENT);
        link.resize(static_cast<size_t>(n));
        size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
}

// ".morvain-" and six letters or digits, drawn anew for every file.
std::string temporaryName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random { std::random_device {}() };
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string name = ".morvain-";
    for (int i = 0; i < 6; ++i)
        name += letters[pick(random)];
    return name;
}

} // namespace

std::string TextFile::read(const std::string& fileName)
{
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer for ever.
    int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        // A link to a missing file is told apart from a missing name.
        if (std::string target = error == ENOENT ? linkTarget(fileName, "cannot open") : fileName; target != fileName)
            throw std::runtime_error("cannot open " + Main::echoed(fileName) + ": a link to " + Main::echoed(target)
                + ", which does not exist");
        throw systemError("cannot open", fileName, error);
    }
    Descriptor file(fd);
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        throw systemError("cannot read", fileName, errno);
    if (!S_ISREG(status.st_mode))
        throw std::runtime_error(Main::echoed(fileName) + " is not a regular file");
    // A regular file never blocks; reading waits out a slow disk as usual.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw systemError("cannot read", fileName, errno);

    std::string text;
    if (status.st_size > 0)
        text.reserve(static_cast<size_t>(status.st_size));
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw systemError("cannot read", fileName, errno);
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

std::vector<std::string> TextFile::readLines(const std::string& fileName)
{
    std::string text = read(fileName);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Taken before end steps back over a carriage return. For "a\r\nb" next is 3 while end
        // drops from 2 to 1, giving "a" and then "b".
        size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        // The first test keeps an empty line from looking at the byte before its own start.
        if (end > start && text[end - 1] == '\r')
            --end;
        lines.push_back(text.substr(start, end - start));
        start = next;
    }
    return lines;
}

void TextFile::replace(const std::string& fileName, const std::string& text)
{
    // Through symbolic links to the file they name: the links stay links, and
    // the new file is made in the target's folder, so that the rename stays
    // within one file system.
    const std::string target = linkTarget(fileName, "cannot create");
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    struct stat old { };
    const bool replacesFile = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    // A new file of its own, which no FIFO or folder of that name can hold up.
    // Its name is short whatever the target's, so any name the file system
    // takes can be saved; 0666 lets the umask decide for a new file.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder + temporaryName();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            throw systemError("cannot create", fileName, errno);
    }
    int error = 0;
    // The file it replaces keeps its mode.
    if (replacesFile && ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    for (size_t done = 0; done < text.size() && error == 0;) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            error = n < 0 ? errno : EIO;
    }
    // A full disk may only show when the file is closed.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        std::remove(temporary.c_str());
        throw systemError("cannot write", fileName, error);
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        std::remove(temporary.c_str());
        throw systemError("cannot replace", fileName, error);
    }
}
