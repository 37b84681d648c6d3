// Binary packing in the lpack style.
//
//   string.pack(format, ...)          -> the packed bytes
//   string.unpack(data, format, init) -> the position after the last value
//                                        read, then the values
//
// Format letters (each may be followed by a decimal count):
//   z  zero-terminated string        p  string after a one-byte length
//   P  string after a 16-bit length  a  string after a size_t length
//   A  string without length (on unpack the count is the length)
//   f float  d double  n lua_Number
//   c signed char  b unsigned char  h short  H unsigned short  i int  I unsigned int
//   l long  L unsigned long
//   <  little endian  >  big endian  =  native order
// Spaces and commas are ignored. Numbers use the host's native sizes.
// Unpacking stops quietly at the end of the data; a bad letter, a missing
// argument or a length that does not fit its prefix raises a Lua error.
#include "script/modules/lua_pack.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>

#include <lua.hpp>

namespace {

bool hostIsLittleEndian() {
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Whether bytes must be reversed to go from host order to the order that
// the format letter asks for.
bool swapFor(char letter) {
    switch (letter) {
        case '<': return !hostIsLittleEndian();
        case '>': return hostIsLittleEndian();
        default: return false;
    }
}

void reverseBytes(unsigned char* bytes, size_t n) {
    for (size_t i = 0, j = n - 1; i < j; ++i, --j) {
        unsigned char t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
}

// Counts beyond this are certainly mistakes; keeping them small also keeps
// every size computation below free of overflow.
constexpr size_t kMaxCount = 1u << 24;

// Reads the count after a letter (1 when there are no digits).
size_t readCount(lua_State* L, const char*& f) {
    if (!std::isdigit(static_cast<unsigned char>(*f))) return 1;
    size_t n = 0;
    while (std::isdigit(static_cast<unsigned char>(*f))) {
        n = n * 10 + static_cast<size_t>(*f++ - '0');
        if (n > kMaxCount) luaL_error(L, "pack: count too large in format");
    }
    return n;
}

// The next value letter of the format and its count; byte-order letters
// are applied and separators skipped on the way. False at the end.
bool nextItem(lua_State* L, const char*& f, bool& swap, char& letter, size_t& count) {
    while (*f) {
        const char c = *f++;
        const size_t n = readCount(L, f);
        if (c == '<' || c == '>' || c == '=') {
            swap = swapFor(c);
            continue;
        }
        if (c == ' ' || c == ',') continue;
        letter = c;
        count = n;
        return true;
    }
    return false;
}

[[noreturn]] void badLetter(lua_State* L, int c) {
    luaL_error(L, "bad format option '%c'", c);
    for (;;) {
    }
}

template <typename T>
void packValue(luaL_Buffer* b, T value, bool swap) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (swap) reverseBytes(bytes, sizeof(T));
    luaL_addlstring(b, reinterpret_cast<const char*>(bytes), sizeof(T));
}

// Converts a Lua number to an integer type without undefined behaviour:
// out-of-range values wrap like the modular arithmetic of the C casts that
// binary formats rely on (packing -1 as 'I' gives all bits set).
template <typename T>
T toInteger(lua_Number v) {
    if (v != v) return 0;
    const lua_Number limit = 9223372036854775807.0;
    int64_t wide;
    if (v >= limit) wide = std::numeric_limits<int64_t>::max();
    else if (v <= -limit) wide = std::numeric_limits<int64_t>::min();
    else wide = static_cast<int64_t>(v);
    return static_cast<T>(static_cast<uint64_t>(wide));
}

template <typename T>
void packInteger(lua_State* L, luaL_Buffer* b, int arg, bool swap) {
    packValue<T>(b, toInteger<T>(luaL_checknumber(L, arg)), swap);
}

template <typename T>
void packFloat(lua_State* L, luaL_Buffer* b, int arg, bool swap) {
    packValue<T>(b, static_cast<T>(luaL_checknumber(L, arg)), swap);
}

template <typename Len>
void packLengthString(lua_State* L, luaL_Buffer* b, int arg, bool swap) {
    size_t len;
    const char* s = luaL_checklstring(L, arg, &len);
    if (static_cast<uint64_t>(len) > static_cast<uint64_t>(std::numeric_limits<Len>::max()))
        luaL_argerror(L, arg, "string too long for its length prefix");
    packValue<Len>(b, static_cast<Len>(len), swap);
    luaL_addlstring(b, s, len);
}

int l_pack(lua_State* L) {
    const char* f = luaL_checkstring(L, 1);
    int arg = 2;
    bool swap = false;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    char c;
    size_t n;
    while (nextItem(L, f, swap, c, n)) {
        for (; n > 0; --n) {
            switch (c) {
                case 'A':
                case 'z': {
                    size_t len;
                    const char* s = luaL_checklstring(L, arg++, &len);
                    luaL_addlstring(&b, s, len);
                    if (c == 'z') luaL_addchar(&b, '\0');
                    break;
                }
                case 'p': packLengthString<unsigned char>(L, &b, arg++, swap); break;
                case 'P': packLengthString<unsigned short>(L, &b, arg++, swap); break;
                case 'a': packLengthString<size_t>(L, &b, arg++, swap); break;
                case 'f': packFloat<float>(L, &b, arg++, swap); break;
                case 'd': packFloat<double>(L, &b, arg++, swap); break;
                case 'n': packFloat<lua_Number>(L, &b, arg++, swap); break;
                case 'c': packInteger<signed char>(L, &b, arg++, swap); break;
                case 'b': packInteger<unsigned char>(L, &b, arg++, swap); break;
                case 'h': packInteger<short>(L, &b, arg++, swap); break;
                case 'H': packInteger<unsigned short>(L, &b, arg++, swap); break;
                case 'i': packInteger<int>(L, &b, arg++, swap); break;
                case 'I': packInteger<unsigned int>(L, &b, arg++, swap); break;
                case 'l': packInteger<long>(L, &b, arg++, swap); break;
                case 'L': packInteger<unsigned long>(L, &b, arg++, swap); break;
                default: badLetter(L, c);
            }
        }
    }
    luaL_pushresult(&b);
    return 1;
}

template <typename T>
bool readValue(const char* s, size_t len, size_t& pos, bool swap, T& out) {
    if (len - pos < sizeof(T)) return false;
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, s + pos, sizeof(T));
    if (swap) reverseBytes(bytes, sizeof(T));
    std::memcpy(&out, bytes, sizeof(T));
    pos += sizeof(T);
    return true;
}

template <typename T>
bool unpackNumber(lua_State* L, const char* s, size_t len, size_t& pos, bool swap) {
    T v;
    if (!readValue<T>(s, len, pos, swap, v)) return false;
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return true;
}

template <typename Len>
bool unpackLengthString(lua_State* L, const char* s, size_t len, size_t& pos, bool swap) {
    size_t start = pos;
    Len n;
    if (!readValue<Len>(s, len, pos, swap, n)) return false;
    if (static_cast<uint64_t>(len - pos) < static_cast<uint64_t>(n)) {
        pos = start;  // a truncated string is not consumed
        return false;
    }
    lua_pushlstring(L, s + pos, static_cast<size_t>(n));
    pos += static_cast<size_t>(n);
    return true;
}

int l_unpack(lua_State* L) {
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* f = luaL_checkstring(L, 2);
    const lua_Number init = luaL_optnumber(L, 3, 1);
    luaL_argcheck(L, init >= 1, 3, "position must be 1 or more");
    size_t pos = init > static_cast<lua_Number>(len) + 1 ? len : static_cast<size_t>(init) - 1;
    bool swap = false;
    int results = 0;
    lua_pushnil(L);  // replaced by the next position at the end
    bool more = true;
    char c;
    size_t n;
    while (more && nextItem(L, f, swap, c, n)) {
        if (c == 'A') {
            // The count is the length of one string; no count means one byte.
            if (len - pos < n) break;
            luaL_checkstack(L, 1, "too many results");
            lua_pushlstring(L, s + pos, n);
            pos += n;
            ++results;
            continue;
        }
        for (; n > 0 && more; --n) {
            luaL_checkstack(L, 1, "too many results");
            switch (c) {
                case 'z': {
                    if (pos >= len) {
                        more = false;
                        break;
                    }
                    const void* end = std::memchr(s + pos, '\0', len - pos);
                    size_t l = end ? static_cast<size_t>(static_cast<const char*>(end) - (s + pos)) : len - pos;
                    lua_pushlstring(L, s + pos, l);
                    pos += end ? l + 1 : l;
                    break;
                }
                case 'p': more = unpackLengthString<unsigned char>(L, s, len, pos, swap); break;
                case 'P': more = unpackLengthString<unsigned short>(L, s, len, pos, swap); break;
                case 'a': more = unpackLengthString<size_t>(L, s, len, pos, swap); break;
                case 'f': more = unpackNumber<float>(L, s, len, pos, swap); break;
                case 'd': more = unpackNumber<double>(L, s, len, pos, swap); break;
                case 'n': more = unpackNumber<lua_Number>(L, s, len, pos, swap); break;
                case 'c': more = unpackNumber<signed char>(L, s, len, pos, swap); break;
                case 'b': more = unpackNumber<unsigned char>(L, s, len, pos, swap); break;
                case 'h': more = unpackNumber<short>(L, s, len, pos, swap); break;
                case 'H': more = unpackNumber<unsigned short>(L, s, len, pos, swap); break;
                case 'i': more = unpackNumber<int>(L, s, len, pos, swap); break;
                case 'I': more = unpackNumber<unsigned int>(L, s, len, pos, swap); break;
                case 'l': more = unpackNumber<long>(L, s, len, pos, swap); break;
                case 'L': more = unpackNumber<unsigned long>(L, s, len, pos, swap); break;
                default: badLetter(L, c);
            }
            if (more) ++results;
        }
    }
    lua_pushnumber(L, static_cast<lua_Number>(pos + 1));
    lua_replace(L, -results - 2);
    return results + 1;
}

const luaL_Reg kPackFunctions[] = {
    {"pack", l_pack},
    {"unpack", l_unpack},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_pack(lua_State* L) {
    luaL_register(L, LUA_STRLIBNAME, kPackFunctions);
    return 1;
}
