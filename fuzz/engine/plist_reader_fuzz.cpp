// libFuzzer target: the property-list reader on any bytes. What it reads,
// written back as a property list of its own, must read the same again
// (strings, booleans, nested dictionaries and arrays, in order), and nesting
// stays within the XML parser's depth.

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/Values.h"
#include "engine/platform/Plist.h"

namespace {

using engine::Array;
using engine::Bool;
using engine::Dictionary;
using engine::Ref;
using engine::String;

// Greatest depth that write accepts: 1000 passes, 1001 aborts. Values directly in the root
// dictionary are at depth 1.
constexpr int kDepthBound = 1000;

// Declared early because writeDict and write call each other.
void write(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent, const Ref* value, int depth);

// Fills an element the caller has already made, so the root and nested dictionaries share this
// code. Key and value become siblings, the key first: a true value under "a" gives a key element
// holding "a", then an empty true element. The pairing rests on that order alone.
void writeDict(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* element, const Dictionary* dict, int depth) {
    for (const auto& entry : dict->entries()) {
        tinyxml2::XMLElement* key = doc.NewElement("key");
        key->SetText(entry.first.c_str());
        element->InsertEndChild(key);
        write(doc, element, entry.second, depth + 1);
    }
}

// Each container level adds one to the depth: arrays add it here, dictionaries in writeDict. An
// array directly in the root is written at depth 1 and its items at 2. A null value fails each
// cast and reaches the final abort.
void write(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent, const Ref* value, int depth) {
    if (depth > kDepthBound) std::abort();  // deeper than the XML parser reads
    if (const auto* s = dynamic_cast<const String*>(value)) {
        tinyxml2::XMLElement* e = doc.NewElement("string");
        e->SetText(s->getValue().c_str());
        parent->InsertEndChild(e);
    } else if (const auto* b = dynamic_cast<const Bool*>(value)) {
        // A boolean has no text; the element's name is its value.
        parent->InsertEndChild(doc.NewElement(b->getValue() ? "true" : "false"));
    } else if (const auto* d = dynamic_cast<const Dictionary*>(value)) {
        tinyxml2::XMLElement* e = doc.NewElement("dict");
        parent->InsertEndChild(e);
        writeDict(doc, e, d, depth);
    } else if (const auto* a = dynamic_cast<const Array*>(value)) {
        tinyxml2::XMLElement* e = doc.NewElement("array");
        parent->InsertEndChild(e);
        for (const Ref* item : a->objects()) write(doc, e, item, depth + 1);
    } else {
        std::abort();  // the reader makes nothing else
    }
}

// Compares two trees by type and content. The kind of x picks the branch, and a y of another kind
// casts to null and counts as different.
bool same(const Ref* x, const Ref* y) {
    if (const auto* s = dynamic_cast<const String*>(x)) {
        const auto* t = dynamic_cast<const String*>(y);
        return t && s->getValue() == t->getValue();
    }
    if (const auto* b = dynamic_cast<const Bool*>(x)) {
        const auto* c = dynamic_cast<const Bool*>(y);
        return c && b->getValue() == c->getValue();
    }
    if (const auto* d = dynamic_cast<const Dictionary*>(x)) {
        const auto* e = dynamic_cast<const Dictionary*>(y);
        // With equal counts, finding each key of x in y is enough; y has no room for an extra key.
        if (!e || d->count() != e->count()) return false;
        for (const auto& entry : d->entries()) {
            const Ref* other = e->objectForKey(entry.first);
            if (!other || !same(entry.second, other)) return false;
        }
        return true;
    }
    if (const auto* a = dynamic_cast<const Array*>(x)) {
        const auto* b2 = dynamic_cast<const Array*>(y);
        if (!b2 || a->count() != b2->count()) return false;
        // Items are compared by position, so the same items in another order differ.
        for (size_t i = 0; i < a->count(); ++i)
            if (!same(a->objectAtIndex(i), b2->objectAtIndex(i))) return false;
        return true;
    }
    // Reached when x is null or none of the four kinds.
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::RefPtr<Dictionary> first = engine::parsePlistDictionary(reinterpret_cast<const char*>(data), size);
    // Refused input is a normal outcome and ends the run here.
    if (!first) return 0;
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* plist = doc.NewElement("plist");
    doc.InsertEndChild(plist);
    tinyxml2::XMLElement* root = doc.NewElement("dict");
    plist->InsertEndChild(root);
    // Starts with writeDict rather than write, since the root element already exists and must sit
    // directly under plist.
    writeDict(doc, root, first.get(), 0);
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    // CStrSize counts the closing null byte, so ten characters of text report eleven; the reader
    // should get only the ten.
    const std::string text(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    engine::RefPtr<Dictionary> again = engine::parsePlistDictionary(text.data(), text.size());
    // The object trees are compared, not the texts, because spacing and layout may differ from the
    // input. Refusing the rewritten text is as much a failure as reading it differently, and
    // testing that first keeps a null out of same.
    if (!again || !same(first.get(), again.get())) std::abort();
    return 0;
}
