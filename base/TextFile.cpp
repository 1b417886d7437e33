/*
 * Reads a whole file into memory and replaces one through a temporary file and a rename. Reading
 * opens first and then checks the open descriptor, so the file that was checked is the one that is
 * read. Failed system calls that stop the work become exceptions through systemError.
 */
#include "TextFile.h"

#include "Main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

} // namespace

std::string TextFile::read(const std::string& fileName)
{
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer for ever.
    int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw systemError("cannot open", fileName, errno);
    // From here on every throw closes the descriptor.
    Descriptor file(fd);
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        throw systemError("cannot read", fileName, errno);
    if (!S_ISREG(status.st_mode))
        throw std::runtime_error(Main::echoed(fileName) + " is not a regular file");
    // A regular file never blocks; reading waits out a slow disk as usual.
    int flags = ::fcntl(fd, F_GETFL);
    // Clears just the one flag and keeps the others as they were.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw systemError("cannot read", fileName, errno);

    std::string text;
    // The size is only a hint to save reallocations; the loop reads until end of file, even if the
    // file has grown since.
    if (status.st_size > 0)
        text.reserve(static_cast<size_t>(status.st_size));
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            // A signal interrupted the call before any data came, so it is simply tried again.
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
    // A new file of its own, which no FIFO or folder of that name can hold up.
    std::string temporary = fileName + ".XXXXXX";
    // Fills in the X characters in place, so temporary then holds the real name. Lying in the same
    // folder, the file can be renamed over the old one.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw systemError("cannot create", fileName, errno);
    ::fchmod(fd, 0644);
    // Holds the first failure and ends the loop. An interrupted write leaves it 0 and is repeated
    // from the same offset.
    int error = 0;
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
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        // Saved before the clean-up, which may overwrite errno.
        error = errno;
        std::remove(temporary.c_str());
        throw systemError("cannot replace", fileName, error);
    }
}
