/*
 * Maps a whole regular file read-only, dropping any earlier mapping first, so that a failed open
 * leaves the object closed and empty.
 */
#include "pack/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace pack {

bool MappedFile::open(const std::string& path, std::string* error) {
    close();
    auto fail = [&](int code) {
        if (error) *error = std::strerror(code);
        return false;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // errno is saved first, because ::close may overwrite it.
        int code = errno;
        ::close(fd);
        return fail(code);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(EISDIR);
    }
    if (std::uint64_t(st.st_size) > SIZE_MAX) {
        ::close(fd);
        return fail(EFBIG);
    }
    size_ = std::size_t(st.st_size);
    // mmap refuses a length of zero, so an empty file skips it and ends up open with null data_
    // and size_ 0.
    if (size_ > 0) {
        void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) {
            int code = errno;
            ::close(fd);
            size_ = 0;
            return fail(code);
        }
        data_ = static_cast<const unsigned char*>(mapped);
    }
    ::close(fd);  // the mapping stays valid without the descriptor
    open_ = true;
    return true;
}

void MappedFile::close() {
    // data_ is non-null only while a mapping exists, so a second close does nothing.
    if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    open_ = false;
}

}  // namespace pack
