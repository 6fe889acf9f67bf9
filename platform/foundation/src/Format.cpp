/*
 * Expands a printf format into a std::string by reading each conversion itself and handing only
 * numbers and pointers to snprintf. formatV walks the format, collects flags, width, precision and
 * length in a Conversion, then calls the append function for that kind of argument. All of these
 * take the same va_list by reference, so each argument must be fetched with the type the format
 * names, in order. Text conversions skip snprintf, because their width counts code points and
 * their precision must not cut a UTF-8 sequence.
 */
#include "Format.h"

#include "foundation/Object.h"

#include "Utf.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <cwchar>

namespace format {

namespace {

// The "C" locale, made once. newlocale cannot fail for "C" unless memory is
// exhausted; then the calling thread's locale stays in force.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches the calling thread to the "C" locale for the duration of a format,
// so %f never writes a decimal comma. Other threads are not affected.
class CLocaleScope {
public:
    // uselocale returns the locale it replaces, which the destructor puts back. mOld stays null
    // when no "C" locale could be made, and then nothing is restored.
    CLocaleScope() : mOld(cLocale() ? uselocale(cLocale()) : static_cast<locale_t>(nullptr)) {}
    ~CLocaleScope() {
        if (mOld) uselocale(mOld);
    }
    // A copy would restore the old locale a second time, perhaps in the middle of another format.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t mOld;
};

enum class Length { None, hh, h, l, ll, L, z, j, t };

// One parsed conversion. -1 in width or precision means not given, which differs from 0: "%.0f"
// prints no decimals, while "%f" leaves the choice to snprintf.
struct Conversion {
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zeroPad = false;
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char conversion = 0;
};

// Rebuilds the specification up to but not including the length and conversion letter, which the
// caller appends. A '*' has become plain digits by now, so snprintf takes just one value: "%-*d"
// with width 6 gives "%-6" here.
std::string cFormat(const Conversion& s) {
    std::string f = "%";
    if (s.leftAlign) f += '-';
    if (s.plus) f += '+';
    if (s.space) f += ' ';
    if (s.alternate) f += '#';
    if (s.zeroPad) f += '0';
    if (s.width >= 0) f += std::to_string(s.width);
    if (s.precision >= 0) f += '.' + std::to_string(s.precision);
    return f;
}

// Formats one value into a stack buffer and goes to the heap only when it does not fit. snprintf
// returns the full length without the terminator, so 127 characters still fit in small and 128
// need the second call. fmt must match T exactly, since snprintf cannot check it.
template <class T>
void appendC(std::string& out, const std::string& fmt, T value) {
    char small[128];
    const int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt.c_str(), value);
    out.append(big.data(), static_cast<size_t>(n));
}

// Width counts characters (code points) for the conversions that write text.
void appendPadded(std::string& out, const Conversion& s, std::string_view text) {
    const size_t chars = utf::codePointCount(text);
    // With width 5, "é" is two bytes but one character, so it gets four blanks. The comparison
    // comes first because the unsigned subtraction would wrap for text longer than the width.
    const size_t pad = s.width > 0 && static_cast<size_t>(s.width) > chars ? s.width - chars : 0;
    if (!s.leftAlign) out.append(pad, ' ');
    out.append(text);
    if (s.leftAlign) out.append(pad, ' ');
}

// Cuts at most `limit` bytes without splitting a UTF-8 sequence.
std::string_view limitBytes(std::string_view text, int limit) {
    if (limit < 0 || static_cast<size_t>(limit) >= text.size()) return text;
    // Steps back while the first byte left out is a continuation byte. "é" is C3 A9: a limit of 1
    // lands on A9, moves to 0 and gives an empty text instead of half a character.
    size_t n = static_cast<size_t>(limit);
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// Fetches the argument in its promoted type, narrows it for hh and h, then prints it as long long,
// so one format serves all lengths. "%hhd" with 300 becomes 44.
void appendSigned(std::string& out, const Conversion& s, va_list& ap) {
    const std::string f = cFormat(s) + "lld";
    long long v;
    switch (s.length) {
    case Length::hh: v = static_cast<signed char>(va_arg(ap, int)); break;
    case Length::h: v = static_cast<short>(va_arg(ap, int)); break;
    case Length::l: v = va_arg(ap, long); break;
    case Length::ll: v = va_arg(ap, long long); break;
    case Length::z: v = static_cast<long long>(va_arg(ap, size_t)); break;
    case Length::j: v = va_arg(ap, intmax_t); break;
    case Length::t: v = va_arg(ap, ptrdiff_t); break;
    default: v = va_arg(ap, int); break;
    }
    appendC(out, f, v);
}

void appendUnsigned(std::string& out, const Conversion& s, va_list& ap) {
    // The conversion letter is kept, so u, x, X and o share this path. Narrowing before widening
    // matters: "%hhx" with -1 prints ff, not sixteen digits.
    const std::string f = cFormat(s) + "ll" + s.conversion;
    unsigned long long v;
    switch (s.length) {
    case Length::hh: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
    case Length::h: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
    case Length::l: v = va_arg(ap, unsigned long); break;
    case Length::ll: v = va_arg(ap, unsigned long long); break;
    case Length::z: v = va_arg(ap, size_t); break;
    case Length::j: v = va_arg(ap, uintmax_t); break;
    case Length::t: v = static_cast<unsigned long long>(va_arg(ap, ptrdiff_t)); break;
    default: v = va_arg(ap, unsigned); break;
    }
    appendC(out, f, v);
}

void appendReal(std::string& out, const Conversion& s, va_list& ap) {
    // Only L changes the type read. A float arrives promoted to double, and "%lf" means the same
    // as "%f".
    if (s.length == Length::L) {
        appendC(out, cFormat(s) + "L" + s.conversion, va_arg(ap, long double));
    } else {
        appendC(out, cFormat(s) + s.conversion, va_arg(ap, double));
    }
}

}  // namespace

std::string formatV(const char* fmt, va_list args) {
    std::string out;
    if (fmt == nullptr) return out;
    CLocaleScope cLocaleHere;
    va_list ap;
    // Works on a copy, so the caller's va_list is not advanced.
    va_copy(ap, args);
    const char* p = fmt;
    while (*p != '\0') {
        if (*p != '%') {
            const char* q = std::strchr(p, '%');
            const size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        // Kept so that an unknown or cut-off conversion can be copied to the output from its '%'
        // on.
        const char* specStart = p;
        ++p;
        Conversion s;
        for (;; ++p) {
            if (*p == '-') s.leftAlign = true;
            else if (*p == '+') s.plus = true;
            else if (*p == ' ') s.space = true;
            else if (*p == '#') s.alternate = true;
            else if (*p == '0') s.zeroPad = true;
            else if (*p == '\'') {}  // grouping: the "C" locale has none
            else break;
        }
        if (*p == '*') {
            s.width = va_arg(ap, int);
            if (s.width < 0) {
                s.leftAlign = true;
                // A negative '*' width means left-aligned, as in C. INT32_MIN has no positive
                // counterpart in an int, so it counts as 0.
                s.width = s.width == INT32_MIN ? 0 : -s.width;
            }
            ++p;
        } else {
            int w = -1;
            while (*p >= '0' && *p <= '9') {
                w = (w < 0 ? 0 : w);
                // Digits past the cap are still read but no longer counted, which keeps w from
                // overflowing: "%1234567d" gets width 123456.
                if (w < 100000) w = w * 10 + (*p - '0');
                ++p;
            }
            s.width = w;
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                s.precision = va_arg(ap, int);
                if (s.precision < 0) s.precision = -1;
                ++p;
            } else {
                // A '.' without digits means precision 0, so "%.s" writes no text.
                int prec = 0;
                while (*p >= '0' && *p <= '9') {
                    if (prec < 100000) prec = prec * 10 + (*p - '0');
                    ++p;
                }
                s.precision = prec;
            }
        }
        switch (*p) {
        case 'h':
            s.length = p[1] == 'h' ? Length::hh : Length::h;
            p += p[1] == 'h' ? 2 : 1;
            break;
        case 'l':
            s.length = p[1] == 'l' ? Length::ll : Length::l;
            p += p[1] == 'l' ? 2 : 1;
            break;
        case 'q': s.length = Length::ll; ++p; break;
        case 'L': s.length = Length::L; ++p; break;
        case 'z': s.length = Length::z; ++p; break;
        case 'j': s.length = Length::j; ++p; break;
        case 't': s.length = Length::t; ++p; break;
        default: break;
        }
        s.conversion = *p;
        switch (s.conversion) {
        case 'd':
        case 'i':
            appendSigned(out, s, ap);
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            appendUnsigned(out, s, ap);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            appendReal(out, s, ap);
            break;
        case 'c': {
            std::string ch;
            if (s.length == Length::l) utf::append(ch, static_cast<char32_t>(va_arg(ap, wint_t)));
            else utf::append(ch, static_cast<unsigned char>(va_arg(ap, int)));
            appendPadded(out, s, ch);
            break;
        }
        case 'C': {
            // A unichar travels as int. A lone surrogate cannot be written as UTF-8.
            std::string ch;
            utf::append(ch, static_cast<char32_t>(static_cast<uint16_t>(va_arg(ap, int))));
            appendPadded(out, s, ch);
            break;
        }
        case 's': {
            if (s.length == Length::l) {
                const wchar_t* wide = va_arg(ap, const wchar_t*);
                std::string text;
                for (const wchar_t* w = wide ? wide : L"(null)"; *w != L'\0'; ++w)
                    utf::append(text, static_cast<char32_t>(*w));
                appendPadded(out, s, limitBytes(text, s.precision));
                break;
            }
            const char* str = va_arg(ap, const char*);
            appendPadded(out, s, limitBytes(str ? str : "(null)", s.precision));
            break;
        }
        case '@': {
            // The pointer passes through void* without adjustment, so the caller must pass the
            // address of the NSObject itself.
            const auto* o = static_cast<const NSObject*>(va_arg(ap, const void*));
            const std::string d = o ? o->description() : "(null)";
            appendPadded(out, s, limitBytes(d, s.precision));
            break;
        }
        case 'p':
            appendC(out, cFormat(s) + "p", va_arg(ap, void*));
            break;
        case 'n':
            // Writing through an argument is refused: formats may come from data.
            (void)va_arg(ap, void*);
            break;
        case '%':
            out.push_back('%');
            break;
        default:
            // Unknown conversion: shown as written, consuming nothing.
            if (*p == '\0') {
                // The format ended inside a conversion. Returning here matters, because the ++p
                // below would step past the terminator.
                out.append(specStart, static_cast<size_t>(p - specStart));
                va_end(ap);
                return out;
            }
            // Adds just the first byte of the unknown conversion. If it starts a longer UTF-8
            // sequence, the remaining bytes follow as ordinary text on the next turn.
            out.append(specStart, static_cast<size_t>(p - specStart + 1));
            break;
        }
        ++p;
    }
    va_end(ap);
    return out;
}

}  // namespace format
