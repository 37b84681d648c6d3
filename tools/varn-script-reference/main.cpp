// varn-script-reference: writes the script reference (docs/script-reference.md)
// from the live registrations and the doc blocks before them, or checks
// that the committed one is current.
//
// The registrations run on a fresh Lua state as the host opens them, with
// the binding helper recording what each adds and from which file; the
// argument and result types come from the native signatures. The doc block
// before each registration adds what types cannot say:
//
//   /// Sprite: a node that shows a texture, or a rectangle of one.
//   ///   create: () or (image path [, rect]); nil when the image does not load.
//   ///   setSpriteFrame, setDisplayFrame: a nil frame is ignored.
//   void bindSprite(lua_State* L) { ... }
//
// "/// NAME: summary" opens a block (more "/// " lines continue the summary);
// "///   a, b*, *c: text" describes functions of those names (b* every name
// that starts with b, *c every one that ends with c), "///     " lines
// continue it. Each class is described by a
// block in the file that registers its functions; a file registers at most
// one class (lua_<ScriptName>.cpp) with the globals that go with it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../ToolCommon.h"
#include "OutputFiles.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaStack.h"
#include "script/luaVarn.h"

namespace {

using engine::script::ClassInfo;
using engine::script::MemberRecord;
using Kind = MemberRecord::Kind;

const char kUsage[] =
    "usage: varn-script-reference --source DIR (-o FILE [--force] [--quiet] | --check FILE)\n"
    "Writes the script reference: every script class and global function with the\n"
    "file that binds it, its arguments and results (from the native types) and the\n"
    "doc block before its registration.\n"
    "  --source DIR   the source tree whose doc blocks are read (the repository root)\n"
    "  -o FILE        writes the reference to FILE (replacing an earlier reference;\n"
    "                 any other existing file only with --force); --quiet drops\n"
    "                 the line that says what was written\n"
    "  --check FILE   compares FILE with the reference it would write; names the\n"
    "                 first difference and how to regenerate\n"
    "Exit status: 0 written or current, 1 not current, a doc block fault (each\n"
    "named) or a refused output, 2 bad usage or an unreadable file.\n";

struct FunctionDoc {
    std::vector<std::string> names;  // a trailing '*' matches every name with that start
    std::string text;
    bool used = false;
};

struct DocBlock {
    std::string name;
    std::string summary;
    std::vector<FunctionDoc> functions;
    bool used = false;
};

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool readFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

// The doc blocks of one source file.
std::vector<DocBlock> parseBlocks(const std::string& text) {
    std::vector<DocBlock> blocks;
    std::istringstream in(text);
    std::string line;
    DocBlock* block = nullptr;
    FunctionDoc* function = nullptr;
    while (std::getline(in, line)) {
        if (line.compare(0, 3, "///") != 0) {
            block = nullptr;
            function = nullptr;
            continue;
        }
        std::string rest = line.substr(3);
        const size_t indent = rest.find_first_not_of(' ');
        if (indent == std::string::npos) continue;
        if (!block || indent == 1) {
            if (!block) {
                const size_t colon = rest.find(": ");
                blocks.emplace_back();
                block = &blocks.back();
                block->name = trim(rest.substr(0, colon));
                if (colon != std::string::npos) block->summary = trim(rest.substr(colon + 2));
            } else {
                block->summary += " " + trim(rest);
            }
            function = nullptr;
        } else if (indent <= 3) {
            const size_t colon = rest.find(": ");
            FunctionDoc doc;
            std::istringstream names(rest.substr(0, colon));
            std::string name;
            while (std::getline(names, name, ',')) doc.names.push_back(trim(name));
            doc.text = colon == std::string::npos ? "" : trim(rest.substr(colon + 2));
            block->functions.push_back(doc);
            function = &block->functions.back();
        } else if (function) {
            function->text += " " + trim(rest);
        }
    }
    return blocks;
}

// "set*" matches every name that starts with "set", "*ForState" every one that ends so.
bool nameMatches(const std::string& pattern, const std::string& name) {
    const size_t n = pattern.size() - 1;
    if (!pattern.empty() && pattern.back() == '*') return name.size() >= n && name.compare(0, n, pattern, 0, n) == 0;
    if (!pattern.empty() && pattern.front() == '*') return name.size() >= n && name.compare(name.size() - n, n, pattern, 1, n) == 0;
    return pattern == name;
}

// The doc text for a function (the first line that names it), marking it used.
std::string docFor(DocBlock* block, const std::string& name) {
    if (!block) return "";
    for (FunctionDoc& doc : block->functions) {
        for (const std::string& pattern : doc.names) {
            if (nameMatches(pattern, name)) {
                doc.used = true;
                return doc.text;
            }
        }
    }
    return "";
}

bool isIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A summary as a sentence of its own: capitalised.
std::string sentence(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string instanceName(const std::string& cls) {
    if (!isIdentifier(cls)) return "self";
    std::string name = cls;
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

std::string callText(const MemberRecord& m) {
    const std::string args = m.arguments ? m.arguments() : m.argumentText;
    const std::string results = m.results ? m.results() : m.resultText;
    std::string text;
    switch (m.kind) {
        case Kind::ClassFunction: text = m.cls->name + ":" + m.name + "(" + args + ")"; break;
        case Kind::Method: text = instanceName(m.cls->name) + ":" + m.name + "(" + args + ")"; break;
        case Kind::Field: return "`" + instanceName(m.cls->name) + "." + m.name + "`: " + results + " (field)";
        case Kind::ClassConstant: return "`" + m.cls->name + "." + m.name + " = " + results + "`";
        case Kind::Global: text = m.name + "(" + args + ")"; break;
        case Kind::GlobalConstant: return "`" + m.name + " = " + results + "`";
    }
    if (!results.empty()) text += " → " + results;
    return "`" + text + "`";
}

struct ClassEntry {
    const ClassInfo* cls = nullptr;
    std::string file;                   // the file that registers its functions
    std::vector<const MemberRecord*> members;
};

// Builds the reference text; faults are the doc blocks that do not fit
// the registrations (and files that register more than one class).
std::string buildReference(const engine::script::ReferenceRecorder& recorder, const std::string& source,
                           std::vector<std::string>* faults) {
    std::map<std::string, ClassEntry> classes;  // by script name: the reference's order
    std::map<const ClassInfo*, std::string> declaredIn;
    for (const auto& c : recorder.classes) declaredIn.emplace(c.cls, c.file);
    std::map<std::string, std::vector<const MemberRecord*>> globalsByFile;
    for (const MemberRecord& m : recorder.members) {
        if (!m.cls) {
            globalsByFile[m.file].push_back(&m);
            continue;
        }
        ClassEntry& entry = classes[m.cls->name];
        entry.cls = m.cls;
        if (entry.file.empty()) entry.file = m.file;
        entry.members.push_back(&m);
    }
    for (const auto& c : recorder.classes) {
        ClassEntry& entry = classes[c.cls->name];
        entry.cls = c.cls;
        if (entry.file.empty()) entry.file = c.file;
    }

    std::map<std::string, std::vector<DocBlock>> blocks;  // by file
    auto blocksOf = [&](const std::string& file) -> std::vector<DocBlock>& {
        auto it = blocks.find(file);
        if (it != blocks.end()) return it->second;
        std::string text;
        if (!readFile(source + "/" + file, &text)) faults->push_back(file + ": cannot be read under " + source);
        return blocks[file] = parseBlocks(text);
    };
    auto blockFor = [&](const std::string& file, const std::string& name) -> DocBlock* {
        for (DocBlock& b : blocksOf(file)) {
            if (b.name == name) {
                b.used = true;
                return &b;
            }
        }
        return nullptr;
    };

    // One script class per file, named after it.
    std::map<std::string, std::set<std::string>> classesByFile;
    for (const auto& [name, entry] : classes) {
        for (const MemberRecord* m : entry.members) classesByFile[m->file].insert(name);
        if (entry.members.empty()) classesByFile[entry.file].insert(name);
    }
    for (const auto& [file, names] : classesByFile) {
        if (names.size() > 1) {
            std::string list;
            for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
            faults->push_back(file + ": binds " + std::to_string(names.size()) + " script classes (" + list +
                              "); one script name per file");
        } else if (isIdentifier(*names.begin()) && baseName(file) != "lua_" + *names.begin() + ".cpp") {
            faults->push_back(file + ": binds " + *names.begin() + " but is not named lua_" + *names.begin() + ".cpp");
        }
    }

    std::ostringstream out;
    out << "# Script reference\n\n"
           "Every script class and global that the scripts reach, with the file that\n"
           "binds it. Generated by `varn-script-reference` from the registrations and\n"
           "the doc block before each of them: do not edit it; after changing a binding,\n"
           "regenerate it (`varn-script-reference --source . -o docs/script-reference.md`,\n"
           "built in `tools/varn-script-reference/`); the test `script.reference_current`\n"
           "fails while it is not current.\n\n"
           "Arguments and results are the script-side types: `T?` may be nil or left\n"
           "out (a result: may be nil), `{T}` is a list, `{string=T}` a table by string\n"
           "key; several results are separated by commas. `Class:f()` is a function of the\n"
           "class, `object:f()` a method; a name listed twice is an overload (the one\n"
           "listed last is tried first).\n\n"
           "## Classes\n";
    for (auto& [name, entry] : classes) {
        DocBlock* block = blockFor(entry.file, name);
        if (!block && !entry.members.empty()) faults->push_back(entry.file + ": no doc block \"/// " + name + ": ...\"");
        out << "\n### " << name << "\n\n";
        if (block && !block->summary.empty()) out << sentence(block->summary) << "\n\n";
        out << "Bound in `" << entry.file << "`";
        if (entry.cls->base) out << "; base `" << entry.cls->base->name << "`";
        if (entry.cls->isValue) out << "; a value (copied into Lua)";
        out << ".\n\n";
        std::set<std::string> described;
        for (const MemberRecord* m : entry.members) {
            DocBlock* own = m->file == entry.file ? block : blockFor(m->file, name);
            std::string doc = described.insert(m->name).second ? docFor(own, m->name) : "";
            out << "- " << callText(*m);
            if (m->file != entry.file) out << " (bound in `" << m->file << "`)";
            if (!doc.empty()) out << ": " << doc;
            out << "\n";
        }
    }

    out << "\n## Globals\n";
    for (auto& [file, members] : globalsByFile) {
        out << "\n### `" << file << "`\n\n";
        // lua_<group>.cpp (or <group>.cpp for the helper's own tolua functions)
        std::string group = baseName(file);
        group = group.substr(0, group.rfind('.'));
        if (group.compare(0, 4, "lua_") == 0) group = group.substr(4);
        DocBlock* block = blockFor(file, group);
        if (!block && classesByFile[file].empty()) {
            faults->push_back(file + ": no doc block \"/// " + group + ": ...\" for its globals");
        }
        if (!block && !classesByFile[file].empty()) block = blockFor(file, *classesByFile[file].begin());
        if (block && classesByFile[file].empty() && !block->summary.empty()) out << sentence(block->summary) << "\n\n";
        std::set<std::string> described;
        for (const MemberRecord* m : members) {
            std::string doc = described.insert(m->name).second ? docFor(block, m->name) : "";
            out << "- " << callText(*m);
            if (!doc.empty()) out << ": " << doc;
            out << "\n";
        }
    }

    for (auto& [file, list] : blocks) {
        for (const DocBlock& b : list) {
            if (!b.used) faults->push_back(file + ": doc block \"" + b.name + "\" names no script class or globals of this file");
            for (const FunctionDoc& f : b.functions) {
                if (b.used && !f.used) {
                    faults->push_back(file + ": doc block \"" + b.name + "\" describes " + f.names.front() +
                                      ", which it does not register");
                }
            }
        }
    }
    return out.str();
}

// The line `n` (1-based) of `text`, or "(end of file)".
std::string lineAt(const std::string& text, size_t n) {
    std::istringstream in(text);
    std::string line;
    for (size_t i = 1; std::getline(in, line); ++i) {
        if (i == n) return line;
    }
    return "(end of file)";
}

int check(const std::string& path, const std::string& fresh) {
    std::string committed;
    if (!readFile(path, &committed)) {
        std::fprintf(stderr, "varn-script-reference: %s cannot be read\n", path.c_str());
        return 2;
    }
    if (committed == fresh) return 0;
    size_t line = 1;
    for (size_t i = 0; i < std::min(committed.size(), fresh.size()) && committed[i] == fresh[i]; ++i) {
        if (committed[i] == '\n') ++line;
    }
    std::fprintf(stderr,
                 "%s is not current: it differs from the registrations at line %zu\n"
                 "  committed: %s\n"
                 "  generated: %s\n"
                 "regenerate it: varn-script-reference --source <repository> -o %s\n",
                 path.c_str(), line, lineAt(committed, line).c_str(), lineAt(fresh, line).c_str(), path.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (varn_tools::answeredHelpOrVersion(argc, argv, "varn-script-reference", kUsage)) return 0;
    std::string source, output, checked;
    bool force = false, quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--force" || arg == "--quiet") {
            (arg == "--force" ? force : quiet) = true;
            continue;
        }
        std::string* target = arg == "--source" ? &source : arg == "-o" ? &output : arg == "--check" ? &checked : nullptr;
        if (!target || i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        *target = argv[++i];
    }
    if (source.empty() || output.empty() == checked.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // The host's order: the engine's core classes (with the state), the
    // game's module, the layout reader, the WebSocket client.
    engine::script::ReferenceRecorder recorder;
    engine::script::setReferenceRecorder(&recorder);
    std::unique_ptr<engine::LuaStack> stack(engine::LuaStack::create());
    lua_State* L = stack->getLuaState();
    tolua_luaVarn_open(L);
    engine::openLayoutBindings(L);
    engine::script::openWebSocketBindings(L);
    engine::script::setReferenceRecorder(nullptr);

    std::vector<std::string> faults;
    const std::string reference = buildReference(recorder, source, &faults);
    stack.reset();
    for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
    if (!faults.empty()) return 1;
    if (!checked.empty()) return check(checked, reference);

    // The reference is made to be replaced; another file only with --force.
    std::string existing;
    if (!force && readFile(output, &existing) && existing.compare(0, 19, "# Script reference\n") != 0) {
        std::fprintf(stderr, "%s: exists and is not a script reference (--force replaces it)\n", output.c_str());
        return 1;
    }
    const size_t slash = output.rfind('/');
    varn_output::OutputSet outputs(slash == std::string::npos ? "." : output.substr(0, slash), true);
    const size_t index = outputs.add(slash == std::string::npos ? output : output.substr(slash + 1));
    std::string error;
    if (!outputs.check(&error) || !outputs.write(index, reference.data(), reference.size(), &error) ||
        !outputs.commit(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!quiet) std::printf("wrote %s\n", output.c_str());
    return 0;
}
