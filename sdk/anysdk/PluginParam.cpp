/*
 * Turns a parameter into log text by its type tag; the fields of other types are ignored.
 */
#include "anysdk/PluginParam.h"

namespace anysdk::framework {

std::string PluginParam::describe() const {
    switch (type_) {
        case kParamTypeNull: return "";
        case kParamTypeInt: return std::to_string(int_);
        // Six decimals: 1.5 gives "1.500000".
        case kParamTypeFloat: return std::to_string(float_);
        case kParamTypeBool: return bool_ ? "true" : "false";
        case kParamTypeString: return string_;
        case kParamTypeStringMap: {
            std::string out = "{";
            for (const auto& entry : map_) {
                // Longer than the opening brace means an entry precedes, so a comma is due.
                if (out.size() > 1) out += ", ";
                out += entry.first + "=" + entry.second;
            }
            return out + "}";
        }
    }
    return "";
}

}  // namespace anysdk::framework
