// USER32's wsprintfA for the non-Windows backends. Like Windows' it knows no floating point and
// writes at most 1024 bytes, the terminating zero included. Conversions: %c %d %i %u %x %X %s
// and %%, with the flags '-', '0' and '#', a width, a precision, and the size prefixes h and l
// (which change nothing: LONG and DWORD are int-sized here). Any other conversion character is
// copied as it stands and takes no argument, as on Windows.
#include "platform/common/Core.h"

#include <cstdarg>

namespace vorn_platform {
namespace {

constexpr int kBufferSize = 1024;

struct Spec {
    bool left = false, zero = false, alternate = false;
    int  width = 0;
    int  precision = -1; // -1: none
};

// Collects output up to the limit; what does not fit is dropped.
class Output {
public:
    explicit Output(char* buffer) : buffer_(buffer) {}
    void Put(char c) {
        if (length_ < kBufferSize - 1)
            buffer_[length_++] = c;
    }
    void Put(const char* text, int count) {
        for (int i = 0; i < count; ++i)
            Put(text[i]);
    }
    void Pad(char c, int count) {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
    int Finish() {
        buffer_[length_] = '\0';
        return length_;
    }

private:
    char* buffer_;
    int   length_ = 0;
};

const char* ParseSpec(const char* f, Spec* spec) {
    for (;; ++f) {
        if (*f == '-')
            spec->left = true;
        else if (*f == '0')
            spec->zero = true;
        else if (*f == '#')
            spec->alternate = true;
        else
            break;
    }
    for (; *f >= '0' && *f <= '9'; ++f)
        spec->width = spec->width < kBufferSize ? spec->width * 10 + (*f - '0') : spec->width;
    if (*f == '.') {
        spec->precision = 0;
        for (++f; *f >= '0' && *f <= '9'; ++f)
            if (spec->precision < kBufferSize)
                spec->precision = spec->precision * 10 + (*f - '0');
    }
    while (*f == 'h' || *f == 'l')
        ++f;
    return f;
}

// Writes text of count characters within the field: padded with spaces, or with zeros after the
// prefix (a sign or "0x") when the '0' flag asks for it.
void PutField(Output& out, const Spec& spec, const char* prefix, const char* text, int count) {
    int prefixLength = 0;
    while (prefix[prefixLength])
        ++prefixLength;
    int padding = spec.width - prefixLength - count;
    if (!spec.left && !spec.zero)
        out.Pad(' ', padding);
    out.Put(prefix, prefixLength);
    if (!spec.left && spec.zero)
        out.Pad('0', padding);
    out.Put(text, count);
    if (spec.left)
        out.Pad(' ', padding);
}

void PutNumber(Output& out, const Spec& spec, unsigned value, bool negative, unsigned base,
               bool upper) {
    char        digits[16];
    int         count = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[count++] = set[value % base];
        value /= base;
    } while (value);
    char text[kBufferSize + 16];
    int  length = 0;
    for (int i = count; i < spec.precision && length < kBufferSize; ++i)
        text[length++] = '0';
    while (count)
        text[length++] = digits[--count];
    const char* prefix =
        negative ? "-" : (spec.alternate && base == 16 ? (upper ? "0X" : "0x") : "");
    PutField(out, spec, prefix, text, length);
}

void PutString(Output& out, const Spec& spec, const char* text) {
    if (!text)
        text = "(null)";
    int length = 0;
    while (text[length] && (spec.precision < 0 || length < spec.precision) && length < kBufferSize)
        ++length;
    Spec plain = spec;
    plain.zero = false;
    PutField(out, plain, "", text, length);
}

} // namespace
} // namespace vorn_platform

using namespace vorn_platform;

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    if (!buffer)
        return 0;
    Output out(buffer);
    if (!format)
        return out.Finish();
    va_list args;
    va_start(args, format);
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            out.Put(*f);
            continue;
        }
        Spec spec;
        f = ParseSpec(f + 1, &spec);
        if (!*f)
            break;
        switch (*f) {
        case 'd':
        case 'i': {
            int      value = va_arg(args, int);
            unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : value;
            PutNumber(out, spec, magnitude, value < 0, 10, false);
            break;
        }
        case 'u':
            PutNumber(out, spec, va_arg(args, unsigned), false, 10, false);
            break;
        case 'x':
            PutNumber(out, spec, va_arg(args, unsigned), false, 16, false);
            break;
        case 'X':
            PutNumber(out, spec, va_arg(args, unsigned), false, 16, true);
            break;
        case 's':
            PutString(out, spec, va_arg(args, const char*));
            break;
        case 'c': {
            char c = static_cast<char>(va_arg(args, int));
            Spec plain = spec;
            plain.zero = false;
            PutField(out, plain, "", &c, 1);
            break;
        }
        default:
            out.Put(*f);
            break; // "%%" and conversions that are not known
        }
    }
    va_end(args);
    return out.Finish();
}
