/*
 * Parses an XML property list with tinyxml2 and builds the engine's objects from it. readValue and
 * readDict call each other, so containers nest as the document does. The root dict is accepted
 * with or without a plist element around it, and the returned RefPtr carries the tree out of the
 * local pool.
 */
#include "engine/platform/Plist.h"

#include <tinyxml2.h>

#include <cstring>
#include <memory>

#include "engine/platform/FileUtils.h"

namespace engine {

namespace {
using tinyxml2::XMLElement;

Ref* readValue(const XMLElement* e);

Dictionary* readDict(const XMLElement* e) {
    Dictionary* dict = Dictionary::create();
    for (const XMLElement* k = e->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
        const XMLElement* v = k->NextSiblingElement();
        // A last key with nothing after it ends the dict and gets no entry.
        if (!v) break;
        // A key followed directly by another key gives null here and gets no entry; the loop then
        // goes on with that second key.
        if (Ref* value = readValue(v)) dict->setObject(value, k->GetText() ? k->GetText() : "");
    }
    return dict;
}

Ref* readValue(const XMLElement* e) {
    const char* tag = e->Name();
    if (!std::strcmp(tag, "dict")) return readDict(e);
    if (!std::strcmp(tag, "array")) {
        Array* array = Array::create();
        for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
            if (Ref* value = readValue(c)) array->addObject(value);
        return array;
    }
    if (!std::strcmp(tag, "true")) return Bool::create(true);
    if (!std::strcmp(tag, "false")) return Bool::create(false);
    if (!std::strcmp(tag, "key")) return nullptr;
    // Any remaining tag, known or not, becomes its text, "" for an empty element.
    return String::create(e->GetText() ? e->GetText() : "");
}
}  // namespace

RefPtr<Dictionary> parsePlistDictionary(const char* xml, size_t length) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml, length) != tinyxml2::XML_SUCCESS) return {};
    const XMLElement* root = doc.FirstChildElement("plist");
    const XMLElement* dict = root ? root->FirstChildElement("dict") : doc.FirstChildElement("dict");
    if (!dict) return {};
    // A private pool: the objects are built on whatever thread calls us and
    // only the retained root leaves this function.
    AutoreleasePool pool;
    return RefPtr<Dictionary>(readDict(dict));
}

RefPtr<Dictionary> readPlistDictionary(const std::string& path) {
    size_t size = 0;
    std::unique_ptr<unsigned char[]> data(FileUtils::instance().getFileData(path, "r", &size));
    if (!data) return {};
    return parsePlistDictionary(reinterpret_cast<const char*>(data.get()), size);
}

}  // namespace engine
