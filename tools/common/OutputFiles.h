#pragma once
// How the content tools and the desktop host write their files.
//
// A run names its outputs first, relative to one output folder, and the
// files it reads. check() then refuses, before anything is written:
//   - a name that leaves the folder (absolute, empty, "." or ".." parts, or a
//     symbolic link inside the folder that points out of it);
//   - a file where a folder must go, a folder where a file must go;
//   - an output that is an input of the run, or lies inside an input folder
//     (hard links and links to an input count as the input);
//   - an existing output, unless the set was made with `force`;
//   - one path written twice, or as a file and as a folder.
// write() puts each output's bytes into a temporary file in its final
// folder (making missing folders), and commit() renames them all into
// place; when a step fails, or the set is dropped uncommitted, the files
// that were there before are put back and the temporaries and the folders
// the run made are removed. Every error reads "PATH: reason".
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace varn_output {

class OutputSet {
public:
    OutputSet(const std::string& folder, bool force);
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // A file or folder the run reads.
    void addInput(const std::string& path);
    // One output by a '/'-separated name under the folder; returns its index.
    size_t add(const std::string& name);
    size_t size() const { return outputs_.size(); }
    // The output's path as the user gave it (folder + name), for messages.
    std::string path(size_t index) const;

    bool check(std::string* error);
    // `advance` (when set) is told of each chunk written, for a progress bar.
    bool write(size_t index, const void* data, size_t size, std::string* error,
               const std::function<void(size_t)>& advance = nullptr);
    bool commit(std::string* error);

private:
    struct Output {
        std::string name;
        std::string final;      // resolved absolute path
        std::string temporary;  // written, not yet renamed
        std::string backup;     // the file it replaced, while committing
        bool placed = false;
    };
    bool resolveFolder(std::string* error);
    bool resolve(Output& out, std::string* error);
    bool makeFolders(const std::string& dir, std::string* error);
    void abandon();

    std::string folder_;      // as given
    std::string realFolder_;  // absolute, symbolic links resolved
    bool force_;
    bool checked_ = false;
    bool committed_ = false;
    std::vector<std::string> inputs_;
    std::vector<Output> outputs_;
    std::vector<std::string> madeFolders_;  // in the order made
};

// The usual single output: `path` (its folder made when missing) written
// with `data`, after the same refusals.
bool writeOne(const std::string& path, const std::vector<std::string>& inputs, bool force, const void* data,
              size_t size, std::string* error);
// The refusals alone, for an output another writer makes later.
bool checkOne(const std::string& path, const std::vector<std::string>& inputs, bool force, std::string* error);

// The two halves of "FOLDER/NAME" ("." when there is no folder part).
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

}  // namespace varn_output
