/*
 * Hands scripts autoreleased layout readers and reads a file through a given or fresh one.
 */
#include "engine/layout/LayoutProxy.h"

#include "engine/layout/LayoutReader.h"

namespace engine {

LayoutProxy* LayoutProxy::create() { return autoreleased(new LayoutProxy()); }

LayoutReader* LayoutProxy::createCCBReader() { return LayoutReader::create(NodeLoaderLibrary::sharedNodeLoaderLibrary()); }

Node* LayoutProxy::readCCBFromFile(const std::string& file, LayoutReader* reader) {
    // The call is virtual, so a subclass can supply the default reader.
    if (!reader) reader = createCCBReader();
    return reader ? reader->readNodeGraphFromFile(file) : nullptr;
}

}  // namespace engine
