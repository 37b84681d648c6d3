#pragma once
// The script-side proxy of the layout reader: scripts make readers through
// it and read files with a Lua owner table (the binding does the owner
// part: members become fields of the table, callbacks call its functions).
#include <string>

#include "engine/base/Ref.h"

namespace engine {

class LayoutReader;
class Node;

class LayoutProxy : public Ref {
public:
    static LayoutProxy* create();
    // A new (autoreleased) reader over the shared node loader library, with
    // no owner, member assigner or selector resolver.
    virtual LayoutReader* createCCBReader();
    // Reads `file` with `reader` (a new one from createCCBReader when null).
    Node* readCCBFromFile(const std::string& file, LayoutReader* reader);

protected:
    LayoutProxy() = default;
};

}  // namespace engine
