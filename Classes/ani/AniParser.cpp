/*
 * Maps a type constant to a newly allocated reader, which the caller owns until it calls Free.
 */
#include "ani/AniParser.h"

#include "ani/AniParserJson.h"
#include "ani/AniParserXani.h"

namespace an {

AniParser* AniParser::Create(int type) {
    switch (type) {
        case PARSER_JSON: return new AniParserJson();
        case PARSER_XANI: return new AniParserXani();
        default: return nullptr;
    }
}

}  // namespace an
