#pragma once

#include <string>
#include <vector>

// Reading a text file whole without ever blocking on the open: a FIFO, a
// device or a folder in a file's place is refused instead of waited on; and
// writing one whole, never half.
class TextFile {
public:
    TextFile() = delete;

    // The file's bytes. Throws std::runtime_error naming the file and the
    // system's reason: "cannot open NAME: ...", "NAME is not a regular file",
    // "cannot read NAME: ...".
    static std::string read(const std::string& fileName);
    // The same cut into lines at line feeds, a carriage return before one
    // dropped; a last line without a line feed counts too.
    static std::vector<std::string> readLines(const std::string& fileName);

    // Puts text in the file's place whole: it is written to a new file beside
    // it, which then replaces it, so that a failed write leaves the old file
    // as it was. A symbolic link (or a chain of them) is followed, and the
    // file it names is replaced; a file replaced keeps its mode, a new one
    // gets the umask's. A hard link to the old file keeps the old text.
    // Throws std::runtime_error naming the file and the system's reason:
    // "cannot create NAME: ...", "cannot write NAME: ...", "cannot replace
    // NAME: ...".
    static void replace(const std::string& fileName, const std::string& text);
};
