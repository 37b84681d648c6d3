#pragma once
// A file's bytes mapped read-only into memory for as long as the object
// lives: the archive readers keep their archive this way between reads, so
// nothing is reopened or copied per file and the system pages in only what
// is read. Reads of the mapping are safe from any thread.
#include <cstddef>
#include <string>

namespace pack {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False (with errno's reason in `error`) when the path is not a regular
    // file that can be opened and mapped. An empty file maps to no bytes.
    bool open(const std::string& path, std::string* error = nullptr);
    void close();

    bool isOpen() const { return open_; }
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    bool open_ = false;
};

}  // namespace pack
