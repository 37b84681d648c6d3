/*
 * Turns one effect description into a line of JSON with a streaming writer. The members of the
 * inner "ani_s" object come first, followed by "fps" and "blend" beside it in the outer object.
 * Calls on the writer must stay paired, a key before each value and an end for each start, because
 * the text is produced in call order.
 */
#include "content/ani/ComEffectWriterJson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace an {

std::string ComEffectJsonText(const tagComEffData& data) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    auto text = [&w](const char* key, const std::string& value) {
        w.Key(key);
        w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    };
    auto number = [&w](const char* key, double value) {
        w.Key(key);
        w.Double(value);
    };
    w.StartObject();
    w.Key("ani_s");
    w.StartObject();
    text("name", data.name);
    w.Key("imgs");
    w.StartArray();
    for (const std::string& img : data.imgs) w.String(img.c_str(), static_cast<rapidjson::SizeType>(img.size()));
    w.EndArray();
    w.Key("fr");
    w.Int(data.fr);
    number("mX", data.mX);
    number("mY", data.mY);
    number("pX", data.pX);
    number("pY", data.pY);
    number("tX", data.tX);
    // Zero is handled apart because negating it would give -0.0, which would be written with its
    // sign.
    number("tY", data.tY == 0 ? 0.0 : -static_cast<double>(data.tY));
    number("cX", data.cX);
    number("cY", data.cY);
    number("w", data.w);
    number("h", data.h);
    number("r", data.r);
    w.Key("etc");
    w.Int(data.etc);
    text("vert_file", data.vert_file);
    text("frag_file", data.frag_file);
    w.EndObject();
    w.Key("fps");
    w.Int(data.fps);
    // An empty blend name is written out as "normal".
    text("blend", data.blend.empty() ? std::string("normal") : data.blend);
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace an
